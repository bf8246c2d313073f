#pragma once

#include "core/HardwareLinkHandle.h"
#include "mixview/ZoneModeButton.h"

#include <array>
#include <deque>
#include <memory>
#include <vector>

/**
    The SSL 9000 K's panel that sets one automation zone's mode on every channel at once: a column per
    zone with the modes the zone offers, and a LINK toggle between each fader zone and its cut zone
    (registers 36 and 37) that follows the hardware's reports of registers 4 and 5.

    Commands leave through a queue paced by a 50 ms timer; each click replaces what is pending by its
    own command and sends it within the click.
*/
class AutomationZonesWindow : public juce::Component,
                              private juce::Timer
{
public:
    /** The five automation zones, numbered as on the hardware link. */
    enum AutomationZone { LargeFader = 0, LargeFaderCut, SmallFader, SmallFaderCut, SoftSwitches, numZones };

    static constexpr int numModes = 9;

    /** A zone-mode command waiting to be sent. */
    struct PendingZoneCommand
    {
        AutomationZone zone;
        juce::uint8 mode;
    };

    /** One column: a caption, the zone's mode buttons (index = mode, null where not offered) and,
        for the cut zones, the LINK toggle. */
    class ZoneControl
    {
    public:
        ZoneControl (AutomationZone zone, juce::String name, bool hasTouch, bool hasTrim);
        ~ZoneControl();

        std::unique_ptr<juce::Label> label;
        std::array<std::unique_ptr<ZoneModeButton>, numModes> modeButtons;
        std::unique_ptr<juce::TextButton> linkButton;
        AutomationZone zone;
        juce::String name;
        bool hasTouch, hasTrim;

    private:
        JUCE_DECLARE_NON_COPYABLE (ZoneControl)
    };

    explicit AutomationZonesWindow (HardwareLinkHandle hardwareLink);
    ~AutomationZonesWindow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Replaces the pending commands by this one and sends it. */
    void queueZoneCommands (AutomationZone zone, juce::uint8 mode);

    /** Sends the oldest pending command, if any. */
    void processNextZoneCommand();

    /** Takes the page's system type: 7 shows all five columns, any other type the large fader's two. */
    void setSystemType (juce::uint8 type);

    /** A reported zone link: register 4 (large fader with its cut) or 5 (small fader with its cut). */
    void showReportedLink (int reg, juce::uint32 value);

    /** The LINK toggle of a cut zone's column; null when there is none. */
    juce::TextButton* getLinkButton (AutomationZone cutZone) const;

    /** The column of a zone. */
    ZoneControl& getZoneControl (AutomationZone zone) const  { return *zoneControls[(size_t) zone]; }

    bool isTimerRunning() const noexcept                     { return juce::Timer::isTimerRunning(); }

    /** The page's system type. */
    juce::uint8 systemType = 7;

private:
    void timerCallback() override;
    void createZoneControls();
    void linkClicked (int reg);
    int columnCount() const noexcept                         { return systemType == 7 ? 5 : 2; }

    std::vector<std::unique_ptr<ZoneControl>> zoneControls;
    HardwareLinkHandle link;
    std::deque<PendingZoneCommand> pendingCommands;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationZonesWindow)
};
