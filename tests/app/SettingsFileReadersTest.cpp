/*
 * Tests the readers and savers of the two settings files against what may stand in place of a
 * file: a FIFO, a link to /dev/zero, digit runs that some readers reject, a disk too small for the
 * save, and links into another folder. readSettingsAsAtStartUp repeats the program's start-up
 * reads in order, and the savers then run on the same files. Each case builds its own
 * ScopedSharedRoot, so files set aside by one case never reach the next. Throughout, content that
 * cannot be read is moved aside intact rather than lost, a save that fails leaves every file byte
 * for byte, and a link stays a link.
 */
#include <gtest/gtest.h>
#include "FreshTestProcess.h"
#include "ScopedFileSizeLimit.h"
#include "ScopedSharedRoot.h"
#include "SymbolicLinks.h"
#include "app/FindChild.h"
#include "app/MainComponent.h"
#include "app/ZOLBrisvane.h"
#include "core/AtomicFileWriter.h"
#include "core/ConfigFile.h"
#include "core/OutsideFileReader.h"
#include "core/SharedDataRoot.h"
#include "mixview/BankOrderFile.h"

#include <sys/stat.h>
#include <unistd.h>

/*
    The two settings files, "Brisvane_V3/config.json" and the mix view's "Brisvane9K/config.json", as the
    program's start-up and its savers read them: the window size, the main settings and the bank order.
*/

namespace
{
    // A fixed display area is passed to chooseInitialSize, so what it reads does not depend on the
    // screens of the machine running the test.
    const juce::Rectangle<int> display (0, 0, 2560, 1440);

