#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The system's text-button look: a rounded body whose corners follow the button's height, an outline
    in the ComboBox outline colour, and a one-line centred text 0.43 of the height tall.
*/
class BrisvaneBtnLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BrisvaneBtnLookAndFeel() = default;
    ~BrisvaneBtnLookAndFeel() override = default;

    /** Draws the body and outline; the colour is the one TextButton chose for its toggle state. */
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Draws the text in the on or off text colour; highlight and press do not change it. */
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Draws a rounded button body and its outline with corners of height / cornerDivisor: the colour is
        more saturated while the button has the focus, half transparent while it is disabled, and stands
        out from its background while the button is pressed or under the mouse. */
    static void drawRoundedBody (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                 bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown, float cornerDivisor);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrisvaneBtnLookAndFeel)
};
