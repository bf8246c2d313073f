#include <gtest/gtest.h>
#include "core/MixSceneDirectory.h"
#include "core/MixSceneEngine.h"
#include "core/MixSceneDirectory.h"
#include "ScopedFileSizeLimit.h"
#include "link/PluginClientProcess.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"

namespace
{
    /** One snapshot message as the console received it. */
    struct Snapshot
    {
        // Both fields stay -1 unless a snapshot frame was decoded.
        int bank = -1, flags = -1;
        // Eight strips per bank, each a 14-bit value rebuilt from two 7-bit bytes.
        std::array<int, 8> levels {}, words {};
    };

    /** Register-48 notices and snapshot messages, in arrival order. */
    struct Received
    {
        std::vector<Snapshot> snapshots;
        std::vector<juce::uint32> notices;
        // Counts every SysEx frame of at least two bytes, including the kinds not decoded, so a
        // test can show that nothing at all was sent.
        size_t frames = 0;
    };

    // Decodes only two frame shapes: a snapshot of 35 data bytes with type byte 7, and a 7-byte
    // type-4 frame for register 48. Any other SysEx is counted in frames and otherwise ignored.
    Received decodeScenes (const std::vector<juce::MidiMessage>& messages)
    {
        Received r;

        for (const auto& m : messages)
        {
            // d[1] is read below, so shorter frames are skipped before indexing.
            if (! m.isSysEx() || m.getSysExDataSize() < 2)
                continue;

            const auto* d = m.getSysExData();
            const auto n = m.getSysExDataSize();
            ++r.frames;

            if (d[1] == 7 && n == 2 + 33)
            {
                Snapshot s;
                // Byte 2 packs the bank in its low four bits and the recall flags in bits 4 to 6,
                // which is why the tests compare flags against 0x10, 0x20, 0x40 and their sums.
                s.bank = d[2] & 0x0F;
                s.flags = d[2] & 0x70;

                for (int i = 0; i < 8; ++i)
                {
                    // Levels sit at bytes 3 to 18 and words at bytes 19 to 34, high 7 bits first;
                    // a level of 1023 arrives as 7 and 127, and (7 << 7) | 127 = 1023.
                    s.levels[(size_t) i] = (d[3 + 2 * i] << 7) | d[4 + 2 * i];
                    s.words[(size_t) i] = (d[19 + 2 * i] << 7) | d[20 + 2 * i];
                }

                r.snapshots.push_back (s);
            }
            else if (d[1] == 4 && n == 7 && d[2] == 48)
            {
                // Four 7-bit bytes, high first, make up a 28-bit value.
                r.notices.push_back ((juce::uint32) ((d[3] << 21) | (d[4] << 14) | (d[5] << 7) | d[6]));
            }
        }

        return r;
    }

    // Handed to the engine as its clock, so every saved or built timestamp gives the same text.
    juce::Time fixedTime()   { return juce::Time (2026, 2, 9, 19, 5, 0, 0, true); }
}