    // lstat rather than stat examines the entry itself. A FIFO found at the set-aside path shows
    // that it was moved there, not opened and copied.
    bool isFifo (const juce::File& f)
    {
        struct stat info {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
    }

    // stat would follow the link to /dev/zero. lstat reports the link itself, so a set-aside link
    // shows that the link was moved and its target was not read.
    bool isLink (const juce::File& f)
    {
        struct stat info {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
    }

    /** Every read the program makes of its settings files while it starts, in the order it makes them. */
    void readSettingsAsAtStartUp (const juce::File& mainFile, const juce::File& mixFile)
    {
        // The window size is read first, from both files. Then the main file is created from the
        // default text if it is missing and is read, and the bank order is read last. A read that
        // blocked on a FIFO, or read /dev/zero without end, would stop here.
        ZOLBrisvane::MainWindow::chooseInitialSize (mainFile, mixFile, display);

        const ConfigFile config (mainFile);
        config.createIfMissing (ConfigFile::makeDefaultText ("/defaults/projects"));
        config.read();

        BankOrderFile (mixFile).readStoredOrder();
    }

    // Non-regular files give an empty text, so a before-and-after comparison never opens a FIFO or
    // a device.
    juce::String textOf (const juce::File& f)
    {
        return OutsideFileReader::isRegularFile (f) ? f.loadFileAsString() : juce::String();
    }
}

TEST (SettingsFileReaders, AFifoOrADeviceInPlaceOfEitherFileNeitherHoldsUpStartUpNorIsReadWithoutEnd)
{
    // The cases run in a fresh process given 60, so a start-up read that never returns fails this
    // test instead of holding up the rest of the run.
    BRISVANE_RUN_IN_FRESH_PROCESS (60)

    enum class Kind { fifo, linkToZero };
    // mainFile chooses where the odd entry stands: true puts it at the main settings path, false
    // at the mix view's.
    struct Case { const char* label; bool mainFile; Kind kind; };
    const Case cases[] = {
        { "main settings file is a FIFO",             true,  Kind::fifo },
        { "main settings file links to /dev/zero",    true,  Kind::linkToZero },
        { "mix view settings file is a FIFO",         false, Kind::fifo },
        { "mix view settings file links to /dev/zero", false, Kind::linkToZero },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ScopedSharedRoot root;
        const auto mainFile = root.configFile();
        const auto mixFile = root.folder.getChildFile ("Brisvane9K/config.json");
        const auto odd = c.mainFile ? mainFile : mixFile;
        // mkfifo and symlink do not create folders, so the parent must exist first.
        ASSERT_TRUE (odd.getParentDirectory().createDirectory());

        if (c.kind == Kind::fifo)
            ASSERT_EQ (::mkfifo (odd.getFullPathName().toRawUTF8(), 0600), 0);
        else
            ASSERT_EQ (::symlink ("/dev/zero", odd.getFullPathName().toRawUTF8()), 0);

        readSettingsAsAtStartUp (mainFile, mixFile);

        if (c.mainFile)
        {
            // What stood there is kept beside the file, and the defaults apply, the projects folder among them.
            const auto setAside = ConfigFile (mainFile).getSetAsideFile();
            // The set-aside entry keeps its kind, a FIFO as a FIFO and a link as a link, which
            // shows that it was renamed and not read.
            EXPECT_TRUE (c.kind == Kind::fifo ? isFifo (setAside) : isLink (setAside));
            // "/defaults/projects" comes from the default text given to createIfMissing during
            // start-up, so this shows that the defaults replaced the odd file.
            EXPECT_EQ (ConfigFile (mainFile).read().projectsFolderPath, "/defaults/projects");
        }
        else
        {
            // A save of the bank order replaces the odd file by a settings file and keeps the odd one aside.
            const BankOrderFile orders (mixFile);
            orders.save ({ 1, 0 });
            EXPECT_TRUE (c.kind == Kind::fifo ? isFifo (orders.getSetAsideFile()) : isLink (orders.getSetAsideFile()));
            // value_or turns a failed read into an empty var, so a failure shows as a mismatch and
            // does not stop the test.
            EXPECT_EQ (orders.readStoredOrder().value_or (juce::var()), juce::var (juce::Array<juce::var> { 1, 0 }));
        }
    }
}

TEST (SettingsFileReaders, BothReadersTakeTheSameDocumentsSoABankOrderSaveKeepsEveryOtherSetting)
{
    // The digit runs a hand-edited or other program's settings file may hold: every reader takes a file or
    // none does, so the window size and the bank order are read from the same file or both are not.
    struct Case { const char* label; juce::String extra; bool readable; };
    // As the table states, the 13- and 18-digit integers and the long fraction must be readable
    // and the 19-digit run must not. What counts is that every reader agrees on each case.
    const Case cases[] = {
        { "13-digit time stamp",        "1765584000000",         true },
        { "18 digits",                  "123456789012345678",    true },
        { "a long fraction",            "0.1234567890123456789012345", true },
        { "19 digits",                  "1234567890123456789",   false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ScopedSharedRoot root;
        const auto mixFile = root.folder.getChildFile ("Brisvane9K/config.json");
        // The digit run is the value of "lastSeen", a key none of these readers uses, so a
        // readable case also shows that an unknown key survives the save.
        const auto original = "{\"windowWidth\": 1200, \"windowHeight\": 920, \"bankOrder\": [1, 0], \"lastSeen\": " + c.extra + "}";
        ASSERT_TRUE (ConfigFile::writeTextSafely (mixFile, original));

        const BankOrderFile orders (mixFile);
        // The size reader, the order reader and loadObject must each give a value, or each give
        // none, on the same document.
        const auto size = ZOLBrisvane::MainWindow::readStoredSize (mixFile);
        EXPECT_EQ (size.has_value(), c.readable);
        EXPECT_EQ (orders.readStoredOrder().has_value(), c.readable);
        EXPECT_EQ (ConfigFile::loadObject (mixFile).has_value(), c.readable);

        // The save succeeds in both kinds of case: an unreadable original is moved aside and a new
        // document is written in its place.
        ASSERT_TRUE (orders.save ({ 0, 1 }));

        if (c.readable)
        {
            EXPECT_FALSE (orders.getSetAsideFile().exists()) << "a readable file is never moved aside";
            EXPECT_EQ (ZOLBrisvane::MainWindow::readStoredSize (mixFile).value_or (juce::Point<int>()), juce::Point<int> (1200, 920));
            EXPECT_EQ (orders.readStoredOrder().value_or (juce::var()), juce::var (juce::Array<juce::var> { 0, 1 }));
            // "lastSeen" still present shows that the save updated the loaded document and did not
            // write a new one holding only the order.
            EXPECT_TRUE (ConfigFile::loadObject (mixFile)->hasProperty ("lastSeen"));
        }
        else
        {
            // The set-aside copy holds the original text exactly, the 19 digits included.
            EXPECT_EQ (orders.getSetAsideFile().loadFileAsString(), original);
        }
    }
}

TEST (SettingsFileReaders, AFullDiskLeavesBothFilesByteForByteAndTheSaversSaySo)
{
    ScopedSharedRoot root;
    const auto mainFile = root.configFile();
    const auto mixFile = root.folder.getChildFile ("Brisvane9K/config.json");
    // 40000 padding bytes make each file larger than both limits tried below, 4096 and 32768, so
    // neither save can finish.
    const juce::String padding = juce::String::repeatedString ("n", 40000);
    ASSERT_TRUE (ConfigFile::writeTextSafely (mainFile, "{\"systemType\": 7, \"notes\": \"" + padding + "\"}"));
    ASSERT_TRUE (ConfigFile::writeTextSafely (mixFile, "{\"windowWidth\": 1200, \"notes\": \"" + padding + "\"}"));
    const auto mainBefore = textOf (mainFile), mixBefore = textOf (mixFile);

    ConfigFile::State state;
    state.systemType = 9;
    state.systemSize = 48;

    for (rlim_t room : { (rlim_t) 4096, (rlim_t) 32768 })
    {
        SCOPED_TRACE ((int) room);
        bool savedMain = true, savedOrder = true;
        {
            // The size limit lasts only for this block, so the comparisons below run without it.
            ScopedFileSizeLimit full (room);
            savedMain = ConfigFile (mainFile).save (state);
            savedOrder = BankOrderFile (mixFile).save ({ 1, 0 });
        }

        EXPECT_FALSE (savedMain);
        EXPECT_FALSE (savedOrder);
        EXPECT_TRUE (textOf (mainFile) == mainBefore) << "the main settings file changed";
        EXPECT_TRUE (textOf (mixFile) == mixBefore) << "the mix view settings file changed";
        // Exactly one entry in each folder means that no temporary or set-aside file was left by
        // the failed save.
        EXPECT_EQ (mainFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
        EXPECT_EQ (mixFile.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    }

    // Once the limit is lifted the same state saves, and systemSize reads back as 48.
    EXPECT_TRUE (ConfigFile (mainFile).save (state));
    EXPECT_EQ (ConfigFile (mainFile).read().systemSize.value_or (-1), 48);
}

TEST (SettingsFileReaders, EitherFileLinkedToOneKeptInAnotherFolderStaysALinkThroughStartUpAndEverySave)
{
    enum class Kept { settings, unreadable, notYet, inAMissingFolder };
    struct Case { const char* label; bool mainFile; Kept kept; bool saved; };
    const Case cases[] = {
        { "main file, settings kept elsewhere",             true,  Kept::settings,         true  },
        { "main file, unreadable text kept elsewhere",      true,  Kept::unreadable,       true  },
        { "main file, nothing kept there yet",              true,  Kept::notYet,           true  },
        { "main file, kept in a folder that is gone",       true,  Kept::inAMissingFolder, false },
        { "mix view file, settings kept elsewhere",         false, Kept::settings,         true  },
        { "mix view file, unreadable text kept elsewhere",  false, Kept::unreadable,       true  },
        { "mix view file, nothing kept there yet",          false, Kept::notYet,           true  },
        { "mix view file, kept in a folder that is gone",   false, Kept::inAMissingFolder, false },
    };

    ConfigFile::State state;
    state.projectsFolderPath = "/saved/projects";
    state.systemType = 7;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ScopedSharedRoot root;
        const auto mainFile = root.configFile();
        const auto mixFile = root.folder.getChildFile ("Brisvane9K/config.json");
        const auto file = c.mainFile ? mainFile : mixFile;
        const auto synced = root.folder.getChildFile ("synced");
        // For inAMissingFolder the target lies in "synced/gone", which is never created, so the
        // link leads through a folder that does not exist.
        const auto kept = (c.kept == Kept::inAMissingFolder ? synced.getChildFile ("gone") : synced).getChildFile ("brisvane.json");
        ASSERT_TRUE (synced.createDirectory());
        ASSERT_TRUE (SymbolicLinks::make (file, kept.getFullPathName()));

        const juce::String before = c.kept == Kept::settings ? "{\"lastSeen\": 5, \"bankOrder\": [0, 1], \"systemType\": 9}"
                                                               : "not settings {";

        // In notYet the target is never written, so the link dangles until the first save.
        if (c.kept == Kept::settings || c.kept == Kept::unreadable)
            ASSERT_TRUE (AtomicFileWriter::writeText (kept, before));

        readSettingsAsAtStartUp (mainFile, mixFile);
        const auto saved = c.mainFile ? ConfigFile (mainFile).save (state) : BankOrderFile (mixFile).save ({ 1, 0 });

        EXPECT_EQ (saved, c.saved);
        // The link keeps the same target text, so the save wrote through the link and did not
        // replace the link with a regular file.
        EXPECT_EQ (SymbolicLinks::textOf (file), kept.getFullPathName()) << "the file is still the same link";

        if (! c.saved)
        {
            // A failed save creates neither the missing folder nor any file in "synced".
            EXPECT_EQ (SymbolicLinks::namesIn (synced), juce::StringArray()) << "nothing was made";
            continue;
        }

        if (c.mainFile)
        {
            const auto settings = ConfigFile (kept).read();
            EXPECT_EQ (settings.projectsFolderPath, "/saved/projects");
            EXPECT_EQ (settings.systemType.value_or (-1), 7);
        }
        else
        {
            EXPECT_EQ (BankOrderFile (kept).readStoredOrder().value_or (juce::var()), juce::var (juce::Array<juce::var> { 1, 0 }));
        }

        auto expected = juce::StringArray { "brisvane.json" };

        if (c.kept == Kept::settings)
            EXPECT_TRUE (ConfigFile::loadObject (kept)->hasProperty ("lastSeen")) << "every other setting is kept";

        if (c.kept == Kept::unreadable)
        {
            // What could not be read is kept beside the file it was in, not beside the link.
            const auto setAside = synced.getChildFile (file.getFileNameWithoutExtension() + ".unreadable.json");
            // The name comes from the settings file, not from the link target: "config.json" gives
            // "config.unreadable.json", placed in "synced" beside "brisvane.json".
            EXPECT_EQ (textOf (setAside), before);
            expected.add (setAside.getFileName());
            // Sorted case-sensitively, so the list compares in the order the check below expects.
            expected.sort (false);
        }

        EXPECT_EQ (SymbolicLinks::namesIn (synced), expected) << "no temporary file is left";
        // The folder holding the link has only the link, with nothing set aside or left temporary
        // beside it.
        EXPECT_EQ (SymbolicLinks::namesIn (file.getParentDirectory()), juce::StringArray { "config.json" });
    }
}

TEST (SettingsFileReaders, AnUnreadableMainFileIsKeptAsideAndTheProgramStartsWithTheDefaultProjectsFolder)
{
    // MainComponent needs a shared root, a plug-in pipe and the display setup of its own, which
    // this environment provides.
    ScopedProgramEnvironment root { "brisvane_settings" };
    ASSERT_TRUE (root.configFile().getParentDirectory().createDirectory());
    // Truncated JSON, which the reader cannot take, so the start-up must set it aside and fall
    // back to the defaults.
    ASSERT_TRUE (root.configFile().replaceWithText ("{ \"systemType\": 7, "));

    {
        MainComponent main;
        auto* page = findChild<FileViewComponent> (main);
        ASSERT_NE (page, nullptr);

        const auto defaultFolder = SharedDataRoot::getMainConfigFolder().getChildFile ("projects");
        EXPECT_EQ (page->projectsFolder, defaultFolder);
        EXPECT_TRUE (defaultFolder.isDirectory());
        // labels[3] is hidden because a projects folder, the default one, is in use.
        EXPECT_FALSE (page->labels[3]->isVisible()) << "\"No projects folder chosen\" is not shown";

        // A later save keeps the default folder in the file.
        main.saveConfig();
    }

    // The set-aside file holds the truncated text exactly as it was written.
    EXPECT_EQ (ConfigFile (root.configFile()).getSetAsideFile().loadFileAsString(), "{ \"systemType\": 7, ");
    // The save made while the component lived stored the full path of the default projects folder.
    EXPECT_EQ (ConfigFile (root.configFile()).read().projectsFolderPath,
               SharedDataRoot::getMainConfigFolder().getChildFile ("projects").getFullPathName());
}
