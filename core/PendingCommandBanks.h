#pragma once

#include "ChannelStateTable.h"
#include "link/CommandAgeing.h"
#include <array>
#include <atomic>
#include <functional>
#include <vector>

/** Plug-in fader levels of one bank waiting for the next flush to the hardware. */
struct PendingFaderBank
{
    std::array<juce::uint16, 8> levels {};
    juce::uint8 mask = 0;       /**< bit s: strip s was named by the plug-in since the last flush */
    juce::uint8 dirty = 0;      /**< 1: the bank is to be sent */
    juce::uint64 writtenPlace = 0;  /**< the newest place in the plug-in's stream of what the bank holds; 0 for none */
    std::array<juce::uint64, 8> stripPlaces {};  /**< the place of each strip's level; 0 for a level filled in, not named */
};

/** Plug-in cuts of one bank waiting for the next flush. */
struct PendingCutBank
{
    juce::uint8 bits = 0;       /**< bit s: cut of strip s */
    juce::uint8 dirty = 0;
    juce::uint64 writtenPlace = 0;  /**< the place in the plug-in's stream of the command the bits came from; 0 for none */
};

/**
    What the plug-in has asked of the hardware and the hardware has not yet taken or confirmed.

    Fader levels and cuts are collected per bank and leave together at the next flush, so a whole bank
    goes out in one message however many of its strips changed. The banks are used on the message
    thread only.

    The wire carries one message a millisecond, and a plug-in playing back automation can name more
    banks than that. A bank whose previous frame of the same kind still waits to be sent is therefore
    not queued again: it stays pending and keeps merging what the plug-in sends, and leaves at the first
    flush after the older frame has gone. So no more than one frame per bank and kind is ever waiting,
    and the newest level reaches the hardware within a few dozen messages, however long playback runs.

    A fader bank's strips are of different ages: each keeps the place in the plug-in's stream of the
    command that gave its level. When the operator sends a bank's levels, having acted at a mark, the
    strips the plug-in wrote up to the mark take the operator's levels and those it wrote later stay as
    written; the bank still leaves if any strip is newer. The strips the plug-in does not name are
    filled with the newest level the program knows for them: the last level the program commanded for
    the strip, the operator's or the plug-in's, until the console reports that very level for it (or a
    second has passed without such a report), and the console's last report after that. Until the
    console has answered, its last report is the level from before the command, and a fill taken from
    it would undo the operator's command. A report that matches a level the console held before the
    command can end it early; the console's next report of the strip then corrects the fill. Cuts need
    no such care: the plug-in always gives all eight cuts of a bank together, so a pending cut bank is
    of one age. Reports arrive on the hardware's input thread, so the commanded levels are atomics.

    A per-bank mode command carries the modes of all eight strips of the bank, so the modes sent but not
    yet reported back are remembered per bank: a second command for another strip of the same bank then
    carries the first strip's new mode rather than its old one. The operator's modes, per bank or for
    whole zones, take the place of the plug-in's pending ones they cover, so that the plug-in's next
    command does not send its older modes again. A pending mode ends when the hardware reports that mode
    for the strip, or after a second without such a report. Reports arrive on the hardware's input
    thread, so the pending modes are atomics.
*/
class PendingCommandBanks
{
public:
    static constexpr int numBanks = 12;

    /** How long a mode or a fader level sent to the hardware counts as pending without being reported back. */
    static constexpr int pendingModeLifetimeMs = 1000;

    PendingCommandBanks();

    /** "/read/fader": levels of the strips in the mask (clamped to 0..1023) for zone 0 (large) or
        2 (small); the other strips keep a level given earlier or take the newest level the program knows
        for them. Also stores the given levels as shown and marks their channels. writtenPlace: the
        command's place in the plug-in's stream (0 for none); nowMs: the time of the core's clock. Returns
        false when dropped. */
    bool putFaderLevels (int zone, int bank, juce::uint8 mask, const juce::uint16* levels, ChannelStateTable& table,
                         juce::uint64 writtenPlace = 0, juce::int64 nowMs = 0);

    /** "/read/cut": replaces the bank's pending cut bits for zone 1 (large) or 3 (small), stores the eight
        cut states and marks the channels. Returns false when dropped. */
    bool putCuts (int zone, int bank, juce::uint8 bits, ChannelStateTable& table, juce::uint64 writtenPlace = 0);

    /** The kinds of frame a flush sends for a bank, in the order it sends them. */
    enum FrameKind { largeLevels = 1, smallLevels = 2, largeCuts = 3, smallCuts = 4 };

