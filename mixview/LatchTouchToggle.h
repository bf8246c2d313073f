#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A small two-state switch choosing whether the automation panel's fourth column sets LATCH (left,
    blue "L") or TOUCH (right, orange "T"). It flips on the press and tells its owner.
*/
class LatchTouchToggle : public juce::Component
{
public:
    LatchTouchToggle() = default;
    ~LatchTouchToggle() override = default;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    /** Called with the new choice after each click (true for LATCH). */
    std::function<void (bool)> onChange;
    /** LATCH (true) or TOUCH (false). */
    bool latchSelected = true;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LatchTouchToggle)
};
