/*
 * Tests ProjectListScanner, which lists the subfolders of a projects folder that hold a
 * project.json file. Each call of look reports whether the list changed, getWork counts the
 * listings and entry checks it cost, and the clock the scanner is built with decides which folders
 * count as recently written. The tests check which entries count and that an unchanged folder
 * costs only a few checks in turn. They also check that a change costs about what changed, and
 * that changes inside subfolders or within the clock's last seconds are found.
 */
#include <gtest/gtest.h>
#include "TempFolder.h"

#include "core/ProjectListScanner.h"

namespace
{
    /** A projects folder and a scanner whose clock the test sets. */
    struct ScannedFolder
    {
        // Makes a project folder of that name; File::create makes the missing folder before the
        // empty project.json.
        juce::File make (const juce::String& name) const
        {
            const auto project = temp.folder.getChildFile (name);
            project.getChildFile ("project.json").create();
            return project;
        }

        juce::StringArray names() const
        {
            juce::StringArray found;

            for (const auto& project : scanner.getProjects())
                found.add (project.getFileName());

            return found;
        }

        /** Looks until the scanner reports a change; the number of looks it took, or -1 after the limit. */
        int looksUntilChanged (int limit)
        {
            for (int looks = 1; looks <= limit; ++looks)
                if (scanner.look (temp.folder))
                    return looks;

            return -1;
        }

        TempFolder temp;
        juce::Time now = juce::Time::getCurrentTime();
        // The scanner calls this lambda for its time, so a test moves the clock by setting now
        // before a look.
        ProjectListScanner scanner { [this] { return now; } };
    };
}

TEST (ProjectListScanner, FindsFoldersHoldingAProjectFileInListingOrder)
{
    ScannedFolder projects;
    const auto make = [&] (const char* name) { return projects.temp.folder.getChildFile (name); };

    // Only folders holding project.json as a file count, whether it is empty, hidden or not JSON,
    // and a link to a project folder counts under the link's own name. A project.json that is a
    // folder, a folder without one, a plain file and a link to nothing are left out.
    projects.make ("A");
    make ("Empty file").getChildFile ("project.json").create();
    make ("Folder file").getChildFile ("project.json").createDirectory();
    make ("No file").createDirectory();
    make ("Plain").replaceWithText ("{}");
    projects.make (".hidden").getChildFile ("project.json").replaceWithText ("not json");
    make ("Elsewhere").getChildFile ("project.json").create();
    make ("Elsewhere").createSymbolicLink (make ("Link"), true);
    make ("gone").createSymbolicLink (make ("Dangling"), true);

    EXPECT_TRUE (projects.scanner.look (projects.temp.folder));

    // The order of the listing, as juce::File lists the folder's entries.
    juce::StringArray listed;

    for (const auto& entry : projects.temp.folder.findChildFiles (juce::File::findDirectories, false, "*"))
        if (entry.getChildFile ("project.json").existsAsFile())
            listed.add (entry.getFileName());

    EXPECT_EQ (projects.names(), listed);

    auto sorted = projects.names();
    // Sorting with false compares with case counted, which gives the fixed text below.
    sorted.sort (false);
    EXPECT_EQ (sorted.joinIntoString ("|"), ".hidden|A|Elsewhere|Empty file|Link");

    // Moving to a missing folder, or to no folder, counts as a change even when the list was
    // already empty, because the folder being looked at changed.
    EXPECT_TRUE (projects.scanner.look (make ("missing")));
    EXPECT_TRUE (projects.scanner.getProjects().isEmpty());
    EXPECT_TRUE (projects.scanner.look (juce::File())) << "another folder";
    EXPECT_TRUE (projects.scanner.getProjects().isEmpty());
}

TEST (ProjectListScanner, AnUnchangedFolderIsNotListedAgainAndAChangeCostsWhatChanged)
{
    constexpr int projectCount = 300;
    ScannedFolder projects;

    for (int i = 0; i < projectCount; ++i)
        projects.make ("Song " + juce::String (i));

    // Everything was written well before the clock's time.
    projects.now = juce::Time::getCurrentTime() + juce::RelativeTime::hours (1);
    ASSERT_TRUE (projects.scanner.look (projects.temp.folder));
    ASSERT_EQ (projects.scanner.getProjects().size(), projectCount);

    // From here getWork is read as differences, so the cost of the first listing is left out.
    const auto idleStart = projects.scanner.getWork();

    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE (projects.scanner.look (projects.temp.folder));

    const auto idle = projects.scanner.getWork();
    EXPECT_EQ (idle.listings, idleStart.listings) << "an unchanged folder is not listed";
    // Each idle look may check up to foldersCheckedInTurn subfolders, which bounds ten looks.
    EXPECT_LE (idle.entryStats - idleStart.entryStats, 10 * ProjectListScanner::foldersCheckedInTurn);

    struct Change { const char* name; std::function<void()> apply; int projectsAfter; int statsAtMost; };
    // statsAtMost counts the entries the change itself brings: 2 for a new or renamed folder and 0
    // for a removed one, each on top of one turn of checks. Each change must cost exactly one
    // listing.
    const Change changes[] = {
        { "a project added",   [&] { projects.make ("New"); },                                                      projectCount + 1, 2 },
        { "a project removed", [&] { projects.temp.folder.getChildFile ("Song 7").deleteRecursively(); },          projectCount,     0 },
        { "a project renamed", [&] { projects.temp.folder.getChildFile ("New").moveFileTo (projects.temp.folder.getChildFile ("Newer")); },
                                                                                                                     projectCount,     2 },
    };

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        change.apply();
        const auto before = projects.scanner.getWork();

        EXPECT_TRUE (projects.scanner.look (projects.temp.folder));
        EXPECT_EQ (projects.scanner.getProjects().size(), change.projectsAfter);

        const auto after = projects.scanner.getWork();
        EXPECT_EQ (after.listings - before.listings, 1);
        EXPECT_LE (after.entryStats - before.entryStats, change.statsAtMost + ProjectListScanner::foldersCheckedInTurn)
            << "only the new entry is looked into";
    }

    EXPECT_TRUE (projects.names().contains ("Newer"));
    EXPECT_FALSE (projects.names().contains ("New"));
    EXPECT_FALSE (projects.names().contains ("Song 7"));
}

