/*
 * Draws a fader as a filled bar in a dark box. The bar's colour comes from the theme and the
 * channel's parity, and its height from either the DAW level or the fader value, chosen by
 * automation mode.
 */
#include "mixview/FaderSlider.h"

FaderSlider::FaderSlider (int channelIndex)  : channel (channelIndex)
{
    selectThemeColours (0);
    repaint();
}

FaderSlider::~FaderSlider() = default;

// The mode argument is ignored: only theme picks the colour pair, and an unknown theme falls back
// to green.
void FaderSlider::selectThemeColours (int)
{
    switch (theme)
    {
        case grey:  evenColour = juce::Colour (0xffe4e4e4); oddColour = juce::Colour (0xff8f8f8f); break;
        case blue:  evenColour = juce::Colour (0xff028dff); oddColour = juce::Colour (0xff0063b5); break;
        case green:
        default:    evenColour = juce::Colour (0xff00e400); oddColour = juce::Colour (0xff268f26); break;
    }

    repaint();
}

float FaderSlider::getShownLevel() const noexcept
{
    // Modes 2 through 8 show dawLevel; any other mode shows value.
    return (automationMode >= 2 && automationMode <= 8) ? dawLevel : value;
}

void FaderSlider::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto background = juce::Colour (0xff232323);
    const juce::PathStrokeType outline (0.5f, juce::PathStrokeType::mitered);

    g.setColour (background);
    g.fillRect (0.0f, 0.0f, w, h);
    g.strokePath ([&] { juce::Path p; p.addRectangle (0.0f, 0.0f, w, h); return p; }(), outline);

    // The bar grows from the bottom and its height is truncated to whole pixels, so level 50 in a
    // 101-pixel fader gives 50.5, drawn as 50.
    const auto barHeight = (float) (int) (getShownLevel() * h / 100.0f);
    const juce::Rectangle<float> bar (0.0f, h - barHeight, w, barHeight);

    // Adjacent channels alternate between the two colours.
    g.setColour ((channel % 2) == 0 ? evenColour : oddColour);
    g.fillRect (bar);

    juce::Path barOutline;
    barOutline.addRectangle (bar);
    g.strokePath (barOutline, outline);
}
