#include <gtest/gtest.h>
#include "ChildProcessCall.h"
#include "SpecialFiles.h"
#include "TempFolder.h"

#include "core/SnapshotFileIndex.h"

namespace
{
    const juce::Time base (2026, 0, 7, 12, 0, 0, 0, true);

    juce::File put (const juce::File& folder, const juce::String& name, const juce::String& text, int minutesAfterBase)
    {
        const auto file = folder.getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        file.setLastModificationTime (base + juce::RelativeTime::minutes (minutesAfterBase));
        return file;
    }

    juce::String namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;

        for (const auto& f : files)
            names.add (f.getFileName());

        return names.joinIntoString ("|");
    }

    /** A recall snapshot larger than what a look reads itself. */
    juce::String bigRecallText (const juce::String& title)
    {
        return "{\"filename\": \"" + title + ".json\", \"title\": \"" + title + "\", \"customer\": \""
             + juce::String::repeatedString ("c", 300 * 1024) + "\"}";
    }
}

TEST (SnapshotFileIndex, ClassifiesAndOrdersNewestFirst)
{
    TempFolder temp;
    const auto& f = temp.folder;
    put (f, "old.json",        R"({"filename":"old.json"})", 1);
    put (f, "new.json",        R"({"filename":"new.json"})", 30);
    put (f, "middle.JSON",     R"({"filename":"m.json"})", 10);
    put (f, "mix.json",        R"({"filename":"mix.json","titles":null})", 20);
    put (f, "mix2.json",       R"({"filename":"mix2.json","titles":["a"]})", 5);
    put (f, "noname.json",     R"({"title":"x"})", 40);
    put (f, "array.json",      R"([{"filename":"a"}])", 41);
    put (f, "broken.json",     R"({"filename":)", 42);
    put (f, "text.txt",        R"({"filename":"t.json"})", 43);
    put (f, "A/snapshot_1.json", R"({"filename":"deep.json"})", 44);
    put (f, "B/deep.json",     R"({"filename":"deep.json","titles":[]})", 45);

    SnapshotFileIndex index;
    EXPECT_EQ (namesOf (index.find (f, false)), "new.json|middle.JSON|old.json");
    EXPECT_EQ (namesOf (index.find (f, true)), "mix.json|mix2.json");
    EXPECT_TRUE (index.find (f.getChildFile ("missing"), false).isEmpty());
}

TEST (SnapshotFileIndex, RereadsOnlyFilesThatChanged)
{
    TempFolder temp;
    const auto a = put (temp.folder, "a.json", R"({"filename":"a.json","title":"A"})", 1);
    put (temp.folder, "b.json", R"({"filename":"b.json"})", 2);

    SnapshotFileIndex index;
    index.find (temp.folder, false);
    EXPECT_EQ (index.getNumReads(), 2);

    const auto version = index.getVersion();
    index.find (temp.folder, false);
    EXPECT_EQ (index.getNumReads(), 2);
    EXPECT_EQ (index.getVersion(), version);
    EXPECT_EQ (index.rowOf (a)->title, "A");
    EXPECT_EQ (index.getNumReads(), 2);

    put (temp.folder, "a.json", R"({"filename":"a.json","title":"Changed"})", 3);
    const auto found = index.find (temp.folder, false);
    EXPECT_EQ (index.getNumReads(), 3);
    EXPECT_EQ (namesOf (found), "a.json|b.json");
    EXPECT_NE (index.getVersion(), version);
    EXPECT_EQ (index.rowOf (a)->title, "Changed");

    // Same size and the same modification time as before: a new file took its place.
    put (temp.folder, "b.json", R"({"filename":"b.json","title":"B"})", 2);
    const auto b2 = temp.folder.getChildFile ("b2.json");
    b2.replaceWithText (R"({"filename":"b.json","title":"Q"})");
    b2.setLastModificationTime (base + juce::RelativeTime::minutes (2));
    index.find (temp.folder, false);
    const auto reads = index.getNumReads();
    ASSERT_TRUE (b2.moveFileTo (temp.folder.getChildFile ("b.json")));
    index.find (temp.folder, false);
    EXPECT_EQ (index.getNumReads(), reads + 1);
    EXPECT_EQ (index.rowOf (temp.folder.getChildFile ("b.json"))->title, "Q");

    a.deleteFile();
    EXPECT_EQ (namesOf (index.find (temp.folder, false)), "b.json");
    EXPECT_FALSE (index.rowOf (a).has_value());
}

