#include <gtest/gtest.h>
#include "app/FindChild.h"
#include "lookandfeel/MessageBoxes.h"
#include "link/PluginClientProcess.h"
#include "StandInProgramTest.h"
#include "ScopedFileSizeLimit.h"
#include "SpecialFiles.h"
#include "SymbolicLinks.h"
#include "core/AtomicFileWriter.h"

namespace
{
    int snapshotCount (const std::vector<juce::MidiMessage>& received)
    {
        // Counts every sysex frame whose second data byte is 0x07, whatever its length.
        int n = 0;

        for (const auto& m : received)
            if (m.isSysEx() && m.getSysExDataSize() >= 2 && m.getSysExData()[1] == 0x07)
                ++n;

        return n;
    }

    /** How many register writes of the register the console received. */
    int registerWriteCount (const std::vector<juce::MidiMessage>& received, int reg)
    {
        int n = 0;

        // Counts only 7-byte frames with 0x04 as the second data byte and the register as the
        // third byte.
        for (const auto& m : received)
            if (m.isSysEx() && m.getSysExDataSize() == 7 && m.getSysExData()[1] == 0x04 && m.getSysExData()[2] == reg)
                ++n;

        return n;
    }
}

/**
    The scene panel's commands carried out by the main component: the stand-in console connected (96 channels),
    a projects folder with the project "Song" open on the FILE page, the message boxes recorded.
*/
class SceneCommands  : public StandInProgramTest
{
protected:
    SceneCommands() : StandInProgramTest ("brisvane_scenes", 96) {}

    void SetUp() override
    {
        // Every box is recorded and none is answered, so any step that waits on an answer goes no
        // further.
        MessageBoxes::setPresenter ([this] (const MessageBoxes::Box& box, MessageBoxes::Answer) { boxes.push_back (box); });

        startWithTicksStopped();
        mixView = findChild<MixViewComponent> (*main);
        fileView = findChild<FileViewComponent> (*main);
        ASSERT_TRUE (mixView != nullptr && fileView != nullptr);

        ASSERT_TRUE (connectConsole());
        ASSERT_TRUE (pumpUntil ([this] { return main->getSystemSize() == 96; }));
        // Lets the frames caused by connecting arrive before the received list is cleared, so they
        // are not counted by the tests.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        console.clearReceived();

        projects = root.getChildFile ("projects");
        projects.getChildFile ("Song").createDirectory();
        // The project is set directly on the FILE view instead of being loaded, so the project
        // "Song" is an empty folder until a save writes into it.
        fileView->projectsFolder = projects;
        fileView->currentProjectName = "Song";
    }

    void TearDown() override
    {
        StandInProgramTest::TearDown();
        MessageBoxes::setPresenter ({});
    }

    SnapshotManager& panel()    { return mixView->snapshotManager; }

    /** The mix view's action code 2, as it raises it for the panel's change message. */
    void dispatch()
    {
        mixView->pageActions.push (2);
        main->changeListenerCallback (mixView);
    }

    // A slot's state index is page * 8 + slot; for example, page 3 slot 0 is index 24, as the
    // failed-save test checks.
    juce::File slotFile (int page, int slot)   { return MixSceneFile::getSlotFile (projects.getChildFile ("Song"), page, slot); }

    juce::File projects;
    MixViewComponent* mixView = nullptr;
    FileViewComponent* fileView = nullptr;
    std::vector<MessageBoxes::Box> boxes;
};

TEST_F (SceneCommands, SaveWithoutAProjectSaysSoAndWritesNothing)
{
    fileView->currentProjectName = {};
    panel().saveButton->onClick();
    panel().slotButtons[0]->onClick();
    dispatch();

    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (boxes[0].title, "No Project");
    EXPECT_EQ (boxes[0].message, "Please select a project from the FILE tab first.");
    // The check covers the whole mix folder, so not even an empty directory may be created.
    EXPECT_FALSE (projects.getChildFile ("Song/mix").exists());
    EXPECT_FALSE (panel().state.slotHasData[0]);
}

