/*
 * Paints nine right-aligned white titles, each in a row a tenth of the height tall, rows a tenth
 * plus a pixel apart, as AutomationStrip spaces its switches.
 */
#include "mixview/AutomationTitles.h"

AutomationTitles::AutomationTitles() = default;
AutomationTitles::~AutomationTitles() = default;

void AutomationTitles::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto r = (float) getHeight() / 10.0f;

    g.setFont (juce::Font (r, juce::Font::plain));
    g.setColour (juce::Colours::white);

    for (int k = 0; k < 9; ++k)
        g.drawText (titles[k], juce::Rectangle<int> (0, (int) ((float) k * (r + 1.0f)), (int) w, (int) r),
                    juce::Justification::centredRight, true);
}
