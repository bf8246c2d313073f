/*
 * Paints a plain Button as a dark rounded body with a light outline, with its caption centred in
 * the mode's colour.
 */
#include "mixview/ZoneModeButton.h"

ZoneModeButton::ZoneModeButton (const juce::String& caption, juce::Colour modeColour)
    : juce::Button ({}), label (caption), colour (modeColour)
{
}

void ZoneModeButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const int w = getWidth(), h = getHeight();

    // Below 2 pixels in either direction nothing is drawn.
    if (w < 2 || h < 2)
        return;

    const auto body = getLocalBounds().toFloat();

    g.setColour (juce::Colour (0xff3a3a3a));
    g.fillRoundedRectangle (body, 3.0f);
    g.setColour (juce::Colour (0xfefefefe));
    g.drawRoundedRectangle ({ 0.3f, 0.3f, (float) w - 0.6f, (float) h - 0.6f }, 3.0f, 1.0f);

    // Hover and press add translucent white layers, and both stack while the button is pressed
    // under the mouse.
    if (highlighted)
    {
        g.setColour (juce::Colour (0x0dffffff));
        g.fillRoundedRectangle (body, 3.0f);
    }

    if (down)
    {
        g.setColour (juce::Colour (0x1affffff));
        g.fillRoundedRectangle (body, 3.0f);
    }

    g.setColour (colour);
    // The caption is half the height but never below 8. Example: h = 30 gives a font of 15.
    g.setFont (juce::Font (juce::jmax (8.0f, 0.5f * (float) h), juce::Font::bold));
    g.drawText (label, getLocalBounds(), juce::Justification::centred, true);
}
