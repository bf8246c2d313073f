/*
 * Paints a TextButton as a rounded box holding one or two centred lines of text whose sizes follow
 * the button's height. The toggle state picks the fill colour and turns the lower line white.
 * Example: at hh = 40 the upper line is 14 high and the lower one 18.
 */
#include "mixview/TwoLineButton.h"

TwoLineButton::TwoLineButton (const juce::String& top, const juce::String& bottom, juce::Colour accent)
    : topText (top), bottomText (bottom), accentColour (accent)
{
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff222222));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff008800));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xffcccccc));
}

void TwoLineButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The box is inset half a pixel and made one pixel smaller, so the 1-pixel outline falls on
    // whole pixels inside the bounds; jmax keeps a zero-size button from giving a negative size.
    const auto ww = (float) juce::jmax (0, getWidth() - 1);
    const auto hh = (float) juce::jmax (0, getHeight() - 1);
    const juce::Rectangle<float> r (0.5f, 0.5f, ww, hh);
    const auto corner = hh / 7.0f;
    const bool on = getToggleState();

    auto fill = findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);

    // A press shifts the fill further from its base colour than hovering does.
    if (down)
        fill = fill.contrasting (0.2f);
    else if (highlighted)
        fill = fill.contrasting (0.05f);

    g.setColour (fill);
    g.fillRoundedRectangle (r, corner);
    g.setColour (findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (r, corner, 1.0f);

    const auto largeColour = on ? juce::Colours::white : accentColour;

    if (topText.isNotEmpty())
    {
        g.setFont (juce::Font (0.35f * hh));
        g.setColour (juce::Colours::white);
        // The two lines are moved 8% of the height toward each other: the upper one down from the
        // top, the lower one up from the bottom.
        g.drawText (topText, 0, (int) (0.08f * hh), (int) ww, (int) hh, juce::Justification::centredTop, false);

        g.setFont (juce::Font (0.45f * hh));
        g.setColour (largeColour);
        g.drawText (bottomText, 0, (int) (-0.08f * hh), (int) ww, (int) hh, juce::Justification::centredBottom, false);
    }
    else
    {
        // With no upper line, the lower line alone is centred at its large size.
        g.setFont (juce::Font (0.45f * hh));
        g.setColour (largeColour);
        g.drawText (bottomText, 0, 0, (int) ww, (int) hh, juce::Justification::centred, false);
    }
}