/** The scene engine over a core linked to a stand-in console on simulated ports. */
class MixSceneEngineTest  : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project.createDirectory();
        console.setKeepsReceived (true);
        ports.addConsole (console);
        link = std::make_unique<MidiController> (ports);
        // Stops the controller's timer and runs one tick by hand, so the connection is made on
        // this thread and checked at once rather than waiting on the timer.
        link->stopTimer();
        link->timerCallback();
        ASSERT_TRUE (link->connected.load());
        core.setLinks (link.get(), nullptr);
        setSystemSize (96);
    }

    // Unlinks the core before the controller is destroyed, so the core never holds a pointer to a
    // deleted link.
    void TearDown() override
    {
        core.setLinks (nullptr, nullptr);
        link.reset();
        ports.removeConsole (console);
        // project is the "Song" child of a unique temp folder, so deleting the parent removes
        // everything a test wrote.
        project.getParentDirectory().deleteRecursively();
    }

    // The engine reads core.systemSize at each call, so a test can change it between a copy and an
    // undo.
    void setSystemSize (int size)   { core.systemSize = size; }

    /** Waits for this many frames, then reads what arrived. */
    Received receive (size_t frames)
    {
        // With frames 0 the predicate holds at once, which lets receive (0) check that nothing was
        // sent.
        console.waitForReceived ([frames] (auto& r) { return r.size() >= frames; }, patientWaitMs);
        // The short pause also catches frames that arrive after the expected count, so a surplus
        // frame shows up in the counts the tests compare.
        juce::Thread::sleep (20);
        auto r = decodeScenes (console.getReceived());
        // Clearing here means the next receive starts from an empty log.
        console.clearReceived();
        return r;
    }

    // Sets all four per-channel values the scene engine saves, loads or sends.
    void setChannel (int c, int level, bool cut, int automation, bool smallCut)
    {
        core.channels.setLargeFaderLevel (c, level);
        core.channels.setLargeCutState (c, cut);
        core.channels.setAutomationObjects (c, (juce::uint16) automation);
        core.channels.setSmallCutState (c, smallCut);
    }

    // Writes a minimal scene file holding only an id and the given data text, for the load tests.
    void writeScene (const juce::String& dataJson, int page = 0, int slot = 0)
    {
        const auto file = MixSceneFile::getSlotFile (project, page, slot);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("{\"id\": 0, \"data\": " + dataJson + "}"));
    }

    static juce::String element (int channel, int fader, int cut, int smallCut, int automation)
    {
        // smallFader is always 9; loading never compares it.
        return "{\"channel\": " + juce::String (channel) + ", \"fader\": " + juce::String (fader) + ", \"smallFader\": 9"
               + ", \"cut\": " + juce::String (cut) + ", \"smallCut\": " + juce::String (smallCut)
               + ", \"automation\": " + juce::String (automation) + "}";
    }

    juce::File project = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("scene_engine_test_" + juce::Uuid().toString()).getChildFile ("Song");
    SimulatedMidiPortSystem ports;
    StandInConsole console { "Quorvella 9k", 96 };
    std::unique_ptr<MidiController> link;
    ConsoleCore core;
    // Constructed after core, which it refers to, because members are built in declaration order.
    MixSceneEngine engine { core, fixedTime };
};

TEST_F (MixSceneEngineTest, SaveWritesEveryChannelAndAnEmptySlotName)
{
    // Only the first two channels are saved, so the data array holds exactly two elements.
    setSystemSize (2);
    setChannel (0, 100, true, 0x1FF, false);
    setChannel (1, 1023, false, 3, true);
    core.channels.setSmallFaderLevel (1, 40);

    // The slot was saved and named before: saving into it again empties the name.
    ASSERT_EQ (engine.save (project, 2, 1), MixSceneEngine::SaveResult::saved);
    // Saving again into the renamed slot must write an empty slotName, as the text below shows.
    ASSERT_TRUE (MixSceneDirectory::writeSlotName (project, 2, 1, "Chorus"));
    EXPECT_EQ (engine.save (project, 2, 1), MixSceneEngine::SaveResult::saved);

    // Page 2 gives folder C and slot 1 gives snapshot_2; the id is page * 8 + slot = 2 * 8 + 1 =
    // 17.
    const auto file = project.getChildFile ("mix/C/snapshot_2.json");
    EXPECT_EQ (file.loadFileAsString(),
               "{\"id\": 17, \"bank\": \"C\", \"scene\": 2, \"project\": \"Song\", \"timestamp\": \"9 Mar 2026 7:05pm\", "
               "\"slotName\": \"\", \"data\": ["
               "{\"channel\": 0, \"fader\": 100, \"smallFader\": 0, \"cut\": 1, \"smallCut\": 0, \"automation\": 511}, "
               "{\"channel\": 1, \"fader\": 1023, \"smallFader\": 40, \"cut\": 0, \"smallCut\": 1, \"automation\": 3}]}");

    // Pages and slots outside 0..7, or an empty project, are refused before anything is written.
    EXPECT_EQ (engine.save (project, 8, 0), MixSceneEngine::SaveResult::invalidSlot);
    EXPECT_EQ (engine.save (project, 0, -1), MixSceneEngine::SaveResult::invalidSlot);
    EXPECT_EQ (engine.save (juce::File(), 0, 0), MixSceneEngine::SaveResult::noProject);
    // Saving writes only files and sends nothing to the console.
    EXPECT_EQ (receive (0).frames, 0u);
}

