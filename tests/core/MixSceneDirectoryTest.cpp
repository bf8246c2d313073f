/*
 * Tests the scanner that reads a project's mix-scene slot files into 64 slots, eight pages of
 * eight, reading a file again only when its size or time changed or when it was written too
 * recently to have settled, and reading only a bounded amount per scan. It also checks that
 * renaming a slot edits only the name inside an existing scene file, that FIFOs and devices at
 * slot paths are never opened, and that a NUL in a text survives both a scan and a rename.
 */
#include <gtest/gtest.h>
#include "FreshTestProcess.h"
#include "SpecialFiles.h"
#include "core/JsonNul.h"
#include "core/MixSceneDirectory.h"

namespace
{
    struct TempProject
    {
        TempProject()  { folder.createDirectory(); }
        // Deletes the uniquely named parent, taking the project and everything under it.
        ~TempProject() { folder.getParentDirectory().deleteRecursively(); }

        /** Writes a slot file and dates it a minute back, as a file written earlier would be. */
        juce::File write (int page, int slot, const juce::String& text, int minutesBack = 1)
        {
            const auto file = MixSceneFile::getSlotFile (folder, page, slot);
            file.getParentDirectory().createDirectory();
            file.replaceWithText (text);
            // Dating the file back makes it count as settled, so a later scan that finds it
            // unchanged skips it.
            file.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (minutesBack));
            return file;
        }

        // A fresh Uuid per object keeps two projects made in one test apart.
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("scene_directory_test_" + juce::Uuid().toString()).getChildFile ("Song");
    };
}

TEST (MixSceneDirectory, ReadsOnlyTheFilesThatChanged)
{
    TempProject project;

    // The slot index is page times eight plus slot, so page 1, slot 2 is slot 10.
    for (int i = 0; i < 64; ++i)
        project.write (i / 8, i % 8, "{\"slotName\": \"S" + juce::String (i) + "\"}");

    MixSceneDirectory directory;
    const auto& slots = directory.scan (project.folder);
    EXPECT_EQ (directory.getFilesReadByLastScan(), 64);
    EXPECT_EQ (slots[63].name, "S63");

    directory.scan (project.folder);
    EXPECT_EQ (directory.getFilesReadByLastScan(), 0);
    EXPECT_EQ (directory.getSlots()[10].name, "S10");

    // Same size, another time: read again.
    project.write (1, 2, "{\"slotName\": \"X10\"}", 2);
    directory.scan (project.folder);
    EXPECT_EQ (directory.getFilesReadByLastScan(), 1);
    EXPECT_EQ (directory.getSlots()[10].name, "X10");

    // Written just now: read at every scan until it has settled, so a second change within the same
    // moment is not missed.
    const auto fresh = MixSceneFile::getSlotFile (project.folder, 0, 0);
    fresh.replaceWithText ("{\"slotName\": \"N0\"}");
    directory.scan (project.folder);
    fresh.replaceWithText ("{\"slotName\": \"M0\"}");
    directory.scan (project.folder);
    EXPECT_EQ (directory.getSlots()[0].name, "M0");

    fresh.deleteFile();
    directory.scan (project.folder);
    // A deleted file leaves its slot unfilled with an empty name.
    EXPECT_FALSE (directory.getSlots()[0].filled);
    EXPECT_EQ (directory.getSlots()[0].name, "");

    // Another project starts afresh.
    TempProject other;
    other.write (7, 7, "{\"slotName\": \"Last\"}");
    // Another project replaces the table: slot 10 from the first project is gone, and only the one
    // file is read.
    directory.scan (other.folder);
    EXPECT_EQ (directory.getFilesReadByLastScan(), 1);
    EXPECT_FALSE (directory.getSlots()[10].filled);
    EXPECT_EQ (directory.getSlots()[63].name, "Last");

    // An empty folder clears every slot.
    directory.scan (juce::File());
    EXPECT_FALSE (directory.getSlots()[63].filled);
}