    /** Hands every dirty bank to the senders, bank 0 to 11, each bank large levels, small levels, large
        cuts, small cuts, the levels with each strip's place in the plug-in's stream, the cuts with theirs,
        and clears what was sent. A bank for which isWaiting (bank, kind) holds is left pending for a later flush. */
    void flush (const std::function<void (int bank, int kind, const juce::uint16* levels, const std::array<juce::uint64, 8>& stripPlaces)>& sendLevels,
                const std::function<void (int bank, const bool* cuts, bool smallFader, juce::uint64 writtenPlace)>& sendCuts,
                const std::function<bool (int bank, FrameKind kind)>& isWaiting = {});

    /** The operator has sent these levels for a bank's eight strips of one fader kind (large or small),
        having acted when the plug-in had written this far: each pending strip the plug-in wrote up to there,
        or that was filled in, takes the operator's level, while strips it wrote later go out as written; a
        bank left with no later strip is not sent. The operator's level becomes the newest the program knows
        for each strip the plug-in has not written since. */
    void operatorSentFaderBank (bool smallFader, int bank, const juce::uint16* levels, juce::uint64 operatorMark,
                                juce::int64 nowMs) noexcept;

    /** The operator has sent a bank's cuts of the large or small faders, having acted when the plug-in had
        written this far: pending cuts the plug-in gave up to there are older and are not sent. */
    void dropCutBank (bool smallFader, int bank, juce::uint64 operatorMark) noexcept;

    /** The hardware reported a channel's fader level (kind 1 large, 2 small): a commanded level it
        confirms ends, and its report is the newest level from then on. Call after storing the report. */
    void faderReported (int channel, int faderKind, juce::int64 level) noexcept;

    /** True when some bank waits for a flush. */
    bool hasPendingBanks() const noexcept;

    const PendingFaderBank& getFaderBank (bool smallFader, int bank) const;
    const PendingCutBank& getCutBank (bool smallFader, int bank) const;

    //==============================================================================
    /** The eight modes to send for a mode command of one channel (0..95) in a zone (0..4): the
        strips' pending modes where they have them, the reported modes otherwise, and the new mode for
        the channel, which then becomes pending. */
    std::array<juce::uint8, 8> takeModeCommand (int zone, int channel, juce::uint8 mode,
                                                const ChannelStateTable& table, juce::int64 nowMs);

    /** The operator has sent these modes for a bank's eight strips in a zone (0..4), by a command of its
        own: what the plug-in had pending there is older and ends, and the operator's modes count as
        pending in its place, so the plug-in's next command for the bank carries them even before the
        hardware reports them. */
    void operatorSentModes (int zone, int bank, const std::array<juce::uint8, 8>& modes, juce::int64 nowMs) noexcept;

    /** The hardware reported a channel's mode: a pending mode that it confirms ends. */
    void modeReported (int channel, int zone, juce::uint8 mode) noexcept;

    /** The payload of the per-bank zone-mode command (type byte 10 first, seven bytes). */
    static std::vector<juce::uint8> makeZoneModePayload (int zone, int bank, const std::array<juce::uint8, 8>& modes);

private:
    /** The level to fill a strip with that a plug-in write does not name (see the class comment). */
    juce::uint16 newestFaderLevel (bool smallFader, int channel, const ChannelStateTable& table, juce::int64 nowMs) const;

    /** Records a level commanded for a channel, given at this place in the plug-in's stream (or the operator's mark). */
    void levelCommanded (bool smallFader, int channel, juce::uint32 level, juce::uint64 place, juce::int64 nowMs) noexcept;

    std::array<PendingFaderBank, numBanks> pendingLargeFaders, pendingSmallFaders;
    std::array<PendingCutBank, numBanks> pendingLargeCuts, pendingSmallCuts;

    static constexpr int noPendingMode = -1;
    std::array<std::array<std::atomic<int>, ChannelStateTable::numHardwareChannels>, ChannelStateTable::numZones> pendingModes;
    std::array<std::array<std::atomic<juce::int64>, ChannelStateTable::numHardwareChannels>, ChannelStateTable::numZones> pendingModeTimes;

    // The newest level commanded for each strip, large faders first, until the hardware reports it
    // (noCommandedLevel then), when and at which place it was given. Only the levels are touched by the
    // input thread; the times and places belong to the message thread.
    static constexpr int noCommandedLevel = -1;
    std::array<std::array<std::atomic<int>, ChannelStateTable::numHardwareChannels>, 2> commandedLevels;
    std::array<std::array<juce::int64, ChannelStateTable::numHardwareChannels>, 2> commandedTimes {};
    std::array<std::array<juce::uint64, ChannelStateTable::numHardwareChannels>, 2> commandedPlaces {};

    JUCE_DECLARE_NON_COPYABLE (PendingCommandBanks)
};
