/*
 * Keeps the fader levels, cuts and modes the plug-in has asked of the console until they are sent
 * or confirmed. The put calls merge plug-in writes into per-bank pending records and update the
 * shown state in the table at once, and flush later hands each dirty bank to the senders and
 * clears it, skipping banks the caller reports as still waiting. The operator calls trim or drop
 * pending entries by comparing each entry's place in the plug-in's stream with the operator's
 * mark. Commanded levels and pending modes are atomics that the report calls end by
 * compare-and-swap, and each also lapses after pendingModeLifetimeMs; fills and mode commands read
 * them so they do not send back values from before a command.
 */
#include "PendingCommandBanks.h"

#include <algorithm>

PendingCommandBanks::PendingCommandBanks()
{
    // Default-constructed atomics need not hold a value under older standards, so every pending
    // mode, its time and every commanded level is stored here, with -1 meaning none.
    for (auto& zone : pendingModes)
        for (auto& m : zone)
            m.store (noPendingMode, std::memory_order_relaxed);

    for (auto& zone : pendingModeTimes)
        for (auto& t : zone)
            t.store (0, std::memory_order_relaxed);

    for (auto& kind : commandedLevels)
        for (auto& level : kind)
            level.store (noCommandedLevel, std::memory_order_relaxed);
}

bool PendingCommandBanks::putFaderLevels (int zone, int bank, juce::uint8 mask, const juce::uint16* levels,
                                          ChannelStateTable& table, juce::uint64 writtenPlace, juce::int64 nowMs)
{
    // Only zones 0 and 2 carry fader levels; a bank outside 0..11 or a missing level array drops
    // the write with false and leaves both the pending banks and the table untouched.
    if ((zone != 0 && zone != 2) || bank < 0 || bank >= numBanks || levels == nullptr)
        return false;

    const bool large = (zone == 0);
    auto& pending = large ? pendingLargeFaders[(size_t) bank] : pendingSmallFaders[(size_t) bank];

    for (int s = 0; s < 8; ++s)
    {
        // Strip s of bank b is channel b*8+s; for example bank 2 with mask 0b101 names channels 16
        // and 18.
        const int channel = bank * 8 + s;
        const auto bit = (juce::uint8) (1u << s);

        if ((mask & bit) != 0)
        {
            const auto level = ChannelStateTable::clampLevel (levels[s]);
            pending.levels[(size_t) s] = (juce::uint16) level;
            pending.stripPlaces[(size_t) s] = writtenPlace;
            pending.mask |= bit;
            // Recorded as commanded, so a later fill of this strip gives this level rather than
            // the console's older report; the flag means small fader, hence the negation of large.
            levelCommanded (! large, channel, level, writtenPlace, nowMs);

            if (large)
                table.setLargeFaderLevel (channel, level);
            else
                table.setSmallFaderLevel (channel, level);

            table.markChannelDirty (channel);
        }
        else if ((pending.mask & bit) == 0)
        {
            // Reached only for a strip not named since the last flush; one named earlier keeps its
            // level and place. The place 0 records that the plug-in did not write this level.
            pending.levels[(size_t) s] = newestFaderLevel (! large, channel, table, nowMs);
            pending.stripPlaces[(size_t) s] = 0;
        }
    }

    pending.dirty = 1;
    // The max keeps the bank's place from going back when a lower place arrives later: places 40
    // then 35 leave 40.
    pending.writtenPlace = std::max (pending.writtenPlace, writtenPlace);
    return true;
}

juce::uint16 PendingCommandBanks::newestFaderLevel (bool smallFader, int channel, const ChannelStateTable& table,
                                                    juce::int64 nowMs) const
{
    const auto kind = (size_t) (smallFader ? 1 : 0);
    const int commanded = commandedLevels[kind][(size_t) channel].load (std::memory_order_acquire);

    // Read after the commanded level: a report that ends it is stored in the table before it does.
    if (commanded != noCommandedLevel && nowMs - commandedTimes[kind][(size_t) channel] < pendingModeLifetimeMs)
        return (juce::uint16) commanded;

    // Either no command is outstanding or it is a full second old: commanded at 5000 ms and asked
    // at 6000 ms, 6000 - 5000 is not under 1000, so the console's report is used.
    return (juce::uint16) (smallFader ? table.getSmallFaderHwLevel (channel) : table.getLargeFaderHwLevel (channel));
}