TEST (MixSceneDirectory, WritesTheNameOnlyIntoAnExistingSceneObject)
{
    TempProject project;
    const auto file = project.write (0, 1, "{\"id\": 1, \"slotName\": \"Old\", \"data\": []}");

    EXPECT_TRUE (MixSceneDirectory::writeSlotName (project.folder, 0, 1, "New \"one\""));
    // Only the name's value changes, with its quotes escaped; the rest of the text stays byte for
    // byte.
    EXPECT_EQ (file.loadFileAsString(), "{\"id\": 1, \"slotName\": \"New \\\"one\\\"\", \"data\": []}");

    // A missing file makes the rename fail without creating one.
    EXPECT_FALSE (MixSceneDirectory::writeSlotName (project.folder, 0, 2, "No file"));
    EXPECT_FALSE (MixSceneFile::getSlotFile (project.folder, 0, 2).exists());
    // Pages run 0 to 7, so page 8 is refused.
    EXPECT_FALSE (MixSceneDirectory::writeSlotName (project.folder, 8, 1, "No page"));
    EXPECT_FALSE (MixSceneDirectory::writeSlotName (juce::File(), 0, 1, "No project"));

    const auto broken = project.write (0, 3, "{\"slotName\": ");
    // A file that does not parse is refused and left exactly as it was.
    EXPECT_FALSE (MixSceneDirectory::writeSlotName (project.folder, 0, 3, "X"));
    EXPECT_EQ (broken.loadFileAsString(), "{\"slotName\": ");
}

TEST (MixSceneDirectory, AFifoOrADeviceAtASlotIsNeverOpenedAndLeavesTheSlotEmpty)
{
    BRISVANE_RUN_IN_FRESH_PROCESS (60)

    TempProject project;
    project.write (0, 0, "{\"slotName\": \"Real\"}");
    int slot = 1;

    // Each special kind takes the next slot from 1 on, so slot ends one past the last kind.
    for (const auto* kind : SpecialFiles::kinds)
        ASSERT_TRUE (SpecialFiles::put (MixSceneFile::getSlotFile (project.folder, 0, slot++), kind)) << kind;

    MixSceneDirectory directory;
    const auto& slots = directory.scan (project.folder);
    // Only the real file is read; the special files add nothing to the count.
    EXPECT_EQ (directory.getFilesReadByLastScan(), 1);
    EXPECT_EQ (slots[0].name, "Real");

    for (int i = 1; i < slot; ++i)
        EXPECT_FALSE (slots[(size_t) i].filled) << SpecialFiles::kinds[i - 1];

    // readObject refuses them as well, not only the scan.
    for (int i = 1; i < slot; ++i)
        EXPECT_FALSE (MixSceneFile::readObject (MixSceneFile::getSlotFile (project.folder, 0, i)).has_value());
}

TEST (MixSceneDirectory, OneScanReadsABoundedAmountAndTheRestFollowsInLaterScans)
{
    TempProject project;
    // Each of the four files carries 200 KB of padding, and the scan reads at most one of them per
    // scan, so all four take four scans.
    const auto padding = juce::String::repeatedString (" ", 200 * 1024);

    for (int i = 0; i < 4; ++i)
        project.write (0, i, "{\"slotName\": \"Big" + juce::String (i) + "\"}" + padding);

    MixSceneDirectory directory;
    int scans = 0, read = 0;

    while (read < 4 && scans < 10)
    {
        const auto& slots = directory.scan (project.folder);
        ++scans;
        read += directory.getFilesReadByLastScan();
        EXPECT_LE (directory.getFilesReadByLastScan(), 1);

        // Every slot shows filled from the first scan on; a name shows once its file has been read.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE (slots[(size_t) i].filled);
    }

    EXPECT_EQ (scans, 4);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (directory.getSlots()[(size_t) i].name, "Big" + juce::String (i));
}

TEST (MixSceneDirectory, ASceneWhoseTextsHoldANulIsReadAndKeepsItWhenRenamed)
{
    TempProject project;
    const auto file = project.write (0, 4, R"({"id": 4, "project": "So\u0000ng", "slotName": "Verse\u0000", "data": []})");

    MixSceneDirectory directory;
    const auto& slots = directory.scan (project.folder);
    EXPECT_TRUE (slots[4].filled);
    // The NUL in the name comes back as JsonNul::standIn.
    EXPECT_EQ (slots[4].name, "Verse" + juce::String::charToString (JsonNul::standIn));

    EXPECT_TRUE (MixSceneDirectory::writeSlotName (project.folder, 0, 4, "Chorus"));
    // The renamed file keeps the NUL in the untouched project text as its escape.
    EXPECT_EQ (file.loadFileAsString(), R"({"id": 4, "project": "So\u0000ng", "slotName": "Chorus", "data": []})");
}
