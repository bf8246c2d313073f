/*
 * Tests how leftover temporary files from interrupted saves are found and removed. `fileIn` plants
 * files with chosen modification times. The first test checks which names, ages and file kinds a
 * direct `removeFrom` sweep deletes. The second checks that every name `AtomicFileWriter` actually
 * produces passes `isTemporaryName`. The third runs a background sweep over all of a project's
 * folders and waits for it to finish before checking the results.
 */
#include <gtest/gtest.h>
#include "TempFolder.h"
#include "PumpUntil.h"

#include "core/AtomicFileWriter.h"
#include "core/WriterLeftovers.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
    // Two hours old: well past the age at which a leftover may be removed.
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (2);
    // Two minutes younger than `WriterLeftovers::minimumAgeMinutes`, so the sweep must still treat
    // it as a save in progress.
    const auto justNow = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (WriterLeftovers::minimumAgeMinutes - 2);

    // Creates the folder if needed, writes the file, then backdates it; the modification time must
    // be set after writing, because writing would reset it.
    juce::File fileIn (const juce::File& folder, const juce::String& name, juce::Time written)
    {
        const auto file = folder.getChildFile (name);
        folder.createDirectory();
        file.replaceWithText ("part of a save");
        file.setLastModificationTime (written);
        return file;
    }
}

TEST (WriterLeftovers, RemovesOnlyOldRegularFilesOfTheWritersTemporaryShape)
{
    TempFolder temp;
    const auto folder = temp.folder;

    struct Case { const char* name; juce::Time written; bool removed; };
    // Only the first two entries have the right shape and age; every other entry differs in
    // exactly one respect (age, case, digit count, a stray character, or a prefix) and must
    // survive.
    const Case files[] = {
        { ".brisvane-write-0123456789abcdef",  longAgo, true },
        { ".brisvane-write-1f",                longAgo, true },     // a random number with leading zeros
        { ".brisvane-write-fedcba9876543210",  justNow, false },    // a save may still be writing it
        { ".brisvane-write-notHex",            longAgo, false },
        { ".brisvane-write-0123456789ABCDEF",  longAgo, false },
        { ".brisvane-write-0123456789abcdef0", longAgo, false },    // seventeen digits
        { ".brisvane-write-",                  longAgo, false },
        { ".brisvane-write-12 ",               longAgo, false },
        { "x.brisvane-write-0123456789abcdef", longAgo, false },
        { "brisvane-write-0123456789abcdef",   longAgo, false },
        { "take 1.json",                       longAgo, false },
    };

    for (const auto& f : files)
        fileIn (folder, f.name, f.written);

    // Things of the right name that the writer never makes.
    folder.getChildFile (".brisvane-write-aaaa").createDirectory();
    folder.getChildFile (".brisvane-write-aaaa").setLastModificationTime (longAgo);
    const auto target = fileIn (folder, "kept.json", longAgo);
    const auto link = folder.getChildFile (".brisvane-write-bbbb");
    target.createSymbolicLink (link, true);
    // Sets the link's own times (access, then modification) with `AT_SYMLINK_NOFOLLOW`, since
    // `setLastModificationTime` would follow the link and backdate `kept.json` instead.
    const timespec linkTimes[2] = { { (time_t) (longAgo.toMilliseconds() / 1000), 0 }, { (time_t) (longAgo.toMilliseconds() / 1000), 0 } };
    ASSERT_EQ (::utimensat (AT_FDCWD, link.getFullPathName().toRawUTF8(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);

    // A folder below is not looked into.
    fileIn (folder.getChildFile ("sub"), ".brisvane-write-cccc", longAgo);

    // Exactly 2: the directory, the symbolic link and the file in `sub` all have removable names
    // and ages but must not be counted.
    EXPECT_EQ (WriterLeftovers::removeFrom (folder, juce::Time::getCurrentTime()), 2);

    for (const auto& f : files)
        EXPECT_EQ (folder.getChildFile (f.name).exists(), ! f.removed) << f.name;

    EXPECT_TRUE (folder.getChildFile (".brisvane-write-aaaa").isDirectory());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (target.existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("sub").getChildFile (".brisvane-write-cccc").existsAsFile());

    // A folder that does not exist, or a path that is a file rather than a folder, yields a count
    // of zero instead of failing.
    EXPECT_EQ (WriterLeftovers::removeFrom (folder.getChildFile ("missing"), juce::Time::getCurrentTime()), 0);
    EXPECT_EQ (WriterLeftovers::removeFrom (target, juce::Time::getCurrentTime()), 0);
}

TEST (WriterLeftovers, EveryTemporaryNameTheWriterGivesIsRecognised)
{
    TempFolder temp;
    const auto target = temp.folder.getChildFile ("image.bin");

    // Repeated because the writer's names are random, so a shape the check rejects may appear only
    // now and then.
    for (int i = 0; i < 50; ++i)
    {
        AtomicFileWriter::Stream stream (target);
        ASSERT_TRUE (stream.isOpen());
        // While the stream is open, only its temporary file exists; the target is not yet created.
        const auto files = temp.folder.findChildFiles (juce::File::findFiles, false, "*");
        ASSERT_EQ (files.size(), 1);
        EXPECT_TRUE (AtomicFileWriter::isTemporaryName (files[0].getFileName().toRawUTF8())) << files[0].getFileName();
    }
}

TEST (WriterLeftovers, ASweepLaterCoversEveryFolderOfAProject)
{
    TempFolder temp;
    const auto project = temp.folder.getChildFile ("Song");
    // The empty path stands for the project folder itself.
    const juce::StringArray written { "", "mix", "mix/A", "mix/H", "recall" };

    for (const auto& path : written)
    {
        const auto folder = path.isEmpty() ? project : project.getChildFile (path);
        fileIn (folder, ".brisvane-write-abcdef", longAgo);
        fileIn (folder, "snapshot.json", longAgo);
    }

    WriterLeftovers leftovers;
    leftovers.removeLater (WriterLeftovers::foldersOfProject (project));
    // `removeLater` sweeps away from the calling thread, so the results can be checked only once
    // `waitUntilDone` reports the sweep has finished.
    ASSERT_TRUE (leftovers.waitUntilDone (patientWaitMs));

    // One leftover was planted in each folder, so the total equals the number of folders.
    EXPECT_EQ (leftovers.getNumRemoved(), written.size());

    for (const auto& path : written)
    {
        const auto folder = path.isEmpty() ? project : project.getChildFile (path);
        EXPECT_FALSE (folder.getChildFile (".brisvane-write-abcdef").exists()) << path;
        EXPECT_TRUE (folder.getChildFile ("snapshot.json").existsAsFile()) << path;
    }
}
