#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    One status-mode button: two mode words joined by an arrow, each in its mode's colour, after a small
    subtitle box naming the mode's family. A click toggles it before its onClick runs.
*/
class GlobalModeToggleButton : public juce::Button
{
public:
    GlobalModeToggleButton (const juce::String& firstWord, const juce::String& secondWord);
    ~GlobalModeToggleButton() override = default;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The colour a mode word is drawn in: READ green, WRITE red, TOUCH amber, LATCH blue, others white. */
    static juce::Colour getWordColor (const juce::String& word);

    /** The word left of the arrow. */
    juce::String firstWord;
    /** The word right of the arrow. */
    juce::String secondWord;
    /** The text of the subtitle box; empty draws no box. */
    juce::String subtitle;
    /** Border and subtitle colour while on. */
    juce::Colour accentColour { 0x00000000 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalModeToggleButton)
};