TEST_F (MixSceneEngineTest, FailedSaveIsReported)
{
    setSystemSize (8);

    // A folder where the slot file should be.
    const auto file = MixSceneFile::getSlotFile (project, 0, 0);
    // The slot file's parent is created along with it, so only the blocked slot path itself is in
    // the way.
    ASSERT_TRUE (file.createDirectory());
    juce::String why;
    EXPECT_EQ (engine.save (project, 0, 0, &why), MixSceneEngine::SaveResult::writeFailed);
    EXPECT_EQ (why, "a folder of that name is in the way");
    EXPECT_TRUE (file.isDirectory());

    // A file where the page folder should be.
    ASSERT_TRUE (project.getChildFile ("mix/B").replaceWithText ("not a folder"));
    // Page 1 maps to folder B, which here is a plain file; the save must fail and leave that file
    // untouched.
    EXPECT_EQ (engine.save (project, 1, 0, &why), MixSceneEngine::SaveResult::writeFailed);
    EXPECT_EQ (why, "a file stands where a folder should be");
    EXPECT_EQ (project.getChildFile ("mix/B").loadFileAsString(), "not a folder");
    // Folder A is a directory and not counted, so the single file is B itself.
    EXPECT_EQ (project.getChildFile ("mix").getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";
}

TEST_F (MixSceneEngineTest, ASaveOrARenameOnAFullDiskLeavesTheSlotFileByteForByte)
{
    setSystemSize (96);
    ASSERT_EQ (engine.save (project, 0, 1), MixSceneEngine::SaveResult::saved);
    ASSERT_TRUE (MixSceneDirectory::writeSlotName (project, 0, 1, "Verse"));
    const auto file = MixSceneFile::getSlotFile (project, 0, 1);
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    // With 96 channels the scene text exceeds 4096 bytes, so the limit below makes the rewrite
    // fail.
    ASSERT_GT (before.getSize(), 4096u);

    auto saved = MixSceneEngine::SaveResult::saved;
    bool renamed = true;
    juce::String whySaveFailed, whyRenameFailed;
    {
        // The limit holds only inside this block, so the reads after it work again.
        ScopedFileSizeLimit full (4096);
        saved = engine.save (project, 0, 1, &whySaveFailed);
        // Renaming rewrites the whole slot file, so it hits the same limit and fails with the same
        // reason.
        renamed = MixSceneDirectory::writeSlotName (project, 0, 1, "Bridge", &whyRenameFailed);
    }

    // Each says why, as the system told the writer.
    EXPECT_EQ (saved, MixSceneEngine::SaveResult::writeFailed);
    EXPECT_EQ (whySaveFailed, "the file is larger than the system lets this program write");
    EXPECT_FALSE (renamed);
    EXPECT_EQ (whyRenameFailed, whySaveFailed);
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before);
    // Exactly one entry in the page folder: the old slot file, with no temporary file beside it.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1) << "no temporary file left";
}