TEST_F (SceneCommands, ProjectNamesThatLeaveTheProjectsFolderAreNoProject)
{
    // Names that lead out of the folder or name it oddly ("..", ".", a path with a slash, or one
    // starting with "~/") all give an empty File.
    for (auto name : { "~/x", "..", ".", "a/b", "../Song" })
    {
        fileView->currentProjectName = name;
        EXPECT_EQ (MainComponent::getOpenProjectFolder (*fileView), juce::File()) << name;
    }

    // A project folder called "~" or "~y" is the folder of that name, not the home folder.
    for (auto name : { "~", "~y", " sp " })
    {
        fileView->currentProjectName = name;
        EXPECT_EQ (MainComponent::getOpenProjectFolder (*fileView).getFullPathName(), projects.getFullPathName() + "/" + name) << name;
    }

    fileView->currentProjectName = "Song";
    EXPECT_EQ (MainComponent::getOpenProjectFolder (*fileView), projects.getChildFile ("Song"));
}

TEST_F (SceneCommands, StickySavesCoalescedIntoOneMessageEachSaveTheirOwnSlot)
{
    {
        // Shift held during the save click makes save mode sticky; the modifiers are reset at once
        // so that the slot clicks that follow are plain clicks.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
        panel().saveButton->onClick();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    }

    panel().slotButtons[0]->onClick();
    panel().slotButtons[1]->onClick();
    // Both slot clicks are queued before this one dispatch, and each saves into its own slot.
    dispatch();

    EXPECT_TRUE (slotFile (0, 0).existsAsFile());
    EXPECT_TRUE (slotFile (0, 1).existsAsFile());
    EXPECT_TRUE (panel().state.slotHasData[0] && panel().state.slotHasData[1]);
    EXPECT_EQ (panel().state.panelMode, SnapshotState::saveMode) << "a sticky save mode stays";
    EXPECT_TRUE (panel().saveButton->isBlinking);
    EXPECT_TRUE (boxes.empty());

    // Leaving save mode and loading slot 2 sends every bank and the notice.
    panel().saveButton->onClick();
    panel().slotButtons[1]->onClick();
    dispatch();
    EXPECT_TRUE (console.waitForReceived ([] (auto& r) { return snapshotCount (r) >= 12; }, patientWaitMs));

    // Erasing clears the slot and its file.
    panel().eraseButton->onClick();
    panel().slotButtons[0]->onClick();
    dispatch();
    EXPECT_FALSE (slotFile (0, 0).exists());
    EXPECT_FALSE (panel().state.slotHasData[0]);
    EXPECT_EQ (panel().state.panelMode, SnapshotState::loadMode);
    EXPECT_FALSE (panel().eraseButton->isBlinking);
}

TEST_F (SceneCommands, ARenameSurvivesTheResyncAndAResaveEmptiesIt)
{
    panel().saveButton->onClick();
    panel().slotButtons[2]->onClick();
    dispatch();
    ASSERT_TRUE (slotFile (0, 2).existsAsFile());

    // The text presenter answers the rename dialog with "Verse"; it is removed right after so that
    // it cannot answer later dialogs.
    MessageBoxes::setTextPresenter ([] (const MessageBoxes::Box&, MessageBoxes::TextAnswer answer) { answer (1, "Verse"); });
    panel().slotButtons[2]->onDoubleClick (panel().slotButtons[2].get());
    MessageBoxes::setTextPresenter ({});

    // The once-a-second re-sync runs before the command is carried out: it shows the file's old name...
    fileView->onFolderRescanned (*fileView);
    // The file still holds no name, so the re-sync shows an empty name even though the rename is
    // pending.
    EXPECT_EQ (panel().state.slotNames[2], "");

    // ...but the name travels with the command.
    dispatch();
    EXPECT_EQ (MixSceneFile::readObject (slotFile (0, 2)).value()["slotName"].toString(), "Verse");
    EXPECT_EQ (panel().slotButtons[2]->getButtonText(), "Verse");

    // Saving into the named slot again writes an empty name: the slot shows its number until named again.
    panel().saveButton->onClick();
    panel().slotButtons[2]->onClick();
    dispatch();
    const auto resaved = MixSceneFile::readObject (slotFile (0, 2)).value();
    EXPECT_TRUE (resaved.hasProperty ("slotName"));
    EXPECT_EQ (resaved["slotName"].toString(), "");
    EXPECT_EQ (panel().state.slotNames[2], "");
    // An empty name shows the one-based slot number, so slot index 2 reads "3".
    EXPECT_EQ (panel().slotButtons[2]->getButtonText(), "3");
}