void PendingCommandBanks::levelCommanded (bool smallFader, int channel, juce::uint32 level, juce::uint64 place,
                                          juce::int64 nowMs) noexcept
{
    const auto kind = (size_t) (smallFader ? 1 : 0);
    // Time and place are written before the level's release store; the level is the only one of
    // the three the input thread touches.
    commandedTimes[kind][(size_t) channel] = nowMs;
    commandedPlaces[kind][(size_t) channel] = place;
    commandedLevels[kind][(size_t) channel].store ((int) level, std::memory_order_release);
}

void PendingCommandBanks::faderReported (int channel, int faderKind, juce::int64 level) noexcept
{
    if (channel < 0 || channel >= ChannelStateTable::numHardwareChannels || (faderKind != 1 && faderKind != 2))
        return;

    // Clamped like the commanded levels so both compare in 0..1023. The swap clears only a
    // matching level: with 700 commanded, a report of 650 leaves it outstanding and a report of
    // 700 ends it. Kind 1 maps to row 0 (large), kind 2 to row 1 (small).
    int expected = (int) ChannelStateTable::clampLevel (level);
    commandedLevels[(size_t) (faderKind - 1)][(size_t) channel].compare_exchange_strong (expected, noCommandedLevel,
                                                                                      std::memory_order_acq_rel);
}

bool PendingCommandBanks::putCuts (int zone, int bank, juce::uint8 bits, ChannelStateTable& table, juce::uint64 writtenPlace)
{
    if ((zone != 1 && zone != 3) || bank < 0 || bank >= numBanks)
        return false;

    const bool large = (zone == 1);
    auto& pending = large ? pendingLargeCuts[(size_t) bank] : pendingSmallCuts[(size_t) bank];
    // All eight bits are replaced and the place is overwritten rather than maxed, since the
    // plug-in gives a bank's cuts together.
    pending.bits = bits;
    pending.dirty = 1;
    pending.writtenPlace = writtenPlace;

    for (int s = 0; s < 8; ++s)
    {
        const int channel = bank * 8 + s;
        const bool cut = ((bits >> s) & 1) != 0;

        if (large)
            table.setLargeCutState (channel, cut);
        else
            table.setSmallCutState (channel, cut);

        // The mix view shows the plug-in's cuts as it shows its fader levels.
        table.markChannelDirty (channel);
    }

    return true;
}

void PendingCommandBanks::flush (const std::function<void (int, int, const juce::uint16*, const std::array<juce::uint64, 8>&)>& sendLevels,
                                 const std::function<void (int, const bool*, bool, juce::uint64)>& sendCuts,
                                 const std::function<bool (int, FrameKind)>& isWaiting)
{
    // With no isWaiting given, every dirty bank may be queued.
    auto mayQueue = [&isWaiting] (int bank, FrameKind kind)
    {
        return ! isWaiting || ! isWaiting (bank, kind);
    };

    auto flushCuts = [&sendCuts, &mayQueue] (PendingCutBank& pending, int bank, bool smallFader)
    {
        if (pending.dirty != 1 || ! mayQueue (bank, smallFader ? smallCuts : largeCuts))
            return;

        bool cuts[8];

        for (int s = 0; s < 8; ++s)
            cuts[s] = ((pending.bits >> s) & 1) != 0;

        sendCuts (bank, cuts, smallFader, pending.writtenPlace);
        // Cleared only after sendCuts returns; a bank that mayQueue holds back keeps dirty and its
        // bits for a later flush.
        pending.dirty = 0;
        pending.writtenPlace = 0;
    };

    for (int bank = 0; bank < numBanks; ++bank)
    {
        for (auto* faders : { &pendingLargeFaders, &pendingSmallFaders })
        {
            auto& pending = (*faders)[(size_t) bank];
            // The values 1 and 2 of the level kinds are what sendLevels receives as its kind.
            const auto kind = faders == &pendingLargeFaders ? largeLevels : smallLevels;

            if (pending.dirty == 1 && mayQueue (bank, kind))
            {
                sendLevels (bank, kind, pending.levels.data(), pending.stripPlaces);
                pending.mask = 0;
                pending.dirty = 0;
                pending.writtenPlace = 0;
                // A zero mask lets the next put fill unnamed strips from the newest known level
                // again, and zero places mark no strip as plug-in written.
                pending.stripPlaces.fill (0);
            }
        }

        flushCuts (pendingLargeCuts[(size_t) bank], bank, false);
        flushCuts (pendingSmallCuts[(size_t) bank], bank, true);
    }
}

