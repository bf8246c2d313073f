#include <gtest/gtest.h>
#include "ChildStartUp.h"
#include "FreshTestProcess.h"
#include "SpecialFiles.h"
#include "TempFolder.h"
#include "RealSizedSnapshots.h"

#include "core/SnapshotFileIndex.h"

#include <atomic>
#include <cstring>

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

    /** The index's clock, moved on by the test: a look after a change stands for one of the page's
        once-a-second rescans. The reader thread reads it too. */
    struct TestClock
    {
        std::atomic<juce::int64> now { juce::Time::currentTimeMillis() };

        std::function<juce::int64()> reading()     { return [this] { return now.load(); }; }
        void advance (juce::int64 ms)               { now += ms; }
    };

    /** Lets the message thread handle what is already queued for it: each pass handles every message
        waiting, so a notice posted before the reader fell idle is delivered within the first passes. */
    void deliverQueuedMessages()
    {
        for (int pass = 0; pass < 10; ++pass)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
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

    TestClock clock;
    SnapshotFileIndex index (SnapshotFileIndex::defaultBytesReadInline, clock.reading());
    index.find (temp.folder, false);
    EXPECT_EQ (index.getNumReads(), 2);

    const auto version = index.getVersion();
    index.find (temp.folder, false);
    EXPECT_EQ (index.getNumReads(), 2);
    EXPECT_EQ (index.getVersion(), version);
    EXPECT_EQ (index.rowOf (a)->title, "A");
    EXPECT_EQ (index.getNumReads(), 2);

    put (temp.folder, "a.json", R"({"filename":"a.json","title":"Changed"})", 3);
    clock.advance (1000);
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
    clock.advance (1000);
    index.find (temp.folder, false);
    const auto reads = index.getNumReads();
    ASSERT_TRUE (b2.moveFileTo (temp.folder.getChildFile ("b.json")));
    clock.advance (1000);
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

    TestClock clock;
    SnapshotFileIndex index (SnapshotFileIndex::defaultBytesReadInline, clock.reading());
    int notices = 0;
    index.onBackgroundReadsDone = [&] { ++notices; };

    // The look reads the small file itself and leaves the big one to the index's thread.
    EXPECT_EQ (namesOf (index.find (temp.folder, false)), "small.json");
    EXPECT_FALSE (index.rowOf (big).has_value());

    ASSERT_TRUE (index.waitForBackgroundReads (patientWaitMs));
    EXPECT_EQ (index.getNumReads(), 2);
    EXPECT_EQ (namesOf (index.find (temp.folder, false)), "big.json|small.json");
    EXPECT_EQ (index.rowOf (big)->title, "Big");

    // The reader posts its notice before it counts as idle, so the notice is queued by now: one for the
    // one file the thread read.
    deliverQueuedMessages();
    EXPECT_EQ (notices, 1);

    // A big file that changes keeps a row while it is read again: the old one until the thread has the new one,
    // which on a quick machine it may already have when the look returns.
    put (temp.folder, "big.json", bigRecallText ("Bigger"), 3);
    clock.advance (1000);
    EXPECT_EQ (namesOf (index.find (temp.folder, false)), "big.json|small.json");
    ASSERT_TRUE (index.rowOf (big).has_value());
    const auto titleWhileRead = index.rowOf (big)->title;
    EXPECT_TRUE (titleWhileRead == "Big" || titleWhileRead == "Bigger") << titleWhileRead;
    ASSERT_TRUE (index.waitForBackgroundReads (patientWaitMs));
    index.find (temp.folder, false);
    EXPECT_EQ (index.rowOf (big)->title, "Bigger");
    EXPECT_EQ (index.getNumReads(), 3);
}