TEST_F (SceneCommands, AFailedSaveIsReportedAndTheSlotStaysEmpty)
{
    // A directory in the slot file's place makes the save fail.
    ASSERT_TRUE (slotFile (3, 0).createDirectory());
    panel().pageButtons[3]->onClick();
    panel().saveButton->onClick();
    panel().slotButtons[0]->onClick();
    dispatch();

    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "Scene Not Saved");
    EXPECT_TRUE (boxes[0].message.contains (slotFile (3, 0).getFullPathName()));
    // Page 3 slot 0 is state index 3 * 8 + 0 = 24.
    EXPECT_FALSE (panel().state.slotHasData[24]);
}

TEST_F (SceneCommands, ASaveOnAFullDiskIsReportedAndLeavesTheSceneSavedBeforeByteForByte)
{
    panel().saveButton->onClick();
    panel().slotButtons[1]->onClick();
    dispatch();
    ASSERT_TRUE (boxes.empty());
    juce::MemoryBlock before;
    ASSERT_TRUE (slotFile (0, 1).loadFileAsData (before));
    ASSERT_GT (before.getSize(), 4096u) << "a 96-channel scene needs more room than the disk has left";

    {
        // While the limit is in scope, writes larger than 4096 bytes fail, so the second save of
        // the same scene cannot complete.
        ScopedFileSizeLimit full (4096);
        panel().saveButton->onClick();
        panel().slotButtons[1]->onClick();
        dispatch();
    }

    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "Scene Not Saved");
    juce::MemoryBlock after;
    ASSERT_TRUE (slotFile (0, 1).loadFileAsData (after));
    EXPECT_EQ (after, before);
    // The slot's folder must hold only the slot file afterwards.
    EXPECT_EQ (slotFile (0, 1).getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
        << "no temporary file is left behind";
    EXPECT_TRUE (panel().state.slotHasData[1]);
}

TEST_F (SceneCommands, ASlotFileLinkedWithinTheProjectIsWrittenThroughOneLinkedOutsideIsRefusedNamingTheLink)
{
    // A project copied in from elsewhere: slot A1 is a link to another file of the project, slot A2 a link to a
    // file of the user's outside the projects folder.
    const auto song = projects.getChildFile ("Song");
    const auto shared = song.getChildFile ("mix/shared.json");
    const auto outside = root.getChildFile ("elsewhere/diary.txt");
    ASSERT_TRUE (AtomicFileWriter::writeText (shared, "old scene"));
    ASSERT_TRUE (AtomicFileWriter::writeText (outside, "the user's own words"));
    // The link text is relative, so it points to a file inside the same project.
    ASSERT_TRUE (SymbolicLinks::make (slotFile (0, 0), "../shared.json"));
    ASSERT_TRUE (SymbolicLinks::make (slotFile (0, 1), outside.getFullPathName()));

    panel().saveButton->onClick();
    panel().slotButtons[0]->onClick();
    dispatch();

    EXPECT_TRUE (boxes.empty());
    // The link is kept and the scene is written to its target, shared.json, with one entry for
    // each of the 96 channels.
    EXPECT_EQ (SymbolicLinks::textOf (slotFile (0, 0)), "../shared.json");
    const auto scene = MixSceneFile::readObject (shared);
    ASSERT_TRUE (scene.has_value());
    EXPECT_EQ ((*scene)["data"].size(), 96);
    EXPECT_TRUE (panel().state.slotHasData[0]);

    // The outside target is not a scene, so whatever the slot showed before the save must still
    // show after the refusal.
    const bool filledBefore = panel().state.slotHasData[1];
    panel().saveButton->onClick();
    panel().slotButtons[1]->onClick();
    dispatch();

    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "Scene Not Saved");
    EXPECT_EQ (boxes[0].message, "The scene was not saved: \"" + slotFile (0, 1).getFullPathName() + "\" is a link to \""
                                   + outside.getFullPathName() + "\", outside the project \"Song\".");
    EXPECT_EQ (outside.loadFileAsString(), "the user's own words");
    EXPECT_EQ (SymbolicLinks::textOf (slotFile (0, 1)), outside.getFullPathName());
    // No file is created beside the outside target, and the slot folder holds nothing beyond its
    // two entries.
    EXPECT_EQ (SymbolicLinks::namesIn (outside.getParentDirectory()), juce::StringArray { "diary.txt" });
    EXPECT_EQ (SymbolicLinks::namesIn (slotFile (0, 1).getParentDirectory()), (juce::StringArray { "snapshot_1.json", "snapshot_2.json" }));
    EXPECT_EQ (panel().state.slotHasData[1], filledBefore) << "the slot shows what it showed before";
}

