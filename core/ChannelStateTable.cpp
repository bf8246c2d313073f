/*
 * Holds the live per-channel console state in tables of atomics, with getters and setters that
 * read 0 for, or ignore, any channel or zone outside the tables. The level and cut accessors are
 * generated by two macros, so every level passes through clampLevel. Hardware reports come in
 * through the apply methods. Each stores the raw value, then, unless the channel's zone is in
 * playback, stores the shown value too and raises the channel's redraw flag as its last step. The
 * refresh side clears those flags with take calls.
 */
#include "ChannelStateTable.h"

namespace
{
    // Works on any array of atomics; the member declarations give the entries no value, so the
    // constructor stores each one.
    template <typename Array>
    void zeroAll (Array& entries) noexcept
    {
        for (auto& e : entries)
            e.store (0, std::memory_order_relaxed);
    }
}

ChannelStateTable::ChannelStateTable()
{
    zeroAll (largeFaderLevel);
    zeroAll (largeFaderHwLevel);
    zeroAll (smallFaderLevel);
    zeroAll (smallFaderHwLevel);
    zeroAll (largeCutState);
    zeroAll (smallCutState);
    zeroAll (smallCutShown);
    zeroAll (automationObjects);

    // zoneModes is an array of per-zone rows, so each row is zeroed on its own.
    for (auto& zone : zoneModes)
        zeroAll (zone);

    zeroAll (channelDirty);
    zeroAll (zoneModeDirty);

    // Channel 0 starts near the bottom of its travel until the hardware reports it.
    largeFaderLevel[0].store (1000, std::memory_order_relaxed);
    largeFaderHwLevel[0].store (1000, std::memory_order_relaxed);
}

bool ChannelStateTable::isFaderPlayback (int mode) noexcept
{
    // Only the low four bits choose the mode: 0x12 gives 2 and counts as playback, while 0x15
    // gives 5 and does not.
    switch (mode & 0x0F)
    {
        case 2: case 3: case 4: case 6: case 7: case 8: return true;
        default: return false;
    }
}

bool ChannelStateTable::isCutPlayback (int mode) noexcept
{
    // This set is narrower than the fader one: modes 6, 7 and 8 play back faders but not cuts.
    const auto m = mode & 0x0F;
    return m >= 2 && m <= 4;
}

juce::uint32 ChannelStateTable::clampLevel (juce::int64 level) noexcept
{
    // The input is 64-bit so that negative and 16-bit values can be limited before narrowing: 2000
    // becomes 1023 and -5 becomes 0.
    return (juce::uint32) juce::jlimit ((juce::int64) 0, (juce::int64) maxLevel, level);
}

//==============================================================================
#define BRISVANE_LEVEL_ACCESSORS(Name, table) \
    juce::uint32 ChannelStateTable::get##Name (int channel) const noexcept \
    { return isEntry (channel) ? table[(size_t) channel].load (std::memory_order_relaxed) : 0; } \
    void ChannelStateTable::set##Name (int channel, juce::int64 level) noexcept \
    { if (isEntry (channel)) table[(size_t) channel].store (clampLevel (level), std::memory_order_relaxed); }

// Each expansion defines a getter that returns 0 outside 0..127 and a setter that clamps before it
// stores.
BRISVANE_LEVEL_ACCESSORS (LargeFaderLevel, largeFaderLevel)
BRISVANE_LEVEL_ACCESSORS (LargeFaderHwLevel, largeFaderHwLevel)
BRISVANE_LEVEL_ACCESSORS (SmallFaderLevel, smallFaderLevel)
BRISVANE_LEVEL_ACCESSORS (SmallFaderHwLevel, smallFaderHwLevel)
#undef BRISVANE_LEVEL_ACCESSORS

#define BRISVANE_CUT_ACCESSORS(Name, table) \
    bool ChannelStateTable::get##Name (int channel) const noexcept \
    { return isEntry (channel) && table[(size_t) channel].load (std::memory_order_relaxed) != 0; } \
    void ChannelStateTable::set##Name (int channel, bool cut) noexcept \
    { if (isEntry (channel)) table[(size_t) channel].store (cut ? 1 : 0, std::memory_order_relaxed); }

BRISVANE_CUT_ACCESSORS (LargeCutState, largeCutState)
BRISVANE_CUT_ACCESSORS (SmallCutState, smallCutState)
BRISVANE_CUT_ACCESSORS (SmallCutShown, smallCutShown)
#undef BRISVANE_CUT_ACCESSORS

juce::uint16 ChannelStateTable::getAutomationObjects (int channel) const noexcept
{
    return isEntry (channel) ? automationObjects[(size_t) channel].load (std::memory_order_relaxed) : 0;
}

void ChannelStateTable::setAutomationObjects (int channel, juce::uint16 word) noexcept
{
    if (isEntry (channel))
        automationObjects[(size_t) channel].store (word, std::memory_order_relaxed);
}