void PendingCommandBanks::operatorSentFaderBank (bool smallFader, int bank, const juce::uint16* levels,
                                                 juce::uint64 operatorMark, juce::int64 nowMs) noexcept
{
    if (bank < 0 || bank >= numBanks || levels == nullptr)
        return;

    const auto kind = (size_t) (smallFader ? 1 : 0);
    auto& pending = smallFader ? pendingSmallFaders[(size_t) bank] : pendingLargeFaders[(size_t) bank];
    juce::uint64 newestPlace = 0;

    for (int s = 0; s < 8; ++s)
    {
        const int channel = bank * 8 + s;
        const auto level = ChannelStateTable::clampLevel (levels[s]);

        // The plug-in's level for the strip, where it wrote it after the operator acted, stays the newest.
        if (CommandAgeing::writtenBefore (commandedPlaces[kind][(size_t) channel], operatorMark))
            levelCommanded (smallFader, channel, level, operatorMark, nowMs);

        // The commanded level above is recorded even when nothing is pending; the rest only
        // reconciles a bank still waiting to be sent.
        if (pending.dirty != 1)
            continue;

        auto& place = pending.stripPlaces[(size_t) s];

        // A strip written up to the mark takes the operator's level: with places 10 and 30 and
        // mark 20, the first strip takes the operator's level, the second keeps the plug-in's,
        // newestPlace becomes 30 and the bank is still sent.
        if (CommandAgeing::writtenBefore (place, operatorMark))
        {
            pending.levels[(size_t) s] = (juce::uint16) level;
            pending.mask &= (juce::uint8) ~(1u << s);
            place = 0;
        }

        newestPlace = std::max (newestPlace, place);
    }

    // With no strip the plug-in wrote after the operator acted, nothing in the bank is newer than the
    // operator's frame.
    pending.writtenPlace = newestPlace;

    // No strip newer than the mark remains, so the operator's frame already carries the bank and
    // it is withdrawn.
    if (newestPlace == 0)
    {
        pending.mask = 0;
        pending.dirty = 0;
    }
}

void PendingCommandBanks::dropCutBank (bool smallFader, int bank, juce::uint64 operatorMark) noexcept
{
    if (bank < 0 || bank >= numBanks)
        return;

    auto& pending = (smallFader ? pendingSmallCuts : pendingLargeCuts)[(size_t) bank];

    // Cuts written after the mark are newer than the operator's and stay pending; otherwise the
    // bits are left in place but no longer sent once dirty is cleared.
    if (! CommandAgeing::writtenBefore (pending.writtenPlace, operatorMark))
        return;

    pending.dirty = 0;
    pending.writtenPlace = 0;
}

bool PendingCommandBanks::hasPendingBanks() const noexcept
{
    // Stops at the first dirty bank of any of the four kinds.
    for (size_t b = 0; b < (size_t) numBanks; ++b)
        if (pendingLargeFaders[b].dirty == 1 || pendingSmallFaders[b].dirty == 1
             || pendingLargeCuts[b].dirty == 1 || pendingSmallCuts[b].dirty == 1)
            return true;

    return false;
}

const PendingFaderBank& PendingCommandBanks::getFaderBank (bool smallFader, int bank) const
{
    // An out-of-range bank is clamped so a reference is always returned: bank 15 reads bank 11 and
    // bank -1 reads bank 0.
    const auto index = (size_t) juce::jlimit (0, numBanks - 1, bank);
    return smallFader ? pendingSmallFaders[index] : pendingLargeFaders[index];
}

const PendingCutBank& PendingCommandBanks::getCutBank (bool smallFader, int bank) const
{
    const auto index = (size_t) juce::jlimit (0, numBanks - 1, bank);
    return smallFader ? pendingSmallCuts[index] : pendingLargeCuts[index];
}

