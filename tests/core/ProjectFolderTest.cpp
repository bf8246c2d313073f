/*
 * Tests ProjectFolder. cleanName turns a typed name into one folder name, and folderFor maps a
 * name to a child of the projects folder or to an empty juce::File. makeProjectFileText writes the
 * project file's exact bytes, and create either builds a project tree or leaves the disk as it
 * found it. UtcZone holds TZ at UTC for the test that compares the creation time as text.
 */
#include <gtest/gtest.h>
#include "SymbolicLinks.h"
#include "TempFolder.h"

#include "core/ProjectFolder.h"

#include <cstdlib>
#include <ctime>

namespace
{
    /** Local time is UTC while it lives, so the creation time of a project file has a fixed text. */
    struct UtcZone
    {
        // Keeps any TZ the process had so the destructor can put it back; tzset makes the C
        // library read the changed TZ at once.
        UtcZone()
        {
            if (const auto* tz = std::getenv ("TZ"))
                previous = tz;

            setenv ("TZ", "UTC", 1);
            tzset();
        }

        // With no TZ kept, TZ is removed rather than set, leaving the environment as it was found.
        ~UtcZone()
        {
            if (previous.empty())
                unsetenv ("TZ");
            else
                setenv ("TZ", previous.c_str(), 1);

            tzset();
        }

        std::string previous;
    };
}

TEST (ProjectFolder, TypedNamesBecomeOnePlainFolderName)
{
    struct Case { juce::String typed; juce::String name; };
    // The table shows cleanName trims spaces, drops slashes, colons, stars, backslashes and
    // control characters, and strips leading tildes, dots and spaces, so "..", "." and "~" come
    // out empty while "a..b" is kept. Overlong names are cut to ProjectFolder::maxNameLength, and
    // the last row expects the cut to fall before the z with the trailing spaces then trimmed.
    const Case cases[] = {
        { "  Live Mix  ",  "Live Mix" },
        { "Mix/1:A",       "Mix1A" },
        { "***",           "" },
        { ".",             "" },
        { "..",            "" },
        { "~x",            "x" },
        { "~",             "" },
        { "~/../etc",      "etc" },
        { ".hidden",       "hidden" },
        { "a /b",          "a b" },
        { "x /",           "x" },
        { "~ .x",          "x" },
        { "Tab\tName\x01", "TabName" },
        { "back\\slash",   "backslash" },
        { "a..b",          "a..b" },
        { juce::String::repeatedString ("n", 300), juce::String::repeatedString ("n", ProjectFolder::maxNameLength) },
        { juce::String::repeatedString ("n", 99) + "  z", juce::String::repeatedString ("n", 99) },
    };

    TempFolder temp;

    for (const auto& c : cases)
    {
        const auto name = ProjectFolder::cleanName (c.typed);
        EXPECT_EQ (name, c.name) << c.typed;

        // An empty name has no folder, so only names that survive cleaning are checked.
        if (name.isNotEmpty())
        {
            const auto folder = ProjectFolder::folderFor (temp.folder, name);
            EXPECT_EQ (folder.getParentDirectory(), temp.folder) << c.typed;
            EXPECT_EQ (folder.getFileName(), name) << c.typed;
        }
    }
}

TEST (ProjectFolder, EveryFolderNameGivesItsOwnFolderInsideAndNothingElseGivesOne)
{
    TempFolder temp;

    // Not one entry of a folder: no folder, never one outside.
    for (const auto& name : { juce::String(), juce::String ("."), juce::String (".."), juce::String ("a/b"),
                              juce::String ("../x"), juce::String ("/x"), juce::String ("x/"),
                              juce::String::repeatedString ("n", ProjectFolder::maxEntryBytes + 1) })
        EXPECT_EQ (ProjectFolder::folderFor (temp.folder, name), juce::File()) << name;

    // Every other name is the folder of that very name: "~" is no home folder and spaces are kept.
    for (const auto& name : { juce::String ("~"), juce::String ("~x"), juce::String (" x"), juce::String ("x "),
                              juce::String (".dot"), juce::String ("a..b"), juce::String ("x."), juce::String ("back\\slash"),
                              "ctl" + juce::String::charToString (1),
                              juce::String::repeatedString ("n", ProjectFolder::maxEntryBytes) })
    {
        const auto folder = ProjectFolder::folderFor (temp.folder, name);
        EXPECT_EQ (folder.getFullPathName(), temp.folder.getFullPathName() + "/" + name) << name;
        EXPECT_EQ (folder.getParentDirectory(), temp.folder) << name;
        EXPECT_EQ (folder.getFileName(), name) << name;
    }

    // A projects folder that is an empty juce::File gives no folder either.
    EXPECT_EQ (ProjectFolder::folderFor (juce::File(), "x"), juce::File());
    EXPECT_EQ (ProjectFolder::folderFor (temp.folder, "Song"), temp.folder.getChildFile ("Song"));
}

