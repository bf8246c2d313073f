/*
 * Draws text buttons as rounded bodies. drawButtonBackground hands drawRoundedBody a corner
 * divisor of 9, and drawRoundedBody is static so that other looks can draw the same body with a
 * divisor of their own. The text is drawn on its own, sized from the button's height.
 */
#include "lookandfeel/BrisvaneBtnLookAndFeel.h"

void BrisvaneBtnLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    drawRoundedBody (g, button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, 9.0f);
}

void BrisvaneBtnLookAndFeel::drawRoundedBody (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown, float cornerDivisor)
{
    // The rectangle is inset by half a pixel so that the one-pixel outline stroked along it stays
    // inside the button's bounds.
    const auto area = button.getLocalBounds().toFloat().reduced (0.5f);
    const auto cornerSize = (float) button.getHeight() / cornerDivisor;

    // hasKeyboardFocus (true) also counts the focus held by a child of the button.
    auto colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                  .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

    // Pressed wins over highlighted: a button that is both under the mouse and down gets the
    // stronger 0.2 contrast.
    if (shouldDrawButtonAsDown)
        colour = colour.contrasting (0.2f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.contrasting (0.05f);

    g.setColour (colour);
    g.fillRoundedRectangle (area, cornerSize);

    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (area, cornerSize, 1.0f);
}

void BrisvaneBtnLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId
                                                  : juce::TextButton::textColourOffId;

    g.setColour (button.findColour (colourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    // For example, a 30-pixel-tall button gets a 12.9-pixel font. A button of zero width draws no
    // text.
    g.setFont (juce::Font ((float) button.getHeight() * 0.43f, juce::Font::plain));

    if (button.getWidth() > 0)
        g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
}
