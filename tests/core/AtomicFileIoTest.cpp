/*
 * Exercises the atomic writer and the outside-file reader on real files in a temporary folder. A
 * write goes to a temporary file that replaces the target only when complete, so each test checks
 * that the target holds either its old or its new bytes and that no temporary file remains, using
 * a process file-size limit to force short writes. Link cases check which symbolic links a write
 * follows, keeps or replaces, and which links it refuses when the write must stay inside a folder.
 * Reader cases check that only regular files within a byte cap are read, without blocking on FIFOs
 * or devices.
 */
#include <gtest/gtest.h>
#include "FreshTestProcess.h"
#include "ScopedFileSizeLimit.h"
#include "SymbolicLinks.h"
#include "TempFolder.h"
#include "core/AtomicFileWriter.h"
#include "core/OutsideFileReader.h"

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Lists files only, not recursively; the hidden-file flag is not among the flags, so a
    // dot-named temporary file left behind is still counted.
    juce::Array<juce::File> filesIn (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, false, "*");
    }
}

// Each name is written, checked and deleted before the next, so the folder starts every iteration
// empty and the count of one means no temporary file stayed.
TEST (AtomicFileWriterTest, WritesExactlyOneFileInsideTheFolderForEveryNameTheProgramAccepts)
{
    TempFolder temp;
    // Covers a leading tilde, a bare tilde, spaces, a leading dot, a 245-character name and a
    // 255-character name; the last leaves no room for a longer name beside it on file systems with
    // the usual 255-byte limit, yet the write must still succeed.
    const juce::String names[] = { "plain.json", "~x.json", "~", " sp .json", ".dot",
                                   juce::String::repeatedString ("n", 240) + ".json",
                                   juce::String::repeatedString ("m", 255) };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        auto target = juce::File (temp.folder.getFullPathName() + "/" + name);

        ASSERT_TRUE (AtomicFileWriter::writeText (target, "content of " + name));
        // The target's parent is still the temporary folder, so the name was not taken as a path
        // leading elsewhere.
        EXPECT_EQ (target.getParentDirectory(), temp.folder);
        EXPECT_EQ (target.loadFileAsString(), "content of " + name);
        EXPECT_EQ (filesIn (temp.folder).size(), 1);
        target.deleteFile();
    }
}

// The old text is 4000 bytes and the new one 180000 bytes, so every limit tried cuts the new text
// short.
TEST (AtomicFileWriterTest, AShortWriteLeavesTheOldFileByteForByteAndReportsFailure)
{
    TempFolder temp;
    const auto target = temp.folder.getChildFile ("keep.json");
    const juce::String old = juce::String::repeatedString ("old ", 1000);
    ASSERT_TRUE (AtomicFileWriter::writeText (target, old));

    const juce::String longer = juce::String::repeatedString ("new text ", 20000);

    // The limits are nothing at all, two sizes partway through, and one byte short of the whole
    // text, so even a write missing only its last byte must fail.
    for (rlim_t room : { (rlim_t) 0, (rlim_t) 4096, (rlim_t) 32768, (rlim_t) longer.length() - 1 })
    {
        SCOPED_TRACE ((int) room);
        {
            // Limits how large a file the process may write for the length of this block; the
            // check on the old file below runs after the limit is lifted.
            ScopedFileSizeLimit full (room);
            EXPECT_FALSE (AtomicFileWriter::writeText (target, longer));
        }
        // The old file must come back byte for byte, not truncated or partly overwritten.
        EXPECT_EQ (target.loadFileAsString(), old);
        EXPECT_EQ (filesIn (temp.folder).size(), 1) << "the temporary file is removed";
    }

    // With no limit the same write succeeds, which shows the earlier failures came from the limit
    // alone.
    EXPECT_TRUE (AtomicFileWriter::writeText (target, longer));
    EXPECT_EQ (target.loadFileAsString(), longer);
}