TEST (ProjectFolder, ProjectFileBytes)
{
    UtcZone utc;
    // juce::Time counts months from 0, so the month index 2 is written as 03; the last argument
    // false takes the fields as UTC.
    const juce::Time created (2026, 2, 9, 19, 5, 12, 345, false);

    EXPECT_EQ (ProjectFolder::makeProjectFileText ("Live Mix", created, 7),
               "{\r\n  \"name\": \"Live Mix\",\r\n  \"created\": \"2026-03-09T19:05:12.345Z\",\r\n"
               "  \"systemType\": \"SSL 9000 K\",\r\n  \"hasRecall\": true\r\n}");

    struct Case { int type; const char* name; bool recall; };
    // Only type 7 has recall; 9 has its own name, and 0, 3 and 8 all read as unknown.
    const Case cases[] = { { 7, "SSL 9000 K", true }, { 9, "Slidebank", false }, { 0, "Unknown", false },
                           { 3, "Unknown", false }, { 8, "Unknown", false } };

    for (const auto& c : cases)
    {
        const auto document = juce::JSON::parse (ProjectFolder::makeProjectFileText ("x", created, c.type));
        EXPECT_EQ (document["systemType"].toString(), juce::String (c.name)) << c.type;
        EXPECT_EQ ((bool) document["hasRecall"], c.recall) << c.type;
    }
}

TEST (ProjectFolder, CreateMakesTheTreeOrLeavesNothing)
{
    TempFolder temp;
    const auto project = ProjectFolder::folderFor (temp.folder, "Song");
    // create makes the mix and recall subfolders and a project.json holding the name, which
    // isProject then recognises.
    ASSERT_TRUE (ProjectFolder::create (project, "Song", juce::Time::getCurrentTime(), 9).wasOk());
    EXPECT_TRUE (project.getChildFile ("mix").isDirectory());
    EXPECT_TRUE (project.getChildFile ("recall").isDirectory());
    EXPECT_TRUE (ProjectFolder::isProject (project));
    EXPECT_EQ (juce::JSON::parse (project.getChildFile ("project.json").loadFileAsString())["name"].toString(), "Song");

    // A second create on an existing project fails rather than writing over it.
    EXPECT_TRUE (ProjectFolder::create (project, "Song", juce::Time::getCurrentTime(), 9).failed());

    // A link of that name leading nowhere (a project on a disk not mounted) is the user's: it stays.
    const auto linked = ProjectFolder::folderFor (temp.folder, "Linked");
    ASSERT_TRUE (SymbolicLinks::make (linked, "/nonexistent/Linked"));
    EXPECT_EQ (ProjectFolder::create (linked, "Linked", juce::Time::getCurrentTime(), 9).getErrorMessage(),
               "A project with this name already exists.");
    EXPECT_EQ (SymbolicLinks::textOf (linked), "/nonexistent/Linked");

    // A projects "folder" that is a file cannot hold a project.
    const auto notAFolder = temp.folder.getChildFile ("file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    // The target's parent is a plain file, so nothing can be made under it, and the file keeps its
    // text.
    const auto result = ProjectFolder::create (juce::File (notAFolder.getFullPathName() + "/Song"), "Song", juce::Time::getCurrentTime(), 7);
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (notAFolder.loadFileAsString(), "x");
}