TEST_F (SceneCommands, ARenameThroughALinkOutOfTheProjectWritesNothingAndSaysSoNamingTheLink)
{
    // Slot A2 is a link to a scene of another project, kept outside this one; the panel shows its name.
    const auto outside = root.getChildFile ("elsewhere/Other/mix/A/snapshot_5.json");
    const juce::String scene ("{\"id\": 5, \"bank\": \"A\", \"scene\": 5, \"project\": \"Other\", "
                              "\"timestamp\": \"9 Mar 2026 7:05pm\", \"slotName\": \"Old\", \"data\": []}");
    ASSERT_TRUE (AtomicFileWriter::writeText (outside, scene));
    ASSERT_TRUE (SymbolicLinks::make (slotFile (0, 1), outside.getFullPathName()));
    // The rescan reads the scene through the link, so the slot shows as filled and named "Old".
    fileView->onFolderRescanned (*fileView);
    ASSERT_TRUE (panel().state.slotHasData[1]);
    ASSERT_EQ (panel().state.slotNames[1], "Old");

    MessageBoxes::setTextPresenter ([] (const MessageBoxes::Box&, MessageBoxes::TextAnswer answer) { answer (1, "Chorus"); });
    panel().slotButtons[1]->onDoubleClick (panel().slotButtons[1].get());
    MessageBoxes::setTextPresenter ({});
    dispatch();

    // The same message as the scene's save through that link gives.
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (boxes[0].title, "Slot Not Renamed");
    EXPECT_EQ (boxes[0].message, "The slot was not renamed: \"" + slotFile (0, 1).getFullPathName() + "\" is a link to \""
                                   + outside.getFullPathName() + "\", outside the project \"Song\".");
    // The outside scene stays byte for byte as it was, and no file is created beside it.
    EXPECT_EQ (outside.loadFileAsString(), scene);
    EXPECT_EQ (SymbolicLinks::namesIn (outside.getParentDirectory()), juce::StringArray { "snapshot_5.json" });
    EXPECT_EQ (SymbolicLinks::textOf (slotFile (0, 1)), outside.getFullPathName());
    EXPECT_EQ (panel().state.slotNames[1], "Old") << "the slot keeps the name its file holds";
    EXPECT_EQ (panel().slotButtons[1]->getButtonText(), "Old");
}

TEST_F (SceneCommands, UtilitySceneAndUndoReachTheConsole)
{
    panel().pageButtons[8]->onClick();
    // Page 8 is the utility page; its slot 1 is the "-INF" scene, and undo is queued in the same
    // dispatch.
    panel().slotButtons[1]->onClick();    // "-INF"
    panel().undoButton->onClick();
    dispatch();

    // Utility scene and undo together must reach the console as at least 24 snapshot frames.
    EXPECT_TRUE (console.waitForReceived ([] (auto& r) { return snapshotCount (r) >= 24; }, patientWaitMs));
    EXPECT_TRUE (main->getSceneEngine().isUndoAvailable());
}

