#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <atomic>

/**
    The live state of every console channel: fader levels as the hardware reported them and as they
    are shown, cuts, the automation-object word, the automation mode of each zone, and the redraw flags
    that tell the refresh tick which channels to push into the mix view.

    The hardware link writes it on its input thread, the plug-in commands and the timers read and write
    it on the message thread. Every entry is an atomic, so a reader sees an old or a new value and never
    a torn one. A writer stores the values first and raises the channel's redraw flag last (release); the
    refresh takes the flag by exchange (acquire) before it reads the values, so a change that arrives
    during a push marks the channel again and is never lost.

    Levels are clamped to 0..1023 where they are stored, so no fader-law table is indexed past its end.
    Indexes outside the tables are ignored by setters and read as 0 by getters.
*/
class ChannelStateTable
{
public:
    /** Entries of each per-channel table; the configuration may announce up to 128 channels. */
    static constexpr int numEntries = 128;

    /** Channels the hardware addresses (12 banks of 8); also the size of the redraw flags. */
    static constexpr int numHardwareChannels = 96;

    /** The automation zones of a channel: large fader, its cut, small fader, its cut, soft switches. */
    static constexpr int numZones = 5;

    /** The largest fader level ("-INF"). */
    static constexpr juce::uint32 maxLevel = 1023;

    ChannelStateTable();

    /** True when a fader in this mode is played back by the hardware: low four bits 2, 3, 4, 6, 7 or 8. */
    static bool isFaderPlayback (int mode) noexcept;

    /** True when a cut in this mode is played back: low four bits 2, 3 or 4 only. */
    static bool isCutPlayback (int mode) noexcept;

    /** A level from the hardware (14 bits) or the plug-in (16 bits), limited to the fader range. */
    static juce::uint32 clampLevel (juce::int64 level) noexcept;

    //==============================================================================
    juce::uint32 getLargeFaderLevel (int channel) const noexcept;
    juce::uint32 getLargeFaderHwLevel (int channel) const noexcept;
    juce::uint32 getSmallFaderLevel (int channel) const noexcept;
    juce::uint32 getSmallFaderHwLevel (int channel) const noexcept;
    void setLargeFaderLevel (int channel, juce::int64 level) noexcept;
    void setLargeFaderHwLevel (int channel, juce::int64 level) noexcept;
    void setSmallFaderLevel (int channel, juce::int64 level) noexcept;
    void setSmallFaderHwLevel (int channel, juce::int64 level) noexcept;

    bool getLargeCutState (int channel) const noexcept;
    bool getSmallCutState (int channel) const noexcept;
    bool getSmallCutShown (int channel) const noexcept;
    void setLargeCutState (int channel, bool cut) noexcept;
    void setSmallCutState (int channel, bool cut) noexcept;
    void setSmallCutShown (int channel, bool cut) noexcept;

    juce::uint16 getAutomationObjects (int channel) const noexcept;
    void setAutomationObjects (int channel, juce::uint16 word) noexcept;

    /** The mode of one zone (0 large fader, 1 large cut, 2 small fader, 3 small cut, 4 soft switches). */
    juce::uint8 getZoneMode (int channel, int zone) const noexcept;
    void setZoneMode (int channel, int zone, juce::uint8 mode) noexcept;

    //==============================================================================
    /** Marks a channel for the next refresh; channels of 96 or more have no flag. */
    void markChannelDirty (int channel) noexcept;

    /** Marks every hardware channel for the next refresh. */
    void markAllChannelsDirty() noexcept;

    /** Takes and clears a channel's redraw flag; read the channel's values only after this. */
    bool takeChannelDirty (int channel) noexcept;

    /** Reads a redraw flag without clearing it. */
    bool isChannelDirty (int channel) const noexcept;

    /** True when a channel below this one is marked for redraw. */
    bool hasDirtyChannelBelow (int channelLimit) const noexcept;

    void markZoneModeDirty (int channel, int zone) noexcept;
    bool takeZoneModeDirty (int channel, int zone) noexcept;
    bool isZoneModeDirty (int channel, int zone) const noexcept;

    //==============================================================================
    /** A fader-levels report of the hardware: stores the level as the hardware's, and outside playback
        also as the shown one and marks the channel. Returns true when the level is shown, i.e. when it
        is to be forwarded to the plug-in. Channels of 96 or more and kinds other than 1 (large) and
        2 (small) change nothing. */
    bool applyHardwareFader (int channel, int kind, juce::int64 level) noexcept;

    /** A cut report: stores the cut, and outside cut playback marks the channel. Returns true when the
        change is to be forwarded to the plug-in. */
    bool applyHardwareCut (int channel, bool cut, bool smallFader) noexcept;

    /** A switch report: stores the automation-object word and marks the channel. Returns false for a
        channel of 96 or more. */
    bool applyHardwareObjects (int channel, juce::uint16 word) noexcept;

    /** A mode report: stores the mode of a zone 0..4 and marks that zone; always marks the channel.
        Returns false for a channel of 96 or more. */
    bool applyHardwareMode (int channel, juce::uint8 mode, int zone) noexcept;

private:
    static bool isEntry (int channel) noexcept       { return channel >= 0 && channel < numEntries; }
    static bool isHardware (int channel) noexcept    { return channel >= 0 && channel < numHardwareChannels; }

    std::array<std::atomic<juce::uint32>, numEntries> largeFaderLevel, largeFaderHwLevel,
                                                      smallFaderLevel, smallFaderHwLevel;
    std::array<std::atomic<juce::uint8>, numEntries> largeCutState, smallCutState, smallCutShown;
    std::array<std::atomic<juce::uint16>, numEntries> automationObjects;
    std::array<std::array<std::atomic<juce::uint8>, numEntries>, numZones> zoneModes;

    std::array<std::atomic<juce::uint8>, numHardwareChannels> channelDirty;
    std::array<std::atomic<juce::uint8>, numHardwareChannels * numZones> zoneModeDirty;

    JUCE_DECLARE_NON_COPYABLE (ChannelStateTable)
};