juce::uint8 ChannelStateTable::getZoneMode (int channel, int zone) const noexcept
{
    if (! isEntry (channel) || zone < 0 || zone >= numZones)
        return 0;

    // The tables are indexed by zone first, then by channel.
    return zoneModes[(size_t) zone][(size_t) channel].load (std::memory_order_relaxed);
}

void ChannelStateTable::setZoneMode (int channel, int zone, juce::uint8 mode) noexcept
{
    if (isEntry (channel) && zone >= 0 && zone < numZones)
        zoneModes[(size_t) zone][(size_t) channel].store (mode, std::memory_order_relaxed);
}

//==============================================================================
void ChannelStateTable::markChannelDirty (int channel) noexcept
{
    // Only channels 0..95 have a flag; channels 96..127 have table entries but are never marked.
    if (isHardware (channel))
        channelDirty[(size_t) channel].store (1, std::memory_order_release);
}

void ChannelStateTable::markAllChannelsDirty() noexcept
{
    for (auto& flag : channelDirty)
        flag.store (1, std::memory_order_release);
}

bool ChannelStateTable::takeChannelDirty (int channel) noexcept
{
    // Exchange reads and clears the flag in one step, so a mark made between a separate read and
    // clear cannot be lost.
    return isHardware (channel) && channelDirty[(size_t) channel].exchange (0, std::memory_order_acq_rel) != 0;
}

bool ChannelStateTable::isChannelDirty (int channel) const noexcept
{
    return isHardware (channel) && channelDirty[(size_t) channel].load (std::memory_order_acquire) != 0;
}

bool ChannelStateTable::hasDirtyChannelBelow (int channelLimit) const noexcept
{
    // jmin keeps the scan inside the 96 flags, and a limit of 0 or less scans nothing. A relaxed
    // load is enough here because the flag is only tested, not taken.
    for (int c = 0; c < juce::jmin (channelLimit, numHardwareChannels); ++c)
        if (channelDirty[(size_t) c].load (std::memory_order_relaxed) != 0)
            return true;

    return false;
}

void ChannelStateTable::markZoneModeDirty (int channel, int zone) noexcept
{
    if (isHardware (channel) && zone >= 0 && zone < numZones)
        zoneModeDirty[(size_t) (channel * numZones + zone)].store (1, std::memory_order_release);
}

bool ChannelStateTable::takeZoneModeDirty (int channel, int zone) noexcept
{
    return isHardware (channel) && zone >= 0 && zone < numZones
        && zoneModeDirty[(size_t) (channel * numZones + zone)].exchange (0, std::memory_order_acq_rel) != 0;
}

bool ChannelStateTable::isZoneModeDirty (int channel, int zone) const noexcept
{
    return isHardware (channel) && zone >= 0 && zone < numZones
        && zoneModeDirty[(size_t) (channel * numZones + zone)].load (std::memory_order_acquire) != 0;
}

//==============================================================================
bool ChannelStateTable::applyHardwareFader (int channel, int kind, juce::int64 level) noexcept
{
    // A rejected report stores nothing at all.
    if (! isHardware (channel) || (kind != 1 && kind != 2))
        return false;

    const bool large = (kind == 1);

    if (large)
        setLargeFaderHwLevel (channel, level);
    else
        setSmallFaderHwLevel (channel, level);

    // Zone 0 governs the large fader and zone 2 the small one. In playback the hardware level is
    // kept, but the shown level stays as it is and the channel is not marked.
    if (isFaderPlayback (getZoneMode (channel, large ? 0 : 2)))
        return false;

    if (large)
        setLargeFaderLevel (channel, level);
    else
        setSmallFaderLevel (channel, level);

    // The flag is raised after the stores, so a refresh that takes it sees the new level.
    markChannelDirty (channel);
    return true;
}

bool ChannelStateTable::applyHardwareCut (int channel, bool cut, bool smallFader) noexcept
{
    if (! isHardware (channel))
        return false;

    if (smallFader)
    {
        // A small cut updates both the stored state and the shown state; a large cut has only a
        // state.
        setSmallCutState (channel, cut);
        setSmallCutShown (channel, cut);
    }
    else
    {
        setLargeCutState (channel, cut);
    }

    // The cut is stored even during playback, but it is neither marked nor forwarded.
    if (isCutPlayback (getZoneMode (channel, smallFader ? 2 : 0)))
        return false;

    markChannelDirty (channel);
    return true;
}

bool ChannelStateTable::applyHardwareObjects (int channel, juce::uint16 word) noexcept
{
    if (! isHardware (channel))
        return false;

    setAutomationObjects (channel, word);
    markChannelDirty (channel);
    return true;
}

bool ChannelStateTable::applyHardwareMode (int channel, juce::uint8 mode, int zone) noexcept
{
    if (! isHardware (channel))
        return false;

    // A zone outside 0..4 stores no mode, yet the channel is still marked below.
    if (zone >= 0 && zone < numZones)
    {
        setZoneMode (channel, zone, mode);
        markZoneModeDirty (channel, zone);
    }

    markChannelDirty (channel);
    return true;
}