TEST_F (SceneCommands, ARenameOrLoadOfASlotWhoseFileCannotBeReadSaysWhyKeepsWhatTheSlotShowedAndSendsNothing)
{
    // A scene another program grew past what the program reads: a valid scene, one byte over 256 KB.
    const juce::String head ("{\"id\": 1, \"bank\": \"A\", \"scene\": 2, \"project\": \"Song\", \"slotName\": \"Verse\", \"data\": [], \"pad\": \"");
    // The padding fills the text up to one byte over the limit: the limit + 1, minus the head,
    // minus the 2 closing characters. The text is ASCII, so its UTF-8 byte count equals its
    // length, as the next line asserts.
    const auto oversized = head + juce::String::repeatedString ("x", (int) (MixSceneFile::maxFileSize + 1 - head.length() - 2)) + "\"}";
    ASSERT_EQ ((juce::int64) oversized.getNumBytesAsUTF8(), MixSceneFile::maxFileSize + 1);

    const auto file = slotFile (0, 1);
    const auto path = "\"" + file.getFullPathName() + "\"";
    // Leaves the file as it is, for cases where the file is already unreadable when the panel
    // shows it.
    const auto nothing = [] (const juce::File&) { return true; };

    struct Case
    {
        const char* label;
        /** The file as the panel finds it. */
        std::function<bool (const juce::File&)> place;
        /** What becomes of it between the click and the command. */
        std::function<bool (const juce::File&)> change;
        /** Why, after the file's quoted path. */
        juce::String reason;
        /** The slot still holds a file afterwards. */
        bool filledAfter;
    };

    const Case cases[] = {
        { "over the 256 KB read limit", [&] (const juce::File& f) { return f.replaceWithText (oversized); }, nothing,
          " is larger than the 256 KB the program can read", true },
        { "not a scene", [] (const juce::File& f) { return f.replaceWithText ("{\"slotName\": \"Verse\", "); }, nothing,
          " holds no scene the program can read", true },
        { "gone since the panel showed it", [&] (const juce::File& f) { return f.replaceWithText (oversized); },
          [] (const juce::File& f) { return f.deleteFile(); }, " is not there", false },
        { "a FIFO put in its place since the panel showed it", [&] (const juce::File& f) { return f.replaceWithText (oversized); },
          [] (const juce::File& f) { return SpecialFiles::put (f, "fifo"); }, " is not a regular file", false },
    };

    for (const auto& c : cases)
    {
        // Every case is run twice, once as a rename and once as a load.
        for (const bool rename : { true, false })
        {
            SCOPED_TRACE (juce::String (c.label) + (rename ? ", renamed" : ", loaded"));
            // Each run starts from a freshly placed file and a rescan, so no run depends on what
            // the previous run left behind.
            file.deleteFile();
            ASSERT_TRUE (file.getParentDirectory().createDirectory() && c.place (file));
            fileView->onFolderRescanned (*fileView);
            ASSERT_TRUE (panel().state.slotHasData[1]);
            const auto captionBefore = panel().slotButtons[1]->getButtonText();
            juce::MemoryBlock bytesBefore;
            file.loadFileAsData (bytesBefore);
            boxes.clear();
            console.clearReceived();

            if (rename)
            {
                MessageBoxes::setTextPresenter ([] (const MessageBoxes::Box&, MessageBoxes::TextAnswer answer) { answer (1, "Bridge"); });
                panel().slotButtons[1]->onDoubleClick (panel().slotButtons[1].get());
                MessageBoxes::setTextPresenter ({});
            }
            else
            {
                panel().slotButtons[1]->onClick();
            }

            // The change happens after the click but before the command is carried out, so the
            // panel's view of the file is out of date when the command runs.
            ASSERT_TRUE (c.change (file));
            dispatch();

            EXPECT_EQ (boxes.size(), 1u);
            const auto box = boxes.empty() ? MessageBoxes::Box() : boxes.front();
            EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);

            if (rename)
            {
                EXPECT_EQ (box.title, "Slot Not Renamed");
                EXPECT_EQ (box.message, "The slot was not renamed: " + path + c.reason + ".");
            }
            else
            {
                EXPECT_EQ (box.title, "Scene Not Loaded");
                EXPECT_EQ (box.message, "The scene was not loaded: " + path + c.reason + ". Nothing was sent to the console.");
            }

            // The slot shows what its file holds, at once: not the name that was not kept.
            EXPECT_EQ (panel().state.slotHasData[1], c.filledAfter);
            // Even the oversized file, which holds "Verse", leaves the name empty, since the
            // program does not read that file.
            EXPECT_EQ (panel().state.slotNames[1], "");
            // A slot left empty shows its one-based number, so slot index 1 reads "2".
            EXPECT_EQ (panel().slotButtons[1]->getButtonText(), c.filledAfter ? captionBefore : juce::String ("2"));

            if (c.filledAfter)
            {
                juce::MemoryBlock bytesAfter;
                file.loadFileAsData (bytesAfter);
                EXPECT_EQ (bytesAfter, bytesBefore) << "the file stays as it was";
                EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1)
                    << "nothing is left beside the file";
            }

            // Everything the program sends for the operator leaves in order: once this write has reached the console,
            // a scene or its notice sent before it would have too.
            main->getCore().sendDirect (33, 77);
            ASSERT_TRUE (console.waitForReceived ([] (auto& r) { return registerWriteCount (r, 33) > 0; }, patientWaitMs));
            EXPECT_EQ (snapshotCount (console.getReceived()), 0);
            EXPECT_EQ (registerWriteCount (console.getReceived(), 48), 0) << "no scene-applied notice";
        }
    }

    // The slot file is removed once all cases have run.
    file.deleteFile();
}
