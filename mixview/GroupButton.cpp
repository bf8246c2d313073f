/*
 * Paints a group-manager button as a rounded grey square. Only a plus button gets hover and press
 * veils and a plus sign, which is black and large when unmarked and smaller and pale when marked;
 * any marked button also gets a white outline.
 */
#include "mixview/GroupButton.h"

GroupButton::GroupButton() : juce::Button ({})
{
}

void GroupButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> body (0.0f, 0.0f, w, h);

    g.setColour (juce::Colour (0xff555555));
    g.fillRoundedRectangle (body, 5.0f);

    if (isPlusButton)
    {
        if (highlighted)
        {
            g.setColour (juce::Colour (0x1affffff));
            g.fillRoundedRectangle (body, 5.0f);
        }

        if (down)
        {
            g.setColour (juce::Colour (0x33ffffff));
            g.fillRoundedRectangle (body, 5.0f);
        }

        if (isMarked)
        {
            g.setColour (juce::Colour (0xffcccccc));
            // The marked plus uses two thinner bars centred on the middle that span 40% of the
            // size instead of 60%.
            g.fillRoundedRectangle (0.46f * w, 0.3f * h, 0.08f * w, 0.4f * h, 3.0f);
            g.fillRoundedRectangle (0.3f * w, 0.46f * h, 0.4f * w, 0.08f * h, 3.0f);
        }
        else
        {
            g.setColour (juce::Colours::black);
            g.fillRoundedRectangle (0.45f * w, 0.2f * h, 0.1f * w, 0.6f * h, 4.0f);
            g.fillRoundedRectangle (0.2f * w, 0.45f * h, 0.6f * w, 0.1f * h, 4.0f);
        }
    }

    if (isMarked)
    {
        g.setColour (juce::Colour (0xccffffff));
        g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, 6.0f, 4.0f);
    }
}