TEST (SnapshotFileIndex, ThousandsOfUnchangedFilesAreReadOnceAndDeletedOnesForgotten)
{
    TempFolder temp;
    constexpr int count = 5000;

    for (int i = 0; i < count; ++i)
        put (temp.folder, "s" + juce::String (i) + ".json",
             "{\"filename\": \"s.json\", \"title\": \"T" + juce::String (i) + "\"}", i % 600);

    SnapshotFileIndex index;
    EXPECT_EQ (index.find (temp.folder, false).size(), count);
    EXPECT_EQ (index.getNumReads(), count);

    for (int look = 0; look < 3; ++look)
        EXPECT_EQ (index.find (temp.folder, false).size(), count);

    EXPECT_EQ (index.getNumReads(), count);
    EXPECT_EQ (index.getNumFilesHeld(), count);

    for (int i = 0; i < count; i += 2)
        temp.folder.getChildFile ("s" + juce::String (i) + ".json").deleteFile();

    EXPECT_EQ (index.find (temp.folder, false).size(), count / 2);
    EXPECT_EQ (index.getNumFilesHeld(), count / 2);
    EXPECT_EQ (index.getNumReads(), count);
    EXPECT_FALSE (index.rowOf (temp.folder.getChildFile ("s0.json")).has_value());
    EXPECT_EQ (index.rowOf (temp.folder.getChildFile ("s1.json"))->title, "T1");

    // A folder no longer looked at is forgotten once two others have been.
    TempFolder mix, recall;
    index.find (mix.folder, true);
    index.find (recall.folder, false);
    EXPECT_EQ (index.getNumFilesHeld(), 0);
}

TEST (SnapshotFileIndex, RowsKeepTheListTextsNotTheDocument)
{
    TempFolder temp;
    const auto longText = juce::String::repeatedString ("n", 100000);
    const auto recall = put (temp.folder, "r.json", "{\"filename\": \"r.json\", \"title\": \"Song\", \"artist\": \"Band\", "
                                                    "\"date\": \"7 Jan 2026\", \"comments\": \"" + longText + "\", "
                                                    "\"data\": [0.5, 1], \"customer\": \"C\"}", 1);
    const auto mix = put (temp.folder, "m.json", R"({"filename": "m.json", "titles": null, "notes": 12})", 2);
    const auto untitled = put (temp.folder, "u.json", R"({"filename": "u.json"})", 3);

    SnapshotFileIndex index;
    index.find (temp.folder, false);

    const auto row = index.rowOf (recall);
    ASSERT_TRUE (row.has_value());
    EXPECT_EQ (row->kind, RecallSnapshotFile::Kind::recall);
    EXPECT_EQ (row->title, "Song");
    EXPECT_EQ (row->artist, "Band");
    EXPECT_EQ (row->date, "7 Jan 2026");
    EXPECT_EQ (row->comments, longText.substring (0, SnapshotFileIndex::maxTextLength));

    EXPECT_EQ (index.rowOf (mix)->kind, RecallSnapshotFile::Kind::mix);
    EXPECT_EQ (index.rowOf (mix)->notes, "12");
    EXPECT_EQ (index.rowOf (untitled)->title, "Untitled");
}

TEST (SnapshotFileIndex, LargeFilesAreReadOnTheIndexThreadAndTheirRowsFollow)
{
    TempFolder temp;
    put (temp.folder, "small.json", R"({"filename": "small.json", "title": "Small"})", 1);
    const auto big = put (temp.folder, "big.json", bigRecallText ("Big"), 2);
    ASSERT_GT (big.getSize(), SnapshotFileIndex::defaultBytesReadInline);

    SnapshotFileIndex index;
    int notices = 0;
    index.onBackgroundReadsDone = [&] { ++notices; };

    // The look reads the small file itself and leaves the big one to the index's thread.
    EXPECT_EQ (namesOf (index.find (temp.folder, false)), "small.json");
    EXPECT_FALSE (index.rowOf (big).has_value());

    ASSERT_TRUE (index.waitForBackgroundReads (20000));
    EXPECT_EQ (index.getNumReads(), 2);
    EXPECT_EQ (namesOf (index.find (temp.folder, false)), "big.json|small.json");
    EXPECT_EQ (index.rowOf (big)->title, "Big");

    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (notices, 1);

    // A big file that changes keeps a row while it is read again: the old one until the thread has the new one,
    // which on a quick machine it may already have when the look returns.
    put (temp.folder, "big.json", bigRecallText ("Bigger"), 3);
    EXPECT_EQ (namesOf (index.find (temp.folder, false)), "big.json|small.json");
    ASSERT_TRUE (index.rowOf (big).has_value());
    const auto titleWhileRead = index.rowOf (big)->title;
    EXPECT_TRUE (titleWhileRead == "Big" || titleWhileRead == "Bigger") << titleWhileRead;
    ASSERT_TRUE (index.waitForBackgroundReads (20000));
    index.find (temp.folder, false);
    EXPECT_EQ (index.rowOf (big)->title, "Bigger");
    EXPECT_EQ (index.getNumReads(), 3);
}

