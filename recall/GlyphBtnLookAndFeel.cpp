/*
 * Draws arrow buttons with a shared rounded-body helper and centres their text at 0.6 of the
 * height in glyphTypefaceName. The text colour follows the toggle state and is dimmed while the
 * button is disabled.
 */
#include "recall/GlyphBtnLookAndFeel.h"
#include "lookandfeel/BrisvaneBtnLookAndFeel.h"

GlyphBtnLookAndFeel::GlyphBtnLookAndFeel()
{
    // Both states use one colour, so a toggled arrow button looks the same as an untoggled one.
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff444444));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff444444));
}

void GlyphBtnLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                                bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The body comes from the shared helper with a corner radius of 12.
    BrisvaneBtnLookAndFeel::drawRoundedBody (g, button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, 12.0f);
}

juce::Font GlyphBtnLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return juce::Font (glyphTypefaceName, (float) buttonHeight * 0.6f, juce::Font::plain);
}

void GlyphBtnLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId
                                                  : juce::TextButton::textColourOffId;

    // A disabled button draws its text at half alpha.
    g.setColour (button.findColour (colourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.setFont (getTextButtonFont (button, button.getHeight()));

    // A button of zero width draws no text.
    if (button.getWidth() > 0)
        g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}
