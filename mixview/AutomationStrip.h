#pragma once

#include "mixview/AutomatableButton.h"

/**
    The nine automation switches of one channel (IN, EQ, CUE, FX 1 to FX 6) as a vertical row.

    A press of switch k reports k and the opposite of the switch's shown state through onClick; the
    row shows nothing new until the hardware's answer is written into the buttons.
*/
class AutomationStrip  : public juce::Component
{
public:
    /** Switches per channel. */
    static constexpr int numSwitches = 9;

    explicit AutomationStrip (int channel);
    ~AutomationStrip() override;

    /** Square buttons of a tenth of the height, left-aligned, one row every tenth plus a pixel. */
    void resized() override;

    /** The switch index and the state the press asks for; an empty callback is skipped. */
    std::function<void (int switchIndex, bool newState)> onClick;
    /** The hardware channel (bank * 8 + strip). */
    int channel = 0;
    /** Entry k is switch k. */
    juce::OwnedArray<AutomatableButton> buttons;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationStrip)
};
