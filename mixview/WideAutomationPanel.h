#pragma once

#include "core/HardwareLinkHandle.h"
#include "mixview/TwoLineButton.h"

#include <array>
#include <memory>

/**
    The "SET ALL" panel shown on every system type but the SSL 9000 K: twelve buttons in three rows of
    four. Eleven set one automation mode on every channel for the mutes, the faders or both (trim); the
    twelfth links the large fader with its cut through register 36 and follows the hardware's report
    of that link.

    The panel only sends; the strips' mode labels show the modes in force.
*/
class WideAutomationPanel : public juce::Component
{
public:
    /** The buttons in reading order: MUTES row, FADERS row, then the link toggle and the TRIM row. */
    enum ButtonIndex
    {
        mutesOff, mutesWrite, mutesRead, mutesLatch,
        fadersOff, fadersWrite, fadersRead, fadersLatch,
        linkToggle, trimWrite, trimRead, trimLatch,
        numButtons
    };

    explicit WideAutomationPanel (HardwareLinkHandle hardwareLink);
    ~WideAutomationPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Shows the hardware's link of the large fader and its cut (its report of register 4). */
    void showLinked (bool isLinked);

    /** Makes the fourth column set LATCH (true) or TOUCH (false) and relabels it. Sends nothing. */
    void setLatchSelected (bool latch);

    TwoLineButton& getButton (int index)                { return *buttons[(size_t) index]; }

    /** The large fader and its cut are linked, as last clicked or reported. */
    bool linked = false;
    /** The fourth column sets LATCH (true) or TOUCH (false). */
    bool latchSelected = true;

private:
    void sendMode (int zoneMask, int mode);
    void toggleLink();

    HardwareLinkHandle link;
    std::array<std::unique_ptr<TwoLineButton>, numButtons> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WideAutomationPanel)
};