TEST (SnapshotFileIndex, EverythingCanGoToTheIndexThread)
{
    TempFolder temp;

    for (int i = 0; i < 40; ++i)
        put (temp.folder, "f" + juce::String (i) + ".json", "{\"filename\": \"f.json\", \"title\": \"" + juce::String (i) + "\"}", i);

    TestClock clock;
    SnapshotFileIndex index (0, clock.reading());
    EXPECT_TRUE (index.find (temp.folder, false).isEmpty());

    // The folder changes while the thread reads: the changed file is read again, the deleted one forgotten.
    put (temp.folder, "f0.json", R"({"filename": "f.json", "title": "again"})", 100);
    temp.folder.getChildFile ("f1.json").deleteFile();

    for (int look = 0; look < 3; ++look)
    {
        ASSERT_TRUE (index.waitForBackgroundReads (patientWaitMs));
        clock.advance (1000);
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
    BRISVANE_RUN_IN_FRESH_PROCESS (60)

    TempFolder temp;
    ASSERT_TRUE (SpecialFiles::putEveryKind (temp.folder));
    ASSERT_TRUE (::symlink ("nowhere.json", temp.folder.getChildFile ("dangling.json").getFullPathName().toRawUTF8()) == 0);
    temp.folder.getChildFile ("folder.json").createDirectory();
    const juce::int64 inlineBudgets[] = { SnapshotFileIndex::defaultBytesReadInline, 0 };

    // With each budget, on the looking thread or on the index's reader.
    for (const auto inlineBytes : inlineBudgets)
    {
        SCOPED_TRACE (inlineBytes);
        SnapshotFileIndex index (inlineBytes);
        EXPECT_TRUE (index.find (temp.folder, false).isEmpty());
        ASSERT_TRUE (index.waitForBackgroundReads (patientWaitMs));
        EXPECT_EQ (index.getNumReads(), 0);
    }

    // Read here and on the index's thread.
    put (temp.folder, "real.json", R"({"filename": "real.json"})", 1);

    for (const auto inlineBytes : inlineBudgets)
    {
        SCOPED_TRACE (inlineBytes);
        SnapshotFileIndex index (inlineBytes);
        index.find (temp.folder, false);
        ASSERT_TRUE (index.waitForBackgroundReads (patientWaitMs));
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
    TestClock clock;
    SnapshotFileIndex index (SnapshotFileIndex::defaultBytesReadInline, clock.reading());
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

    while ((clock.advance (1000), index.find (temp.folder, false)[0] != file) && looks < 10)
        ++looks;

    EXPECT_LE (looks, (count + 499) / 500);
    EXPECT_EQ (index.rowOf (file)->title, "XX");
}

TEST (SnapshotFileIndex, AFileThatKeepsChangingIsReadAtMostOnceASecondAndShownOnceItHasSettled)
{
    struct Case
    {
        const char* name;
        /** Written whole each time (a sync tool), or growing until the last write closes it (a slow copy). */
        bool rewrittenWhole;
        juce::int64 inlineBytes;
    };

    const Case cases[] = {
        { "growing, read by the look",         false, SnapshotFileIndex::defaultBytesReadInline },
        { "growing, read by the thread",       false, 0 },
        { "rewritten whole, read by the look", true,  SnapshotFileIndex::defaultBytesReadInline },
        { "rewritten whole, read by the thread", true, 0 },
    };

    constexpr int changingLooks = 30;
    constexpr juce::int64 lookEveryMs = 100;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder temp;
        TestClock clock;
        SnapshotFileIndex index (c.inlineBytes, clock.reading());
        const auto file = temp.folder.getChildFile ("take.json");

        const auto whole = [] (int version)
        {
            return "{\"filename\": \"take.json\", \"title\": \"Take " + juce::String (version) + "\"}";
        };

        auto look = [&]
        {
            auto found = index.find (temp.folder, false);
            EXPECT_TRUE (index.waitForBackgroundReads (patientWaitMs));
            return found;
        };

        if (c.rewrittenWhole)
            file.replaceWithText (whole (0));
        else
            file.replaceWithText ("{\"filename\": \"take.json\", \"title\": \"Take " + juce::String (changingLooks) + "\", \"comments\": \"");

        look();
        const auto readsBefore = index.getNumReads();

        // It changes before every look, ten looks a second.
        for (int i = 1; i <= changingLooks; ++i)
        {
            if (c.rewrittenWhole)
            {
                file.replaceWithText (whole (i));
            }
            else
            {
                juce::FileOutputStream out (file);
                ASSERT_TRUE (out.openedOk());
                out.writeText ("more ", false, false, nullptr);
            }

            clock.advance (lookEveryMs);
            const auto found = look();

            // A file read while it grows is not whole yet: it is not listed.
            if (! c.rewrittenWhole)
                EXPECT_TRUE (found.isEmpty()) << i;
        }

        const auto changingMs = changingLooks * lookEveryMs;
        EXPECT_LE (index.getNumReads() - readsBefore, changingMs / SnapshotFileIndex::minReadIntervalMs + 1);

        // The last write leaves it whole; within a second of looks it is shown as it now is.
        if (! c.rewrittenWhole)
        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            out.writeText ("\"}", false, false, nullptr);
        }

        int looksUntilShown = 0;

        for (; looksUntilShown <= 12; ++looksUntilShown)
        {
            clock.advance (lookEveryMs);

            if (look().size() == 1 && index.rowOf (file)->title == "Take " + juce::String (changingLooks))
                break;
        }

        EXPECT_LE (looksUntilShown * lookEveryMs, SnapshotFileIndex::minReadIntervalMs + lookEveryMs);
    }
}