// Five pieces of 10000 bytes make 50000 bytes; a limit of 25000 stops the stream in the third
// piece, and a limit of 0 stops it at the first byte.
TEST (AtomicFileWriterTest, AStreamReplacesTheTargetOnlyWhenFinishedWhole)
{
    TempFolder temp;
    const auto target = temp.folder.getChildFile ("image.bin");
    const juce::String old ("previous image");
    ASSERT_TRUE (AtomicFileWriter::writeText (target, old));

    const std::string piece (10000, 'p');

    struct Case { const char* label; rlim_t room; bool finish; bool replaced; };
    const Case cases[] = {
        { "abandoned part way",        RLIM_INFINITY, false, false },
        { "disk full part way",        25000,         true,  false },
        { "disk full before anything", 0,             true,  false },
        { "finished whole",            RLIM_INFINITY, true,  true  },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        bool finished = false;
        {
            // Declared before the stream so it is destroyed after it: the stream's destructor runs
            // while the limit still holds, and its temporary file must be gone afterwards.
            std::optional<ScopedFileSizeLimit> full;

            if (c.room != RLIM_INFINITY)
                full.emplace (c.room);

            AtomicFileWriter::Stream stream (target);
            ASSERT_TRUE (stream.isOpen());

            // Results of the writes are ignored here; a write lost to the limit is expected to
            // show up as finish returning false.
            for (int i = 0; i < 5; ++i)
                stream.write (piece.data(), piece.size());

            EXPECT_TRUE (target.loadFileAsString() == old) << "the target is untouched until the stream finishes";

            if (c.finish)
                finished = stream.finish();
        }

        EXPECT_EQ (finished, c.replaced);
        // The target is either the full 50000 bytes or the 14 bytes of the old text; nothing in
        // between is acceptable.
        EXPECT_EQ (target.getSize(), c.replaced ? (juce::int64) (5 * piece.size()) : (juce::int64) old.length());
        EXPECT_EQ (filesIn (temp.folder).size(), 1) << "the temporary file is removed";
    }
}

TEST (AtomicFileWriterTest, RefusesAFolderAndAnEmptyTarget)
{
    TempFolder temp;
    // A folder given as the target is refused and, as the next check shows, is not replaced by a
    // file.
    EXPECT_FALSE (AtomicFileWriter::writeText (temp.folder, "x"));
    EXPECT_FALSE (AtomicFileWriter::writeText (juce::File(), "x"));
    EXPECT_TRUE (temp.folder.isDirectory());
}

