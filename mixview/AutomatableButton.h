#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/**
    One automation switch of a strip: an indicator with a push.

    It shows the state the hardware reports and reports every press through onClick; it never flips
    its own state, which changes only when the hardware's answer is written into it.
*/
class AutomatableButton  : public juce::Component
{
public:
    AutomatableButton (int buttonId, bool isRound);
    ~AutomatableButton() override;

    /** Every mouse press, whatever the button, reports here. */
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    /** Called on each press; an empty callback is skipped. */
    std::function<void()> onClick;
    /** The strip's channel * 8 + switch index; its parity picks the off colour. */
    int buttonId = 0;
    /** The switch is shown on. */
    bool state = false;
    /** Drawn as a disc (CUE and the FX switches) rather than a square (IN, EQ). */
    bool isRound = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomatableButton)
};