TEST_F (MixSceneEngineTest, LoadSendsBankByBankAndStoresWhatItSends)
{
    setSystemSize (20);
    for (int c = 0; c < 20; ++c)
        setChannel (c, 500 + c, false, 0, false);

    // The system spans 20 channels, so three banks of eight go out and the third bank has four
    // real strips.
    juce::StringArray elements;
    elements.add (element (0, 100, 1, 1, 0xFFFF));          // the automation word keeps its nine switches
    elements.add (element (5, 200, 0, 0, 0));               // at position 1: skipped, channel 1 re-sent as it is
    // Every element from position 2 on names its own position, so they are all taken; only those
    // for channels up to 19 are applied.
    for (int c = 2; c < 24; ++c)
        elements.add (element (c, 300, 0, 0, 1));           // 20..23 lie beyond the system
    writeScene ("[" + elements.joinIntoString (", ") + "]");

    ASSERT_TRUE (engine.load (project, 0, 0, {}));
    // Three bank snapshots plus one notice.
    const auto r = receive (4);

    ASSERT_EQ (r.snapshots.size(), 3u);
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_EQ (r.snapshots[(size_t) b].bank, b);
        EXPECT_EQ (r.snapshots[(size_t) b].flags, 0x70);
    }

    EXPECT_EQ (r.snapshots[0].levels[0], 100);
    // 0xFFFF is masked to nine automation bits (0x1FF), shifted up one; cut sets bit 0 and the
    // small cut 0x400.
    EXPECT_EQ (r.snapshots[0].words[0], 1 | (0x1FF << 1) | 0x400);
    // Channel 1 is re-sent with the value set before loading.
    EXPECT_EQ (r.snapshots[0].levels[1], 501);
    EXPECT_EQ (r.snapshots[0].words[1], 0);
    EXPECT_EQ (r.snapshots[2].levels[3], 300);
    // Bank 2, strip 3 is channel 19: automation 1 shifted left by one gives 2, with no cut bits.
    EXPECT_EQ (r.snapshots[2].words[3], 2);

    for (int i = 4; i < 8; ++i)
    {
        // Strips past the system end are padded with level 1023 and word 0.
        EXPECT_EQ (r.snapshots[2].levels[(size_t) i], 1023) << "strip " << i << " lies beyond the system";
        EXPECT_EQ (r.snapshots[2].words[(size_t) i], 0);
    }

    // All three recall toggles are on by default, and the notice carries 3.
    EXPECT_EQ (r.notices, std::vector<juce::uint32> { 3 });

    EXPECT_EQ (core.channels.getLargeFaderLevel (0), 100u);
    EXPECT_TRUE (core.channels.getLargeCutState (0));
    EXPECT_TRUE (core.channels.getSmallCutState (0));
    EXPECT_EQ (core.channels.getAutomationObjects (0), 0x1FF);
    EXPECT_EQ (core.channels.getLargeFaderLevel (1), 501u);
    // The channel taken from the file is marked dirty, the skipped one is not.
    EXPECT_TRUE (core.channels.isChannelDirty (0));
    EXPECT_FALSE (core.channels.isChannelDirty (1));
    // Channel 20 was never set and is outside the system, so it keeps 0.
    EXPECT_EQ (core.channels.getLargeFaderLevel (20), 0u) << "never taken from the file";
}

TEST_F (MixSceneEngineTest, ShortDataResendsTheChannelsItLacks)
{
    // The file holds 16 elements, so bank 2 (channels 16 to 23) has no data in the scene.
    setSystemSize (24);
    for (int c = 0; c < 24; ++c)
        setChannel (c, 700, true, 4, false);

    juce::StringArray elements;
    for (int c = 0; c < 16; ++c)
        elements.add (element (c, 10, 0, 0, 0));
    writeScene ("[" + elements.joinIntoString (", ") + "]");

    ASSERT_TRUE (engine.load (project, 0, 0, {}));
    const auto r = receive (4);
    ASSERT_EQ (r.snapshots.size(), 3u);
    EXPECT_EQ (r.snapshots[1].levels[7], 10);
    EXPECT_EQ (r.snapshots[2].levels[0], 700);
    // Channel 16 goes out as set: cut on gives 1, automation 4 gives 4 << 1.
    EXPECT_EQ (r.snapshots[2].words[0], 1 | (4 << 1));
}

