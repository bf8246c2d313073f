#include <gtest/gtest.h>
#include "FreshTestProcess.h"
#include "ScopedFileSizeLimit.h"
#include "TempFolder.h"
#include "core/AtomicFileWriter.h"
#include "core/OutsideFileReader.h"

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::Array<juce::File> filesIn (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, false, "*");
    }
}

TEST (AtomicFileWriterTest, WritesExactlyOneFileInsideTheFolderForEveryNameTheProgramAccepts)
{
    TempFolder temp;
    const juce::String names[] = { "plain.json", "~x.json", "~", " sp .json", ".dot",
                                   juce::String::repeatedString ("n", 240) + ".json",
                                   juce::String::repeatedString ("m", 255) };

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        auto target = juce::File (temp.folder.getFullPathName() + "/" + name);

        ASSERT_TRUE (AtomicFileWriter::writeText (target, "content of " + name));
        EXPECT_EQ (target.getParentDirectory(), temp.folder);
        EXPECT_EQ (target.loadFileAsString(), "content of " + name);
        EXPECT_EQ (filesIn (temp.folder).size(), 1);
        target.deleteFile();
    }
}

TEST (AtomicFileWriterTest, AShortWriteLeavesTheOldFileByteForByteAndReportsFailure)
{
    TempFolder temp;
    const auto target = temp.folder.getChildFile ("keep.json");
    const juce::String old = juce::String::repeatedString ("old ", 1000);
    ASSERT_TRUE (AtomicFileWriter::writeText (target, old));

    const juce::String longer = juce::String::repeatedString ("new text ", 20000);

    for (rlim_t room : { (rlim_t) 0, (rlim_t) 4096, (rlim_t) 32768, (rlim_t) longer.length() - 1 })
    {
        SCOPED_TRACE ((int) room);
        {
            ScopedFileSizeLimit full (room);
            EXPECT_FALSE (AtomicFileWriter::writeText (target, longer));
        }
        EXPECT_EQ (target.loadFileAsString(), old);
        EXPECT_EQ (filesIn (temp.folder).size(), 1) << "the temporary file is removed";
    }

    EXPECT_TRUE (AtomicFileWriter::writeText (target, longer));
    EXPECT_EQ (target.loadFileAsString(), longer);
}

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
            std::optional<ScopedFileSizeLimit> full;

            if (c.room != RLIM_INFINITY)
                full.emplace (c.room);

            AtomicFileWriter::Stream stream (target);
            ASSERT_TRUE (stream.isOpen());

            for (int i = 0; i < 5; ++i)
                stream.write (piece.data(), piece.size());

            EXPECT_TRUE (target.loadFileAsString() == old) << "the target is untouched until the stream finishes";

            if (c.finish)
                finished = stream.finish();
        }

        EXPECT_EQ (finished, c.replaced);
        EXPECT_EQ (target.getSize(), c.replaced ? (juce::int64) (5 * piece.size()) : (juce::int64) old.length());
        EXPECT_EQ (filesIn (temp.folder).size(), 1) << "the temporary file is removed";
    }
}

TEST (AtomicFileWriterTest, RefusesAFolderAndAnEmptyTarget)
{
    TempFolder temp;
    EXPECT_FALSE (AtomicFileWriter::writeText (temp.folder, "x"));
    EXPECT_FALSE (AtomicFileWriter::writeText (juce::File(), "x"));
    EXPECT_TRUE (temp.folder.isDirectory());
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
    ASSERT_TRUE (AtomicFileWriter::write (empty, "", 0));
    const std::string bytes (100000, 'b');
    ASSERT_TRUE (AtomicFileWriter::write (big, bytes.data(), bytes.size()));

    ASSERT_TRUE (OutsideFileReader::read (empty, 0).has_value());
    EXPECT_EQ (OutsideFileReader::read (empty, 0)->getSize(), 0u);
    ASSERT_TRUE (OutsideFileReader::read (big, bytes.size()).has_value());
    EXPECT_EQ (OutsideFileReader::read (big, bytes.size())->getSize(), bytes.size());
    EXPECT_FALSE (OutsideFileReader::read (big, bytes.size() - 1).has_value());
}
