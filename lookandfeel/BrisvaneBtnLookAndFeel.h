#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The shape and text of the system's text buttons: a rounded rectangle whose corners follow the
    button's height, outlined in the button's ComboBox outline colour, and one centred line of text
    sized to the button.
*/
class BrisvaneBtnLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~BrisvaneBtnLookAndFeel() override = default;

    /** Fills and outlines the button; pressed and hovered buttons take a contrasting shade. */
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Draws the caption centred in one line at 0.43 of the button's height. */
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