TEST_F (MixSceneEngineTest, RecallFlagsChooseWhatIsAppliedAndTheNotice)
{
    setSystemSize (8);

    struct Row { bool faders, cuts, switches; int flags; std::vector<juce::uint32> notices; };
    // Each row gives the toggles, the flags they produce (0x10 faders, 0x20 cuts, 0x40 switches)
    // and the notice: 1 with faders alone, 2 with cuts or switches but no faders, 3 with faders
    // and more, none when all are off.
    const Row rows[] {
        { true,  true,  true,  0x70, { 3 } },
        { false, true,  true,  0x60, { 2 } },
        { true,  false, false, 0x10, { 1 } },
        { false, true,  false, 0x20, { 2 } },
        { false, false, true,  0x40, { 2 } },
        { false, false, false, 0x00, {} },
    };

    writeScene ("[" + element (0, 50, 1, 1, 7) + "]");

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.flags);
        setChannel (0, 900, false, 0, false);
        // Clears channel 0's dirty mark, so the check after the load reflects only the load.
        core.channels.takeChannelDirty (0);

        ASSERT_TRUE (engine.load (project, 0, 0, { row.faders, row.cuts, row.switches }));
        // One snapshot plus however many notices the row expects.
        const auto r = receive (row.notices.size() + 1);

        ASSERT_EQ (r.snapshots.size(), 1u);
        EXPECT_EQ (r.snapshots[0].flags, row.flags);
        EXPECT_EQ (r.snapshots[0].levels[0], 50) << "the message carries the scene's level whatever is applied";
        EXPECT_EQ (r.snapshots[0].words[0], 1 | (7 << 1) | 0x400);
        EXPECT_EQ (r.notices, row.notices);

        EXPECT_EQ (core.channels.getLargeFaderLevel (0), row.faders ? 50u : 900u);
        // The cuts toggle governs both the large and the small cut.
        EXPECT_EQ (core.channels.getLargeCutState (0), row.cuts);
        EXPECT_EQ (core.channels.getSmallCutState (0), row.cuts);
        EXPECT_EQ (core.channels.getAutomationObjects (0), row.switches ? 7 : 0);
        // The channel is marked dirty even when every toggle is off.
        EXPECT_TRUE (core.channels.isChannelDirty (0));
    }
}

TEST_F (MixSceneEngineTest, FilesThatAreNotScenesChangeNothing)
{
    setSystemSize (8);

    // Each of these fails before reading anything, so no undo copy is taken.
    EXPECT_FALSE (engine.load (project, 0, 0, {})) << "no file";
    EXPECT_FALSE (engine.load (juce::File(), 0, 0, {})) << "no project";
    EXPECT_FALSE (engine.load (project, 0, 9, {})) << "no such slot";

    const auto file = MixSceneFile::getSlotFile (project, 0, 0);
    file.getParentDirectory().createDirectory();

    for (auto text : { "not json", "[1, 2]", "{\"id\": 1}" })
    {
        file.replaceWithText (text);
        EXPECT_FALSE (engine.load (project, 0, 0, {})) << text;
    }

    // Unreadable text, a top-level array and an object with no data all fail before the undo copy.
    EXPECT_FALSE (engine.isUndoAvailable());

    file.replaceWithText ("{\"data\": {\"channel\": 0}}");
    EXPECT_FALSE (engine.load (project, 0, 0, {}));
    // Data that is an object is caught only after the current state is copied, so undo becomes
    // available although the load fails.
    EXPECT_TRUE (engine.isUndoAvailable()) << "a scene whose data is no array still takes the undo copy";
    EXPECT_EQ (receive (0).frames, 0u);
}

TEST_F (MixSceneEngineTest, EraseRemovesOnlyAnExistingSlotFile)
{
    // Erase returns true only when it removes an existing file, so a second erase of the same slot
    // returns false.
    ASSERT_EQ (engine.save (project, 4, 3), MixSceneEngine::SaveResult::saved);
    EXPECT_TRUE (engine.erase (project, 4, 3));
    EXPECT_FALSE (MixSceneFile::getSlotFile (project, 4, 3).exists());
    EXPECT_FALSE (engine.erase (project, 4, 3));
    EXPECT_FALSE (engine.erase (project, -1, 3));
    EXPECT_FALSE (engine.erase (juce::File(), 4, 3));
}