//==============================================================================
std::array<juce::uint8, 8> PendingCommandBanks::takeModeCommand (int zone, int channel, juce::uint8 mode,
                                                                  const ChannelStateTable& table, juce::int64 nowMs)
{
    // Value-initialised, so an out-of-range zone or channel yields eight zero modes and records
    // nothing.
    std::array<juce::uint8, 8> modes {};

    if (zone < 0 || zone >= ChannelStateTable::numZones
         || channel < 0 || channel >= ChannelStateTable::numHardwareChannels)
        return modes;

    // Channel 21, for example, is bank 2, whose strips are channels 16..23, and fills slot 5.
    const int bank = channel / 8;
    auto& zonePending = pendingModes[(size_t) zone];
    auto& zoneTimes = pendingModeTimes[(size_t) zone];

    for (int s = 0; s < 8; ++s)
    {
        const auto c = (size_t) (bank * 8 + s);
        const int pending = zonePending[c].load (std::memory_order_acquire);
        // A pending mode is used only within its lifetime; after that, or with none pending, the
        // table's reported mode goes out.
        const bool fresh = pending != noPendingMode
                            && nowMs - zoneTimes[c].load (std::memory_order_relaxed) < pendingModeLifetimeMs;

        modes[(size_t) s] = fresh ? (juce::uint8) pending
                                  : (juce::uint8) table.getZoneMode (bank * 8 + s, zone);
    }

    modes[(size_t) (channel % 8)] = mode;
    // The time is stored before the mode's release store, so a reader that acquires the new mode
    // also sees its new time and does not take it for expired. Only the low four bits are kept, as
    // modeReported compares them.
    zoneTimes[(size_t) channel].store (nowMs, std::memory_order_relaxed);
    zonePending[(size_t) channel].store (mode & 0x0F, std::memory_order_release);
    return modes;
}

void PendingCommandBanks::operatorSentModes (int zone, int bank, const std::array<juce::uint8, 8>& modes,
                                             juce::int64 nowMs) noexcept
{
    if (zone < 0 || zone >= ChannelStateTable::numZones || bank < 0 || bank >= numBanks)
        return;

    for (int s = 0; s < 8; ++s)
    {
        const auto c = (size_t) (bank * 8 + s);
        pendingModeTimes[(size_t) zone][c].store (nowMs, std::memory_order_relaxed);
        // All eight strips are overwritten whatever the plug-in had pending, in the same
        // time-then-mode order as takeModeCommand.
        pendingModes[(size_t) zone][c].store (modes[(size_t) s] & 0x0F, std::memory_order_release);
    }
}

void PendingCommandBanks::modeReported (int channel, int zone, juce::uint8 mode) noexcept
{
    if (zone < 0 || zone >= ChannelStateTable::numZones
         || channel < 0 || channel >= ChannelStateTable::numHardwareChannels)
        return;

    // Masked like the stored mode; a report of another mode leaves the pending one until it
    // lapses.
    int expected = mode & 0x0F;
    pendingModes[(size_t) zone][(size_t) channel].compare_exchange_strong (expected, noPendingMode,
                                                                           std::memory_order_acq_rel);
}

std::vector<juce::uint8> PendingCommandBanks::makeZoneModePayload (int zone, int bank, const std::array<juce::uint8, 8>& modes)
{
    // The second byte is zone*12+bank: zone 1, bank 3 gives 15.
    std::vector<juce::uint8> payload { 10, (juce::uint8) (zone * 12 + bank) };
    juce::uint8 highBits = 0;

    for (int k = 0; k < 4; ++k)
    {
        const auto even = modes[(size_t) (2 * k)];
        const auto odd = modes[(size_t) (2 * k + 1)];
        // Each pair of strips shares a byte: the even strip's four bits low, the odd strip's low
        // three bits in bits 4..6, and its bit 3 goes to bit k of the last byte, so no packed byte
        // exceeds 0x7F. Modes 5 and 9 pack to 0x15 and set bit 0 of highBits.
        payload.push_back ((juce::uint8) ((even & 0x0F) | ((odd & 0x07) << 4)));

        if ((odd & 0x08) != 0)
            highBits |= (juce::uint8) (1u << k);
    }

    payload.push_back (highBits);
    return payload;
}
