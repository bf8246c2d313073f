#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A mode button of the automation zones window: the mode's name in its colour on a dark body. */
class ZoneModeButton : public juce::Button
{
public:
    ZoneModeButton (const juce::String& label, juce::Colour colour);
    ~ZoneModeButton() override = default;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The caption. */
    juce::String label;
    /** The mode's colour. */
    juce::Colour colour;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoneModeButton)
};