TEST_F (MixSceneEngineTest, UtilityScenes)
{
    struct Row { int command; int flags; int level; juce::uint32 notice; };
    // Each row gives the command, the flag it sends, the level every strip carries and the notice;
    // -10 and -11 set the faders, -12 clears the cuts, -13 clears the switches.
    const Row rows[] { { -10, 0x10, 100, 1 }, { -11, 0x10, 1023, 1 }, { -12, 0x20, 0, 2 }, { -13, 0x40, 0, 2 } };

    setSystemSize (24);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.command);
        for (int c = 0; c < 24; ++c)
            setChannel (c, 400, true, 0x55, true);

        ASSERT_TRUE (engine.loadUtility (row.command));
        const auto r = receive (4);

        ASSERT_EQ (r.snapshots.size(), 3u);
        for (const auto& s : r.snapshots)
        {
            EXPECT_EQ (s.flags, row.flags);
            for (int i = 0; i < 8; ++i)
            {
                EXPECT_EQ (s.levels[(size_t) i], row.level);
                EXPECT_EQ (s.words[(size_t) i], 0);
            }
        }
        EXPECT_EQ (r.notices, std::vector<juce::uint32> { row.notice });

        for (int c = 0; c < 24; ++c)
        {
            // Only the fader commands move the levels; -10 sets 100 and -11 sets 1023.
            EXPECT_EQ (core.channels.getLargeFaderLevel (c), row.flags == 0x10 ? (juce::uint32) row.level : 400u);
            EXPECT_EQ (core.channels.getLargeCutState (c), row.command != -12);
            EXPECT_EQ (core.channels.getAutomationObjects (c), row.command == -13 ? 0 : 0x55);
            EXPECT_TRUE (core.channels.getSmallCutState (c)) << "no utility scene touches the small cut";
        }
    }

    // Commands outside -10..-13 are refused and send nothing.
    EXPECT_FALSE (engine.loadUtility (-9));
    EXPECT_FALSE (engine.loadUtility (-14));
    EXPECT_EQ (receive (0).frames, 0u);
}

TEST_F (MixSceneEngineTest, UndoSendsTheEarlierStateTwiceAndOnlyWhatItCopied)
{
    // With no copy taken yet, undo returns false.
    EXPECT_FALSE (engine.undo ({})) << "nothing applied yet";

    // Before any copy the buffer holds every fader at the bottom and nothing on.
    for (int c = 0; c < 96; ++c)
    {
        // The buffer has 96 entries, filled with 1023 and 0 until the first copy.
        EXPECT_EQ (engine.getUndoLevels()[(size_t) c], 1023);
        EXPECT_EQ (engine.getUndoSwitchWords()[(size_t) c], 0);
    }

    setSystemSize (12);
    for (int c = 0; c < 12; ++c)
        setChannel (c, 10 * c, c == 3, 2, c == 4);

    // Copies channels 0 to 11 before bottoming their faders; the copy holds level 10 * c, cut only
    // on 3, small cut only on 4 and automation 2.
    ASSERT_TRUE (engine.loadUtility (-11));
    // Two banks for 12 channels, plus the notice.
    receive (3);

    // The system grows after the copy: channels 12 to 15 go out as they are now, never at level 0.
    setSystemSize (16);
    for (int c = 12; c < 16; ++c)
        setChannel (c, 650, false, 0, false);

    // Running undo twice shows the copy is still there after the first undo.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE (pass);
        // Faders and cuts only, so flags are 0x30 and the notice 3.
        ASSERT_TRUE (engine.undo ({ true, true, false }));
        const auto r = receive (3);

        ASSERT_EQ (r.snapshots.size(), 2u);
        EXPECT_EQ (r.snapshots[0].flags, 0x30);
        EXPECT_EQ (r.snapshots[0].levels[3], 30);
        // The switch bits still carry the copied automation 2 although switches are not recalled.
        EXPECT_EQ (r.snapshots[0].words[3], 1 | (2 << 1));
        EXPECT_EQ (r.snapshots[0].words[4], (2 << 1) | 0x400);
        EXPECT_EQ (r.snapshots[1].levels[3], 110);
        // Strips 4 to 7 of bank 1 are channels 12 to 15, which were not in the copy and go out at
        // their present 650.
        EXPECT_EQ (r.snapshots[1].levels[4], 650);
        EXPECT_EQ (r.snapshots[1].levels[7], 650);
        EXPECT_EQ (r.notices, std::vector<juce::uint32> { 3 });

        EXPECT_EQ (core.channels.getLargeFaderLevel (3), 30u);
        EXPECT_TRUE (core.channels.getLargeCutState (3));
        EXPECT_TRUE (core.channels.getSmallCutState (4));
        EXPECT_EQ (core.channels.getLargeFaderLevel (13), 650u);
    }
}