TEST (ProjectListScanner, ChangesInsideTheSubFoldersAreNoticed)
{
    // What the projects folder's own times do not show: a project file that comes or goes later.
    struct Case
    {
        const char* name;
        int secondsAfterWriting;
        std::function<void (const juce::File&)> before, after;
        bool isProjectAfter;
        int looksAtMost;
    };

    const auto projectFile = [] (const juce::File& folder) { return folder.getChildFile ("project.json"); };
    // Rounds up over the 41 subfolders, the 40 songs plus Arriving: were foldersCheckedInTurn 8,
    // (40 + 8) / 8 gives 6 looks, enough to check all 41 in turn.
    const int inTurn = (40 + ProjectListScanner::foldersCheckedInTurn) / ProjectListScanner::foldersCheckedInTurn;

    // A folder written 10 seconds before the clock's time must be noticed on the first look, while
    // one written an hour before may wait its turn among the checks.
    const Case cases[] = {
        { "a folder copied in gets its project file", 10,
          [] (const juce::File& f) { f.createDirectory(); }, [&] (const juce::File& f) { projectFile (f).create(); }, true, 1 },
        { "an old folder gets a project file", 3600,
          [] (const juce::File& f) { f.createDirectory(); }, [&] (const juce::File& f) { projectFile (f).create(); }, true, inTurn },
        { "a project loses its project file", 3600,
          [&] (const juce::File& f) { projectFile (f).create(); }, [&] (const juce::File& f) { projectFile (f).deleteFile(); }, false, inTurn },
        { "a project file becomes a folder", 3600,
          [&] (const juce::File& f) { projectFile (f).create(); },
          [&] (const juce::File& f) { projectFile (f).deleteFile(); projectFile (f).createDirectory(); }, false, inTurn },
        { "a project is replaced by a folder of the same name", 3600,
          [&] (const juce::File& f) { projectFile (f).create(); },
          [] (const juce::File& f) { f.deleteRecursively(); f.createDirectory(); }, false, inTurn },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScannedFolder projects;

        for (int i = 0; i < 40; ++i)
            projects.make ("Song " + juce::String (i));

        const auto folder = projects.temp.folder.getChildFile ("Arriving");
        c.before (folder);
        projects.now = juce::Time::getCurrentTime() + juce::RelativeTime::seconds (c.secondsAfterWriting);
        // Two looks before the change; the assertion after them checks that Arriving is listed
        // exactly when it starts as a project.
        projects.scanner.look (projects.temp.folder);
        projects.scanner.look (projects.temp.folder);
        ASSERT_EQ (projects.names().contains ("Arriving"), ! c.isProjectAfter);

        c.after (folder);
        // Twenty looks is the ceiling; the -1 that looksUntilChanged gives past it fails the check
        // below.
        const auto looks = projects.looksUntilChanged (20);
        EXPECT_GE (looks, 1);
        EXPECT_LE (looks, c.looksAtMost);
        EXPECT_EQ (projects.names().contains ("Arriving"), c.isProjectAfter);
    }
}

TEST (ProjectListScanner, AFolderChangedWithinTheClocksLastSecondsIsListedAgain)
{
    // Where a file system keeps whole seconds, a second entry added in the same second as the listing leaves
    // the folder's stamp as it was; only listing again once that second has passed finds it.
    struct Case { const char* name; int secondsAfterWriting; int listingsOfThreeLooks; };
    const Case cases[] = {
        { "just written", 0, 3 },
        { "written long before", 3600, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScannedFolder projects;
        projects.make ("Song");
        // At 0 seconds the writing falls within the clock's last seconds, so each of the three
        // looks lists again; an hour later one listing serves all three.
        projects.now = juce::Time::getCurrentTime() + juce::RelativeTime::seconds (c.secondsAfterWriting);

        for (int i = 0; i < 3; ++i)
            projects.scanner.look (projects.temp.folder);

        EXPECT_EQ (projects.scanner.getWork().listings, c.listingsOfThreeLooks);
        EXPECT_EQ (projects.names().joinIntoString ("|"), "Song");
    }
}