TEST (SnapshotFileIndex, EverythingCanGoToTheIndexThread)
{
    TempFolder temp;

    for (int i = 0; i < 40; ++i)
        put (temp.folder, "f" + juce::String (i) + ".json", "{\"filename\": \"f.json\", \"title\": \"" + juce::String (i) + "\"}", i);

    SnapshotFileIndex index (0);
    EXPECT_TRUE (index.find (temp.folder, false).isEmpty());

    // The folder changes while the thread reads: the changed file is read again, the deleted one forgotten.
    put (temp.folder, "f0.json", R"({"filename": "f.json", "title": "again"})", 100);
    temp.folder.getChildFile ("f1.json").deleteFile();

    for (int look = 0; look < 3; ++look)
    {
        ASSERT_TRUE (index.waitForBackgroundReads (20000));
        index.find (temp.folder, false);
    }

    const auto found = index.find (temp.folder, false);
    ASSERT_EQ (found.size(), 39);
    EXPECT_EQ (found[0].getFileName(), "f0.json");
    EXPECT_EQ (index.rowOf (found[0])->title, "again");
    EXPECT_EQ (index.getNumFilesHeld(), 39);
}

TEST (SnapshotFileIndex, FifosAndDeviceLinksAreNeverOpened)
{
    TempFolder temp;
    put (temp.folder, "real.json", R"({"filename": "real.json"})", 1);
    ASSERT_TRUE (SpecialFiles::putEveryKind (temp.folder));
    ASSERT_TRUE (::symlink ("nowhere.json", temp.folder.getChildFile ("dangling.json").getFullPathName().toRawUTF8()) == 0);
    temp.folder.getChildFile ("folder.json").createDirectory();

    // On a copy of this process first, so a reader that opens them fails the test instead of hanging it.
    ASSERT_TRUE (returnsInChildWithin (10, [&]
    {
        SnapshotFileIndex index;
        return index.find (temp.folder, false).size() == 1;
    }));

    // Read here and on the index's thread.
    for (const juce::int64 inlineBytes : { SnapshotFileIndex::defaultBytesReadInline, (juce::int64) 0 })
    {
        SCOPED_TRACE (inlineBytes);
        SnapshotFileIndex index (inlineBytes);
        index.find (temp.folder, false);
        ASSERT_TRUE (index.waitForBackgroundReads (5000));
        EXPECT_EQ (namesOf (index.find (temp.folder, false)), "real.json");
        EXPECT_EQ (index.getNumReads(), 1);
        EXPECT_EQ (index.getNumFilesHeld(), 1);
    }
}

TEST (SnapshotFileIndex, InABigUnchangedFolderAFileRewrittenInPlaceShowsWithinAFewLooks)
{
    TempFolder temp;
    constexpr int count = 1200;

    for (int i = 0; i < count; ++i)
        put (temp.folder, "s" + juce::String (i) + ".json", "{\"filename\": \"s.json\", \"title\": \"T" + juce::String (i) + "\"}", i % 600);

    temp.folder.setLastModificationTime (base);
    SnapshotFileIndex index;
    index.find (temp.folder, false);

    // Written in place: the same file, so the folder does not change.
    const auto file = temp.folder.getChildFile ("s7.json");
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.setPosition (0);
        out.writeText ("{\"filename\": \"s.json\", \"title\": \"XX\"}", false, false, nullptr);
    }
    file.setLastModificationTime (base + juce::RelativeTime::days (1));

    // Its new time puts it first once a look has stamped it.
    int looks = 1;

    while (index.find (temp.folder, false)[0] != file && looks < 10)
        ++looks;

    EXPECT_LE (looks, (count + 499) / 500);
    EXPECT_EQ (index.rowOf (file)->title, "XX");
}
