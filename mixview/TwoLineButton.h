#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A button with a small upper line of text over a larger lower line drawn in an accent colour.

    An empty upper line makes a one-line button. A click never toggles it: its owner sets the toggle
    state, which lights the button and draws both lines in white.
*/
class TwoLineButton : public juce::TextButton
{
public:
    TwoLineButton (const juce::String& topText, const juce::String& bottomText, juce::Colour accent);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The upper, small line; empty for a one-line button. */
    juce::String topText;
    /** The lower, large line. */
    juce::String bottomText;
    /** The colour of the lower line while the button is off. */
    juce::Colour accentColour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoLineButton)
};
