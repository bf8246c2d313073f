#pragma once

#include "core/ConsoleCore.h"
#include "core/MixSceneFile.h"

#include <array>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

/**
    The mix scene operations of the core: saving the console state into a slot's scene file, loading
    one into the hardware and the plug-in bank by bank, erasing one, the four utility scenes, the undo
    of the last applied scene and the mix scene embedded in a recall snapshot.

    It reads and writes the core's channel tables, sends the per-bank snapshot messages and the
    scene-applied notice (register 48) through the core's hardware link and tells a live plug-in what
    changed. Every operation runs on the message thread.

    A scene apply stores exactly what it sends: levels within the travel, cuts as on or off, the
    automation word cut to its nine switches, and the small cut. The undo buffer starts as every fader
    at the bottom with nothing on, and remembers how many channels its copy holds: a channel it holds
    nothing for is sent as it is now, never as a level it has not seen.
*/
class MixSceneEngine
{
public:
    /** The panel's "FAD", "CUT" and "SWT" toggles: which parts of a scene an apply uses. */
    struct RecallFlags
    {
        bool faders = true, cuts = true, switches = true;

        /** 0x10 faders, 0x20 cuts, 0x40 switches, as the snapshot message carries them. */
        juce::uint8 snapshotFlags() const noexcept;

        /** The register-48 notice: bit 0 faders, bit 1 cuts or switches. */
        int noticeValue() const noexcept;
    };

    enum class SaveResult
    {
        saved,
        invalidSlot,
        noProject,
        writeFailed,
        /** Nothing written: the slot's file, or a folder on its way, is a link that leads out of the project. */
        linkLeadsOutside
    };

    /** The utility scenes' commands, as the scene panel raises them. */
    enum UtilityCommand
    {
        zeroDecibels = -10,
        minusInfinity = -11,
        clearCuts = -12,
        clearSwitches = -13
    };

    /** @param clock  the local time a save or an embedded scene stamps; juce::Time::getCurrentTime by default */
    explicit MixSceneEngine (ConsoleCore& core, std::function<juce::Time()> clock = {});

    /** Writes the console state of channels below the system size into the slot's file, with an empty
        "slotName": a re-saved slot shows its number until it is named again. Nothing is written without
        a project or for a page or slot outside 0..7; a write that fails leaves any earlier file as it was.
        @param whyRefused  when given, receives with linkLeadsOutside which link leads where
                           (ProjectFolder::describeLinkOutside), and with writeFailed why the write failed
                           (AtomicFileWriter::describeError; empty when nothing says) */
    SaveResult save (const juce::File& projectFolder, int page, int slot, juce::String* whyRefused = nullptr);

    /** Reads the slot's file and applies it; false when nothing was sent (no project, no file, a file
        that is not a scene). A file that is a scene but whose "data" is not an array takes the undo copy
        and sends nothing. The mark is the operator's, taken when the load was asked for (as for every operation
        that sends).
        @param whyNotRead  when given, receives why the slot's file could not be read (MixSceneFile::readObject) */
    bool load (const juce::File& projectFolder, int page, int slot, RecallFlags flags, OperatorMark mark = OperatorMark::now(),
               juce::String* whyNotRead = nullptr);

    /** Deletes the slot's file; true when it existed and is gone. */
    bool erase (const juce::File& projectFolder, int page, int slot);

    /** "0 dB", "-INF", "CLR CUT" or "CLR SWT"; other commands do nothing. The recall toggles do not apply. */
    bool loadUtility (int command, OperatorMark mark = OperatorMark::now());

    /** Sends the state from before the last applied scene again; false when no scene was applied yet. */
    bool undo (RecallFlags flags, OperatorMark mark = OperatorMark::now());

    /** The console state as an embedded scene: "timestamp" and "data". */
    juce::var buildEmbedded() const;

    /** Applies an embedded scene: each member missing or out of range keeps the channel's present value.
        False, with nothing changed, when it is not an object with a "data" array. */
    bool applyEmbedded (const juce::var& scene, RecallFlags flags, OperatorMark mark = OperatorMark::now());

    /** Bit 0 the large cut, bits 1 to 9 the automation switches, bit 10 the small cut. */
    static juce::uint16 snapshotSwitchWord (bool cut, int automation, bool smallCut) noexcept;

    /** The channels scenes act on: the system size, at most 96. */
    int getChannelCount() const noexcept;

    /** The state before the last applied scene. */
    const std::array<juce::uint16, MixSceneFile::maxChannels>& getUndoLevels() const noexcept      { return undoFaderLevels; }
    const std::array<juce::uint16, MixSceneFile::maxChannels>& getUndoSwitchWords() const noexcept { return undoSwitchWords; }
    bool isUndoAvailable() const noexcept                                                          { return undoAvailable; }

private:
    /** What the console shows now, channel by channel, as a scene stores it. */
    std::vector<MixSceneFile::Channel> presentChannels() const;

    void takeUndoCopy();
    juce::uint16 presentSwitchWord (int channel) const;

    /** A channel's large-fader level and snapshot switch word as the console shows them now; beyond the
        count of channels the console has, the bottom level and no switches. */
    std::pair<juce::uint16, juce::uint16> presentStrip (int channel, int count) const;
    /** The mark taken once for a whole act: the one given, or for now() the present moment's. */
    OperatorMark takeMark (OperatorMark mark) const;
    void sendBank (int bank, const juce::uint16* levels, const juce::uint16* switchWords, juce::uint8 flags, OperatorMark mark);
    void sendNotice (int value, OperatorMark mark);
    SimplifiedIPCServer* livePlugin() const;

    /** Stores one channel's applied values and tells a live plug-in, for the parts the flags name. */
    void storeChannel (int channel, juce::uint16 level, juce::uint16 switchWord, RecallFlags flags);

    ConsoleCore& core;
    std::function<juce::Time()> clock;

    std::array<juce::uint16, MixSceneFile::maxChannels> undoFaderLevels;
    std::array<juce::uint16, MixSceneFile::maxChannels> undoSwitchWords;
    int undoChannelCount = 0;
    bool undoAvailable = false;

    JUCE_DECLARE_NON_COPYABLE (MixSceneEngine)
};
