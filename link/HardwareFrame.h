#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <bitset>
#include <functional>
#include <vector>

/**
    One frame for the automation hardware, F0 7D, the type byte, the payload and F7, with what it sets on
    the console.

    What a frame sets decides which frames a newer one replaces. A frame that sets one bank's whole state of
    one kind (fader levels of the large or small faders, cuts of either, the modes of one zone) has a state
    key of its own. Its targets are the state keys and registers whose whole value it sets: a register write
    its register, unless the register acts (a press, a request or a notice, which every write of counts); a
    mode for whole zones every bank's key in those zones; a scene bank the large faders' levels and both cuts
    of its bank, as far as its flags apply them.

    Held whole and never assigned over: JUCE 7.0.5's MidiMessage move assignment loses the heap bytes of the
    message it overwrites, so frames are moved into new places only.
*/
class HardwareFrame
{
public:
    static constexpr int banks = 12;
    static constexpr int zones = 5;

    /** The state keys: 24 of fader levels, 24 of cuts, 60 of zone modes. */
    static constexpr int numStateKeys = 2 * banks + 2 * banks + zones * banks;
    static constexpr int numRegisters = 128;

    /** What a frame sets on the console: one bit per state key, then one per register. */
    using Targets = std::bitset<(size_t) (numStateKeys + numRegisters)>;

    /** Frames a message: its type byte and payload. */
    explicit HardwareFrame (const std::vector<juce::uint8>& message);

    HardwareFrame (HardwareFrame&&) = default;
    HardwareFrame& operator= (HardwareFrame&&) = delete;

    const juce::MidiMessage& getMessage() const noexcept    { return message; }

    /** The type byte and payload, without the framing. */
    std::vector<juce::uint8> getPayload() const;

    /** The bank and kind of state the frame sets whole, or -1. */
    int getStateKey() const noexcept                        { return stateKey; }

    /** The state keys and registers whose whole value the frame sets. */
    const Targets& getTargets() const noexcept              { return targets; }

    /** The state key of the fader levels the frame sets (a fader-levels frame, or a scene bank that applies
        its levels), or -1. */
    int getLevelsKey() const noexcept;

    /** The eight fader levels a frame with a levels key carries; false for any other frame. */
    bool getLevels (std::array<juce::uint16, 8>& levels) const;

    /** This frame with these eight fader levels in place of its own; for a frame with a levels key. */
    HardwareFrame withLevels (const std::array<juce::uint16, 8>& levels) const;

    /** True for a mode for whole zones (type 0x0A, form 0x51). */
    bool isModeForWholeZones() const noexcept;

    /** For a mode for whole zones: the per-bank mode frames that set, for the zones' banks among these
        targets, the mode this frame sets. */
    std::vector<HardwareFrame> modesByBank (const Targets& keep) const;

    /** Calls the observer for every bank a zone-mode frame (per bank, or for whole zones) sets, with the
        zone, the bank and the modes (low four bits) it gives the bank's eight strips; nothing for other frames. */
    void tellModes (const std::function<void (int zone, int bank, const std::array<juce::uint8, 8>& modes)>& observer) const;

    /** True when the frame sets its targets as one command that cannot be sent in part: a write of 71 or 72
        names the RECALL page's mode and channel together, so a newer command for either overtakes it whole. */
    bool setsItsTargetsAsOne() const noexcept;

    /** True when the frame sets something besides its targets: a scene bank that applies its switch words. */
    bool setsMoreThanItsTargets() const noexcept;

    /** This frame without the parts whose targets are all among these: for a scene bank, its levels or its cuts,
        as its flags apply them; an equal frame for any other frame, or when no part is left out. */
    HardwareFrame withoutPartsSetIn (const Targets& targets) const;

    /** True for a register whose write acts (a press, a request or a notice) rather than holding a setting
        that a newer write of the register replaces. */
    static bool registerWriteActs (int registerNumber) noexcept;

    /** The state key of a bank's fader levels of one kind (1 large, 2 small). */
    static int levelsKey (int bank, int faderKind) noexcept         { return bank * 2 + faderKind - 1; }

    /** The state key of a bank's cuts of the large or small faders. */
    static int cutsKey (int bank, bool smallFader) noexcept         { return 2 * banks + (smallFader ? banks : 0) + bank; }

    /** The state key of a bank's modes in one zone. */
    static int zoneModesKey (int zone, int bank) noexcept           { return 4 * banks + zone * banks + bank; }

private:
    static int stateKeyOf (const std::vector<juce::uint8>& message);

    /** Where a frame with a levels key carries its levels in its payload (two 7-bit groups each, most
        significant first), or -1. */
    int levelsOffset() const;
    static Targets targetsOf (const std::vector<juce::uint8>& message);

    juce::MidiMessage message;
    int stateKey = -1;
    Targets targets;
};