TEST (SnapshotFileIndex, FilesWithTheSameBytesAreFoundByTheFingerprintsTakenWhenTheyWereRead)
{
    TempFolder temp;
    const auto text = juce::String (R"({"filename": "a.json", "title": "A"})");
    const auto a = put (temp.folder, "a.json", text, 1);
    const auto copy = put (temp.folder, "copy.json", text, 2);
    put (temp.folder, "sameSize.json", text.replace ("A", "B"), 3);
    const auto big = put (temp.folder, "big.json", bigRecallText ("Big"), 4);
    const auto bigCopy = put (temp.folder, "bigCopy.json", bigRecallText ("Big"), 5);
    put (temp.folder, "otherBig.json", bigRecallText ("Bog"), 6);

    TestClock clock;
    SnapshotFileIndex index (SnapshotFileIndex::defaultBytesReadInline, clock.reading());
    index.find (temp.folder, false);
    ASSERT_TRUE (index.waitForBackgroundReads (patientWaitMs));
    index.find (temp.folder, false);
    const auto reads = index.getNumReads();

    const auto sorted = [] (juce::Array<juce::File> files)
    {
        files.sort();
        return files;
    };

    EXPECT_EQ (sorted (index.filesWithSameBytes (a)), sorted ({ a, copy }));
    EXPECT_EQ (sorted (index.filesWithSameBytes (bigCopy)), sorted ({ big, bigCopy }));
    EXPECT_TRUE (index.filesWithSameBytes (temp.folder.getChildFile ("missing.json")).isEmpty());
    EXPECT_EQ (index.getNumReads(), reads);

    // Once the copy has changed and been read again, it no longer counts.
    put (temp.folder, "copy.json", text.replace ("\"A\"", "\"C\""), 7);
    clock.advance (1000);
    index.find (temp.folder, false);
    EXPECT_EQ (index.filesWithSameBytes (a), juce::Array<juce::File> { a });
}

