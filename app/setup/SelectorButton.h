#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    One channel's selector cell on the MIDI-device page: a lamp image that is on or off.
    While the page's sweep (Tab held) is on, moving the mouse into an enabled cell flips it.
*/
class SelectorButton : public juce::Button
{
public:
    SelectorButton();

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** Set while the page's sweep key is held. */
    bool sweep = false;

    juce::Image onImage;
    juce::Image offImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectorButton)
};
