#pragma once

#include "core/HardwareLinkHandle.h"
#include "mixview/GlobalModeToggleButton.h"

#include <array>
#include <memory>

/**
    The status-mode panel of the SSL 9000 K: six mutually exclusive buttons, one per status mode, for
    the large faders or, while Shift is held, the small faders. A click writes register 34 (large) or
    35 (small); the hardware's reports of registers 2 and 3 set what the panel shows.
*/
class StatusButtonPanel : public juce::Component
{
public:
    static constexpr int numModes = 6;

    explicit StatusButtonPanel (HardwareLinkHandle hardwareLink);
    ~StatusButtonPanel() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void resized() override;

    /** The click on the button of a status mode: sends it for the fader set shown and shows it. */
    void onToggleModeSelected (juce::uint8 mode);

    /** Shows and sets the small-fader mode (true) or the large-fader one; only type 7 has small faders. */
    void updateSfMode (bool showSmall);

    /** Takes the page's system type; leaving type 7 shows the large-fader mode again. */
    void setSystemType (juce::uint8 type);

    /** A reported status mode: register 2 (large faders) or 3 (small faders); values above 5 are ignored. */
    void showReportedMode (int reg, juce::uint32 value);

    /** Sets each button's toggle state so that only the shown mode's button is on. */
    void refreshButtons();

    GlobalModeToggleButton& getButton (int mode)            { return *modeButtons[(size_t) mode]; }

    /** The status modes of the large and small faders, as last sent or reported. */
    juce::uint8 largeMode = 3;
    juce::uint8 smallMode = 3;
    /** The panel shows and sets the small-fader mode. */
    bool showingSmall = false;
    /** The page's system type. */
    juce::uint8 systemType = 7;

private:
    HardwareLinkHandle link;
    std::array<std::unique_ptr<GlobalModeToggleButton>, numModes> modeButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusButtonPanel)
};