TEST (SnapshotFileIndex, EveryRealSizedSnapshotOfAProjectOpenedAfterAnotherIsListedOnceTheReaderIsDone)
{
    // The page looks at the open project's "mix" and "recall" folders; opening a second project makes the
    // index forget the first one's folders as it looks at the new ones.
    TempFolder temp;
    RealSizedSnapshots snapshots;
    const auto folderOf = [&] (const char* project, const char* kind) { return temp.folder.getChildFile (project).getChildFile (kind); };
    constexpr int count = 10;

    for (const auto* project : { "First", "Second" })
    {
        folderOf (project, "mix").createDirectory();
        folderOf (project, "recall").createDirectory();

        for (int i = 0; i < count; ++i)
        {
            const auto file = snapshots.write (folderOf (project, "recall"), "take" + juce::String (i));
            ASSERT_NE (file, juce::File());
            file.setLastModificationTime (base + juce::RelativeTime::minutes (i));
        }
    }

    const auto size = folderOf ("Second", "recall").getChildFile ("take0.json").getSize();
    EXPECT_GT (size, 95 * 1024);
    EXPECT_LT (size, 115 * 1024);
    ASSERT_GT (size * count, SnapshotFileIndex::defaultBytesReadInline);

    TestClock clock;
    SnapshotFileIndex index (SnapshotFileIndex::defaultBytesReadInline, clock.reading());

    // Opened, rescanned once (mix first, then recall), then the second project opened (recall first).
    auto look = [&] (const char* project, const char* kind) { return index.find (folderOf (project, kind), std::strcmp (kind, "mix") == 0); };
    look ("First", "recall");
    look ("First", "mix");
    ASSERT_TRUE (index.waitForBackgroundReads (patientWaitMs));
    clock.advance (1000);
    look ("First", "mix");
    EXPECT_EQ (look ("First", "recall").size(), count);

    const auto atOpen = look ("Second", "recall").size();
    look ("Second", "mix");
    EXPECT_LT (atOpen, count);

    ASSERT_TRUE (index.waitForBackgroundReads (patientWaitMs));
    EXPECT_EQ (look ("Second", "recall").size(), count);

    // The rescans that follow keep them, and read none of them again.
    const auto reads = index.getNumReads();

    for (int rescan = 0; rescan < 3; ++rescan)
    {
        clock.advance (1000);
        look ("Second", "mix");
        EXPECT_EQ (look ("Second", "recall").size(), count) << rescan;
        ASSERT_TRUE (index.waitForBackgroundReads (patientWaitMs));
    }

    EXPECT_EQ (index.getNumReads(), reads);
}

TEST (SnapshotFileIndex, ARowIsFiledUnderTheBytesTheReaderReadNotUnderWhatTheLookSaw)
{
    TempFolder temp;
    RealSizedSnapshots snapshots;
    const auto newest = put (temp.folder, "newest.json", snapshots.text ("Newest"), 3);
    put (temp.folder, "middle.json", snapshots.text ("Middle"), 2);
    const auto changed = put (temp.folder, "changed.json", snapshots.text ("Before"), 1);

    // The reader stops after its first read, the newest file, until the test lets it go on.
    TestClock clock;
    std::atomic<bool> readerMayGoOn { false };
    auto gatedClock = [&]
    {
        if (auto* thread = juce::Thread::getCurrentThread(); thread != nullptr && thread->getThreadName() == "SnapshotFileReader")
            while (! readerMayGoOn.load())
                juce::Thread::sleep (1);

        return clock.now.load();
    };

    SnapshotFileIndex index (0, gatedClock);
    EXPECT_TRUE (index.find (temp.folder, false).isEmpty());

    // Rewritten after the look asked for it and before the reader got to it.
    put (temp.folder, "changed.json", snapshots.text ("After"), 4);
    readerMayGoOn = true;
    ASSERT_TRUE (index.waitForBackgroundReads (patientWaitMs));
    EXPECT_EQ (index.getNumReads(), 3);

    // The row shows the bytes read, and a look that finds the file as it was read reads nothing again.
    clock.advance (1000);
    const auto found = index.find (temp.folder, false);
    EXPECT_EQ (namesOf (found), "changed.json|newest.json|middle.json");
    EXPECT_EQ (index.rowOf (changed)->title, "After");
    EXPECT_EQ (index.rowOf (newest)->title, "Newest");
    ASSERT_TRUE (index.waitForBackgroundReads (patientWaitMs));
    EXPECT_EQ (index.getNumReads(), 3);
}