TEST_F (MixSceneEngineTest, UndoWithoutFadersKeepsTheLevelsButSendsThem)
{
    setSystemSize (8);
    setChannel (0, 200, false, 0, false);
    ASSERT_TRUE (engine.loadUtility (-11));
    receive (2);

    // Without faders the copied level 200 is still sent, but the core keeps the utility's 1023.
    ASSERT_TRUE (engine.undo ({ false, true, true }));
    const auto r = receive (2);
    ASSERT_EQ (r.snapshots.size(), 1u);
    EXPECT_EQ (r.snapshots[0].flags, 0x60);
    EXPECT_EQ (r.snapshots[0].levels[0], 200);
    EXPECT_EQ (core.channels.getLargeFaderLevel (0), 1023u);
    EXPECT_EQ (r.notices, std::vector<juce::uint32> { 2 });
}

TEST_F (MixSceneEngineTest, LoadAfterAUtilitySceneReplacesTheUndoCopy)
{
    setSystemSize (8);
    // After -12 the channel is at level 200 with its cut off, which the later load copies.
    setChannel (0, 200, true, 0, false);
    ASSERT_TRUE (engine.loadUtility (-12));                 // cut off
    writeScene ("[" + element (0, 77, 0, 0, 0) + "]");
    ASSERT_TRUE (engine.load (project, 0, 0, {}));          // the copy now holds level 200, cut off
    receive (4);

    // Utility and load each sent one snapshot and one notice; undo sends one more of each.
    ASSERT_TRUE (engine.undo ({}));
    const auto r = receive (2);
    EXPECT_EQ (r.snapshots[0].levels[0], 200);
    // Word 0 shows the copy came from after the utility scene cleared the cut.
    EXPECT_EQ (r.snapshots[0].words[0], 0);
}