// Writing through links must change only the file at the end of the chain, leave every link's text
// as it was, and leave no temporary file in either folder.
TEST (AtomicFileWriterTest, ASettingsFileLinkedElsewhereStaysALinkWhileALinkWhereOthersWriteIsReplaced)
{
    // A settings folder whose file is linked to one kept elsewhere (a synced folder).
    TempFolder temp;
    const auto settings = temp.folder.getChildFile ("settings");
    const auto synced = temp.folder.getChildFile ("synced");
    const auto kept = synced.getChildFile ("kept.json");
    const auto fifo = synced.getChildFile ("fifo");
    ASSERT_TRUE (synced.getChildFile ("folder").createDirectory());
    // The FIFO is a target a link may name; it must be refused and must still be a FIFO after each
    // case.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        const char* label;
        juce::StringArray chain;  // link texts: the target's, then those of the links it names in "settings"
        juce::File lands;         // the file that gets the bytes; juce::File() when the write must fail
    };

    // In "a loop", config.json names "hop" and hop names "config.json" in the same folder, so
    // resolving never reaches a file; a dangling link lands only when the folder it names exists,
    // and a folder, a FIFO or a trailing slash at the end of the chain is refused.
    const Case cases[] = {
        { "absolute link",                     { kept.getFullPathName() },                    kept },
        { "relative chain of two",             { "hop", "../synced/kept.json" },              kept },
        { "dangling, its folder there",        { "../synced/new.json" },                      synced.getChildFile ("new.json") },
        { "dangling into a missing folder",    { "../missing/new.json" },                     {} },
        { "a loop",                            { "hop", "config.json" },                      {} },
        { "a folder",                          { "../synced/folder" },                        {} },
        { "a FIFO",                            { fifo.getFullPathName() },                    {} },
        { "ending in a slash",                 { "../synced/kept.json/" },                    {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Each case starts from a settings folder with no links, no new.json, and kept.json
        // holding "old" with mode 0600.
        settings.deleteRecursively();
        synced.getChildFile ("new.json").deleteFile();
        ASSERT_TRUE (AtomicFileWriter::writeText (kept, "old"));
        // The mode is set to 0600 so the check further down shows a write through the link keeps
        // the kept file's permissions.
        ASSERT_EQ (::chmod (kept.getFullPathName().toRawUTF8(), 0600), 0);

        const auto target = settings.getChildFile ("config.json");
        ASSERT_TRUE (SymbolicLinks::make (target, c.chain[0]));

        if (c.chain.size() > 1)
            ASSERT_TRUE (SymbolicLinks::make (settings.getChildFile ("hop"), c.chain[1]));

        const auto written = AtomicFileWriter::writeTextThroughLinks (target, "new").wasWritten();
        EXPECT_EQ (written, c.lands != juce::File());
        // The link still names what it named, so the write replaced the file at the end of the
        // chain and not the link.
        EXPECT_EQ (SymbolicLinks::textOf (target), c.chain[0]) << "the link stays as it was";
        EXPECT_EQ (kept.loadFileAsString(), c.lands == kept ? "new" : "old");
        struct stat fifoInfo {};
        // lstat is used so that a link put at the FIFO's path would fail the check rather than
        // pass through to the FIFO.
        EXPECT_TRUE (::lstat (fifo.getFullPathName().toRawUTF8(), &fifoInfo) == 0 && S_ISFIFO (fifoInfo.st_mode));

        if (c.lands != juce::File())
        {
            EXPECT_EQ (c.lands.loadFileAsString(), "new");
            // resolveLinks must name the same file the bytes landed in.
            EXPECT_EQ (AtomicFileWriter::resolveLinks (target), c.lands);
        }

        struct stat info {};
        ASSERT_EQ (::stat (kept.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_mode & 0777, 0600u) << "the file kept elsewhere keeps its permissions";

        // new.json appears only in the dangling case whose folder exists; any other extra name in
        // the listing is a leftover temporary file.
        const auto expectedInSynced = c.lands == synced.getChildFile ("new.json")
                                        ? juce::StringArray { "fifo", "folder", "kept.json", "new.json" }
                                        : juce::StringArray { "fifo", "folder", "kept.json" };
        EXPECT_EQ (SymbolicLinks::namesIn (synced), expectedInSynced) << "no temporary file is left";
        // The settings folder holds only the links this case made, so no temporary file was left
        // beside the link either.
        const auto expectedInSettings = c.chain.size() > 1 ? juce::StringArray { "config.json", "hop" }
                                                            : juce::StringArray { "config.json" };
        EXPECT_EQ (SymbolicLinks::namesIn (settings), expectedInSettings);
    }

    // Where the program writes into a folder that others may write too (a download into the shared temporary
    // folder), a link planted at the target is replaced, and the file it names keeps its bytes.
    const auto plant = [&] (const juce::File& target)
    {
        settings.deleteRecursively();
        return AtomicFileWriter::writeText (kept, "the user's own") && SymbolicLinks::make (target, kept.getFullPathName());
    };

    const auto image = settings.getChildFile ("image.bin");
    ASSERT_TRUE (plant (image));
    {
        // A plain stream does not follow the planted link: the link is replaced by a regular file
        // and the file it named keeps its bytes.
        AtomicFileWriter::Stream stream (image);
        ASSERT_TRUE (stream.write ("image", 5));
        ASSERT_TRUE (stream.finish());
    }
    // textOf gives an empty string here because image.bin is no longer a link.
    EXPECT_EQ (SymbolicLinks::textOf (image), juce::String()) << "the link was replaced";
    EXPECT_EQ (image.loadFileAsString(), "image");
    EXPECT_EQ (kept.loadFileAsString(), "the user's own");

    const auto moved = settings.getChildFile ("fw.bin");
    ASSERT_TRUE (plant (moved));
    // writeText also replaces a planted link; only writeTextThroughLinks follows one.
    ASSERT_TRUE (AtomicFileWriter::writeText (moved, "moved image"));
    EXPECT_EQ (SymbolicLinks::textOf (moved), juce::String()) << "the link was replaced";
    EXPECT_EQ (moved.loadFileAsString(), "moved image");
    EXPECT_EQ (kept.loadFileAsString(), "the user's own");
}

// writeTextInside follows links only while every step stays inside the project, and on refusal
// names the first link that leaves it and where it leads.
TEST (AtomicFileWriterTest, AWriteKeptInsideAFolderFollowsOnlyLinksThatStayInside)
{
    // A projects folder with the project "Song", and a file of the user's outside it.
    TempFolder temp;
    const auto root = juce::File (temp.folder.getFullPathName());
    const auto song = root.getChildFile ("projects/Song");
    const auto outside = root.getChildFile ("home/notes.json");
    const auto outsideFolder = outside.getParentDirectory();

    struct Link { const char* at; juce::String to; };
    struct Case
    {
        const char* label;
        std::vector<Link> links;   // relative to the project
        const char* target;        // relative to the project
        const char* lands;         // where the bytes go, relative to the project; nullptr when refused
        const char* namedLink;     // the link a refusal names, relative to the project
    };

    // In "a relative link climbing out", recall/Take.json names ../../../home/notes.json: from
    // Song/recall one step up is Song, two is projects, three is the root, so it reaches
    // home/notes.json outside the project. In "an inside folder link, then one outside", the
    // refusal names mix/A, the path as reached through the first link, not mixes/A.
    const Case cases[] = {
        { "a link to another file of the project", { { "mix/A/snapshot_1.json", "../../recall/Old.json" } },
          "mix/A/snapshot_1.json", "recall/Old.json", nullptr },
        { "a dangling link to a new file of the project", { { "recall/Take.json", "../recall/New.json" } },
          "recall/Take.json", "recall/New.json", nullptr },
        { "a folder linked within the project", { { "mix", "mixes" } },
          "mix/A/snapshot_1.json", "mixes/A/snapshot_1.json", nullptr },
        { "a link to a file outside", { { "recall/Take.json", outside.getFullPathName() } },
          "recall/Take.json", nullptr, "recall/Take.json" },
        { "a relative link climbing out", { { "recall/Take.json", "../../../home/notes.json" } },
          "recall/Take.json", nullptr, "recall/Take.json" },
        { "a chain leaving through a second link", { { "recall/Take.json", "Other.json" }, { "recall/Other.json", outside.getFullPathName() } },
          "recall/Take.json", nullptr, "recall/Take.json" },
        { "a dangling link to a new file outside", { { "recall/Take.json", outsideFolder.getChildFile ("new.json").getFullPathName() } },
          "recall/Take.json", nullptr, "recall/Take.json" },
        { "a dangling link into a missing folder outside", { { "recall/Take.json", outsideFolder.getFullPathName() + "/gone/new.json" } },
          "recall/Take.json", nullptr, "recall/Take.json" },
        { "a folder on the way linked outside", { { "mix", outsideFolder.getFullPathName() } },
          "mix/A/snapshot_1.json", nullptr, "mix" },
        { "an inside folder link, then one outside", { { "mix", "mixes" }, { "mixes/A", outsideFolder.getFullPathName() } },
          "mix/A/snapshot_1.json", nullptr, "mix/A" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The whole tree is rebuilt for every case, since some cases plant links where others
        // expect plain folders.
        root.deleteRecursively();
        ASSERT_TRUE (song.getChildFile ("recall").createDirectory());
        ASSERT_TRUE (song.getChildFile ("mixes").createDirectory());
        ASSERT_TRUE (AtomicFileWriter::writeText (song.getChildFile ("recall/Old.json"), "old take"));
        ASSERT_TRUE (AtomicFileWriter::writeText (outside, "the user's own"));

        for (const auto& link : c.links)
            ASSERT_TRUE (SymbolicLinks::make (song.getChildFile (link.at), link.to));

        const auto target = song.getChildFile (c.target);
        // The outcome carries a state, the link that leads out, and the path it leads to.
        const auto outcome = AtomicFileWriter::writeTextInside (song, target, "scene");

        if (c.lands != nullptr)
        {
            EXPECT_TRUE (outcome.wasWritten());
            EXPECT_EQ (song.getChildFile (c.lands).loadFileAsString(), "scene");
            // The first link of the case is still a link with the same text after the bytes went
            // through it.
            EXPECT_EQ (SymbolicLinks::textOf (song.getChildFile (c.links[0].at)), c.links[0].to) << "the link stays";
        }
        else
        {
            EXPECT_EQ (outcome.state, AtomicFileWriter::Outcome::State::linkLeadsOutside);
            EXPECT_EQ (outcome.link, song.getChildFile (c.namedLink));
            // Only that the reported destination lies under the outside folder is checked;
            // isAChildOf compares paths, so a destination that does not exist still passes.
            EXPECT_TRUE (juce::File (outcome.leadsTo).isAChildOf (outsideFolder)) << outcome.leadsTo;
            // A regular file with no link text at the target would mean the refused link had been
            // replaced by a file.
            EXPECT_FALSE (target.existsAsFile() && SymbolicLinks::textOf (target).isEmpty()) << "no file took the link's place";
        }

        EXPECT_EQ (outside.loadFileAsString(), "the user's own");
        // Nothing new appears beside notes.json, not even for dangling links that name new files
        // or a missing folder outside.
        EXPECT_EQ (SymbolicLinks::namesIn (outsideFolder), juce::StringArray { "notes.json" }) << "nothing made outside";
    }

    // The project itself may be a link in the projects folder (a project on another disk): its files go to
    // the folder it leads to, and a link there may not leave that folder either.
    root.deleteRecursively();
    // The project itself is a link to disk/Song; writes through it go to disk/Song, and that
    // folder becomes the one a link may not leave.
    const auto elsewhere = root.getChildFile ("disk/Song");
    ASSERT_TRUE (elsewhere.getChildFile ("recall").createDirectory());
    ASSERT_TRUE (AtomicFileWriter::writeText (outside, "the user's own"));
    const auto linkedProject = root.getChildFile ("projects/Song");
    ASSERT_TRUE (SymbolicLinks::make (linkedProject, elsewhere.getFullPathName()));

    EXPECT_TRUE (AtomicFileWriter::writeTextInside (linkedProject, linkedProject.getChildFile ("recall/Take.json"), "take").wasWritten());
    EXPECT_EQ (elsewhere.getChildFile ("recall/Take.json").loadFileAsString(), "take");

    ASSERT_TRUE (SymbolicLinks::make (elsewhere.getChildFile ("recall/Out.json"), outside.getFullPathName()));
    EXPECT_EQ (AtomicFileWriter::writeTextInside (linkedProject, linkedProject.getChildFile ("recall/Out.json"), "x").state,
               AtomicFileWriter::Outcome::State::linkLeadsOutside);
    EXPECT_EQ (outside.loadFileAsString(), "the user's own");
}

TEST (OutsideFileReaderTest, ReadsOnlyRegularFilesWithinTheCapWithoutBlocking)
{
    BRISVANE_RUN_IN_FRESH_PROCESS (60)

    TempFolder temp;
    const auto regular = temp.folder.getChildFile ("regular.json");
    ASSERT_TRUE (AtomicFileWriter::writeText (regular, "0123456789"));

    const auto fifo = temp.folder.getChildFile ("fifo.json");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const auto linkToRegular = temp.folder.getChildFile ("link.json");
    const auto linkToZero = temp.folder.getChildFile ("zero.json");
    const auto dangling = temp.folder.getChildFile ("dangling.json");
    ASSERT_EQ (::symlink (regular.getFullPathName().toRawUTF8(), linkToRegular.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/dev/zero", linkToZero.getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("/nonexistent/x", dangling.getFullPathName().toRawUTF8()), 0);

    // A cap of 10 on the 10-byte file reads and 9 refuses, so a file of exactly the cap is taken.
    // A link is followed only to a regular file: the link to /dev/zero, the devices, the FIFO, the
    // dangling link, the folder and the missing file all give no content rather than a truncated
    // read.
    struct Case { juce::File file; size_t cap; bool readable; };
    const Case cases[] = {
        { regular,                    10,   true  },
        { regular,                    9,    false },
        { linkToRegular,              10,   true  },
        { fifo,                       1000, false },
        { linkToZero,                 1000, false },
        { juce::File ("/dev/zero"),   1000, false },
        { juce::File ("/dev/urandom"), 1000, false },
        { dangling,                   1000, false },
        { temp.folder,                1000, false },
        { temp.folder.getChildFile ("missing.json"), 1000, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName().toStdString() + " cap " + std::to_string (c.cap));
        // isRegularFile follows links, so the link to the regular file counts as one and the link
        // to /dev/zero does not.
        EXPECT_EQ (OutsideFileReader::isRegularFile (c.file),
                   c.file == regular || c.file == linkToRegular);

        const auto content = OutsideFileReader::read (c.file, c.cap);
        ASSERT_EQ (content.has_value(), c.readable);

        if (c.readable)
            EXPECT_EQ (content->toString(), "0123456789");
    }
}

TEST (OutsideFileReaderTest, ReadsAnEmptyFileAndOneOfExactlyTheCap)
{
    TempFolder temp;
    const auto empty = temp.folder.getChildFile ("empty");
    const auto big = temp.folder.getChildFile ("big");
    // A zero-length write still creates an empty file for the reader to find.
    ASSERT_TRUE (AtomicFileWriter::write (empty, "", 0));
    const std::string bytes (100000, 'b');
    ASSERT_TRUE (AtomicFileWriter::write (big, bytes.data(), bytes.size()));

    // A cap of 0 accepts an empty file and returns an empty block rather than nothing.
    ASSERT_TRUE (OutsideFileReader::read (empty, 0).has_value());
    EXPECT_EQ (OutsideFileReader::read (empty, 0)->getSize(), 0u);
    // 100000 bytes read under a cap of 100000, but not under 99999.
    ASSERT_TRUE (OutsideFileReader::read (big, bytes.size()).has_value());
    EXPECT_EQ (OutsideFileReader::read (big, bytes.size())->getSize(), bytes.size());
    EXPECT_FALSE (OutsideFileReader::read (big, bytes.size() - 1).has_value());
}