TEST_F (MixSceneEngineTest, EmbeddedSceneBuildsAndAppliesWithItsOwnRules)
{
    setSystemSize (16);
    for (int c = 0; c < 16; ++c)
        setChannel (c, c, c % 2 == 0, c, false);

    // Built from the current 16 channels with the fixed clock's timestamp.
    const auto built = engine.buildEmbedded();
    EXPECT_EQ (built["timestamp"].toString(), "9 Mar 2026 7:05pm");
    ASSERT_EQ (built["data"].size(), 16);
    // Channel 3 is odd, so its cut is off; fader and automation both equal its index.
    EXPECT_EQ (MixSceneFile::toText (built["data"][3]),
               "{\"channel\": 3, \"fader\": 3, \"smallFader\": 0, \"cut\": 0, \"smallCut\": 0, \"automation\": 3}");

    // Applied on a 24-channel system: banks 0 and 1 from the scene, bank 2 re-sent as it is.
    setSystemSize (24);
    for (int c = 0; c < 24; ++c)
        setChannel (c, 800, true, 1, true);

    // Changes the built scene's data array, so the applied scene differs from what was built.
    auto* data = built["data"].getArray();
    // The element at position 1 names channel 9: the channel member is not looked at.
    data->getReference (1).getDynamicObject()->setProperty ("channel", 9);
    // Missing or out-of-range members keep the present value.
    data->getReference (2).getDynamicObject()->removeProperty ("fader");
    // 5000 lies outside the level range, so channel 4 keeps 800.
    data->getReference (4).getDynamicObject()->setProperty ("fader", 5000);
    data->getReference (6).getDynamicObject()->removeProperty ("cut");
    // Replaces element 7 with a plain number, so it is no object.
    data->set (7, juce::var (7));

    ASSERT_TRUE (engine.applyEmbedded (built, {}));
    const auto r = receive (4);
    ASSERT_EQ (r.snapshots.size(), 3u);

    // Element 1 was given channel 9 and is still applied at position 1, unlike files read for
    // load.
    EXPECT_EQ (r.snapshots[0].levels[1], 1);
    EXPECT_EQ (r.snapshots[0].levels[2], 800);
    EXPECT_EQ (r.snapshots[0].levels[4], 800);
    // Channel 6 had its cut removed, so the present cut stays on, while the element's smallCut 0
    // is applied.
    EXPECT_EQ (r.snapshots[0].words[6], 1 | (6 << 1)) << "cut kept on, small cut taken off";
    EXPECT_EQ (r.snapshots[0].levels[7], 800);
    EXPECT_EQ (r.snapshots[0].words[7], 1 | (1 << 1) | 0x400) << "an element that is no object re-sends the channel";
    // Bank 1 comes from the scene: strip 7 is channel 15 with level 15.
    EXPECT_EQ (r.snapshots[1].levels[7], 15);
    EXPECT_EQ (r.snapshots[2].levels[0], 800);
    EXPECT_EQ (r.notices, std::vector<juce::uint32> { 3 });

    // Re-sent channels 16 to 23 are marked dirty too.
    for (int c = 0; c < 24; ++c)
        EXPECT_TRUE (core.channels.isChannelDirty (c)) << c;

    // Data that is no array: nothing at all, not even an undo copy.
    const auto levelBefore = engine.getUndoLevels()[0];
    auto* scene = new juce::DynamicObject();
    scene->setProperty ("data", juce::var (new juce::DynamicObject()));
    core.channels.setLargeFaderLevel (0, 3);
    // Unlike load, applyEmbedded checks the data before copying, so a failed call leaves the undo
    // buffer unchanged.
    EXPECT_FALSE (engine.applyEmbedded (juce::var (scene), {}));
    EXPECT_FALSE (engine.applyEmbedded (juce::var ("text"), {}));
    EXPECT_EQ (engine.getUndoLevels()[0], levelBefore);
    EXPECT_EQ (receive (0).frames, 0u);

    // With every toggle off, each bank still goes out, with flags 0 and no notice.
    ASSERT_TRUE (engine.applyEmbedded (built, { false, false, false }));
    // Three banks and no notice when every toggle is off.
    const auto off = receive (3);
    EXPECT_EQ (off.snapshots.size(), 3u);
    EXPECT_EQ (off.snapshots[0].flags, 0);
    EXPECT_TRUE (off.notices.empty());
}

TEST_F (MixSceneEngineTest, WithoutAHardwareLinkTheTablesStillChange)
{
    // Without a link the core tables still change and no frame is sent.
    core.setLinks (nullptr, nullptr);
    setSystemSize (8);
    ASSERT_TRUE (engine.loadUtility (-10));
    EXPECT_EQ (core.channels.getLargeFaderLevel (5), 100u);
    EXPECT_EQ (receive (0).frames, 0u);

    // With zero channels no bank goes out, but the notice for -13 still does.
    setSystemSize (0);
    core.setLinks (link.get(), nullptr);
    ASSERT_TRUE (engine.loadUtility (-13));
    const auto r = receive (1);
    EXPECT_TRUE (r.snapshots.empty());
    EXPECT_EQ (r.notices, std::vector<juce::uint32> { 2 }) << "no bank, but still the notice";
}
