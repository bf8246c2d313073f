/*
 * Tests of FileViewComponent's states and actions against real folders. They cover which labels,
 * buttons and columns show in each state, and how a new project's name is cleaned and checked.
 * They also cover opening projects whatever their folder names, how rows show and mark recall and
 * mix snapshots, and how deleting and note edits behave, including races with rescans and failed
 * writes. Further tests check that special files are skipped, large snapshots are read in the
 * background, rows are virtualised, and leftover temporary files are removed. The fixture gives
 * each test a fresh projects folder, a DialogAnswerer whose answers are set before the click that
 * opens a box, and a record of every onProjectChanged name.
 */
#include <gtest/gtest.h>

#include "FreshTestProcess.h"
#include "FilesTestSupport.h"
#include "SpecialFiles.h"
#include "PumpUntil.h"
#include "RealSizedSnapshots.h"
#include "ScopedFileSizeLimit.h"
#include "core/AtomicFileWriter.h"
#include "core/ProjectFolder.h"
#include "files/FileViewComponent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Indices into page.labels, in the order the page keeps them.
    enum { folderPathLabel, folderCaption, noProjectsLabel, noFolderLabel, projectNameLabel, mixCaption, recallCaption };

    // Makes a folder with empty mix and recall subfolders and a project.json of "{}", and returns
    // the project folder.
    juce::File makeProject (const juce::File& projects, const juce::String& name)
    {
        const auto folder = projects.getChildFile (name);
        folder.getChildFile ("mix").createDirectory();
        folder.getChildFile ("recall").createDirectory();
        folder.getChildFile ("project.json").replaceWithText ("{}");
        return folder;
    }

    // Writes a recall snapshot with these five keys and gives it a fixed modification time that
    // differs only in the minute. Rows are listed newest first, so a larger `minutes` puts the
    // file higher in the list. The raw DynamicObject is owned by the var it is wrapped in.
    juce::File writeRecall (const juce::File& folder, const juce::String& name, const juce::String& title,
                            const juce::String& artist, const juce::String& date, const juce::String& comments, int minutes)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("filename", name);
        object->setProperty ("title", title);
        object->setProperty ("artist", artist);
        object->setProperty ("date", date);
        object->setProperty ("comments", comments);
        const auto file = folder.getChildFile (name);
        file.replaceWithText (juce::JSON::toString (juce::var (object)));
        file.setLastModificationTime (juce::Time (2026, 0, 7, 12, minutes, 0, 0, true));
        return file;
    }

    /** A page whose once-a-second rescan never runs: only the test's own rescans and the snapshot index's
        notices change its rows. */
    struct PageWithoutItsTimer : FileViewComponent
    {
        // Empty, so rows change only when a test calls rescan or the snapshot index posts a
        // notice.
        void timerCallback() override {}
    };

    class FileViewTest : public ::testing::Test
    {
    protected:
        // Every name passed to onProjectChanged is appended, so a test can check the last one, or
        // that none came at all.
        FileViewTest()
        {
            projects = temp.folder.getChildFile ("projects");
            projects.createDirectory();
            page.setSize (1024, 672);
            page.onProjectChanged = [this] (const juce::String& name) { projectChanges.add (name); };
        }

        // Members are destroyed in reverse order, so the page goes before the dialog answerer and
        // before the temporary folder is removed.
        TempFolder temp;
        juce::File projects;
        DialogAnswerer dialogs;
        FileViewComponent page;
        juce::StringArray projectChanges;
    };
}

TEST_F (FileViewTest, ShowLabelsTable)
{
    struct Case
    {
        const char* name;
        bool folderExists;
        bool hasProject;
        bool open;
        int type;
        bool lists;
        // Expected visibility.
        bool noProjects, noFolder, newProject, back, mixColumn, recallColumn, projectViewport;
    };

    // Each row gives the starting state (folder exists, a project exists, it is opened, system
    // type, whether lists are shown), then the expected visibility of each control. The viewports
    // need both their column flag and lists; the captions need only the column flag.
    const Case cases[] = {
        { "no folder",             false, false, false, 7, true,  false, true,  true,  false, false, false, true },
        { "empty folder",          true,  false, false, 7, true,  true,  false, true,  false, false, false, true },
        { "project list",          true,  true,  false, 7, true,  false, false, true,  false, false, false, true },
        { "open, type 7",          true,  true,  true,  7, true,  false, false, false, true,  true,  true,  false },
        { "open, type 9",          true,  true,  true,  9, true,  false, false, false, true,  true,  false, false },
        { "open, type 3",          true,  true,  true,  3, true,  false, false, false, true,  true,  false, false },
        { "save page, open",       true,  true,  true,  7, false, false, false, false, false, true,  true,  false },
        { "save page, list",       true,  false, false, 7, false, false, false, false, false, false, false, false },
    };

    for (const auto& c : cases)
    {
        // Each case starts from a clean disk state, so an earlier case's folder or project cannot
        // leak into the next.
        projects.deleteRecursively();

        if (c.folderExists)
            projects.createDirectory();

        if (c.hasProject)
            makeProject (projects, "Song");

        page.systemType = (juce::uint8) c.type;
        // Closes any project a previous case opened and restores list view, so each case is
        // reached from the project list.
        page.backToProjects();
        page.setListView (true, false);
        page.setProjectsFolder (projects.getFullPathName());

        if (c.open)
            page.loadProject ("Song");

        if (! c.lists)
            page.setListView (false, false);

        page.showLabels();

        EXPECT_EQ (page.labels[noProjectsLabel]->isVisible(), c.noProjects) << c.name;
        EXPECT_EQ (page.labels[noFolderLabel]->isVisible(), c.noFolder) << c.name;
        EXPECT_EQ (page.newProjectButton.isVisible(), c.newProject) << c.name;
        EXPECT_EQ (page.backToProjectsButton.isVisible(), c.back) << c.name;
        EXPECT_EQ (page.mixSnapshotsViewport.isVisible(), c.mixColumn && c.lists) << c.name;
        EXPECT_EQ (page.labels[mixCaption]->isVisible(), c.mixColumn) << c.name;
        EXPECT_EQ (page.recallSnapshotsViewport.isVisible(), c.recallColumn && c.lists) << c.name;
        EXPECT_EQ (page.labels[recallCaption]->isVisible(), c.recallColumn) << c.name;
        EXPECT_EQ (page.projectListViewport.isVisible(), c.projectViewport) << c.name;
        EXPECT_EQ (page.labels[projectNameLabel]->isVisible(), c.open) << c.name;
        EXPECT_TRUE (page.labels[folderPathLabel]->isVisible()) << c.name;
    }
}

// "Demo" is a plain file and "Bare" a folder without project.json, and both must still count as
// taken names.
TEST_F (FileViewTest, NewProjectNamesAndChecks)
{
    page.systemType = 7;
    page.setProjectsFolder (projects.getFullPathName());
    projects.getChildFile ("Demo").replaceWithText ("a file");
    projects.getChildFile ("Bare").createDirectory();

    struct Case { juce::String typed; juce::String created; juce::String box; };
    // Each case gives the typed text, the folder expected to be made (empty for none) and the text
    // of any error box. Spaces are trimmed, slashes, colons and a leading tilde are stripped, and
    // names that clean to nothing usable, or to "." or "..", are refused. Blank input makes
    // nothing and shows no error. 300 letters are cut to ProjectFolder::maxNameLength.
    const Case cases[] = {
        { "  Live Mix  ", "Live Mix", {} },
        { "Mix/1:A",      "Mix1A",    {} },
        { "~x",           "x",        {} },
        { "***",          {},         "Error / Invalid project name." },
        { ".",            {},         "Error / Invalid project name." },
        { "..",           {},         "Error / Invalid project name." },
        { "   ",          {},         {} },
        { "Demo",         {},         "Error / A project with this name already exists." },
        { "Bare",         {},         "Error / A project with this name already exists." },
        { juce::String::repeatedString ("L", 300), juce::String::repeatedString ("L", ProjectFolder::maxNameLength), {} },
    };

    for (const auto& c : cases)
    {
        dialogs.boxes.clear();
        dialogs.type (c.typed);
        click (page.newProjectButton);

        ASSERT_FALSE (dialogs.boxes.empty()) << c.typed;
        EXPECT_EQ (dialogs.boxes.front().title, "New Project");
        EXPECT_EQ (dialogs.boxes.front().message, "Enter a name for the new project:");
        EXPECT_EQ (dialogs.boxes.front().textFieldLabel, "Project Name:");
        // The first box is always the name prompt, so only a second box is an error; its text is
        // compared, or an empty string when only the prompt appeared.
        EXPECT_EQ (dialogs.boxes.size() > 1 ? dialogs.last() : juce::String(), c.box) << c.typed;

        if (c.created.isNotEmpty())
        {
            const auto folder = projects.getChildFile (c.created);
            EXPECT_TRUE (ProjectFolder::isProject (folder)) << c.typed;
            // The name written into project.json is the cleaned name, not the typed one.
            EXPECT_EQ (juce::JSON::parse (folder.getChildFile ("project.json").loadFileAsString())["name"].toString(), c.created);
            EXPECT_EQ (page.currentProjectName, c.created);
            EXPECT_EQ (page.listState, FileViewComponent::projectOpenState);
            EXPECT_EQ (projectChanges[projectChanges.size() - 1], c.created);
            // Returns to the list so the next case starts from the same state.
            page.backToProjects();
        }
    }

    // Nothing escaped the projects folder.
    EXPECT_FALSE (temp.folder.getChildFile ("x").exists());
    // The temporary folder still holds only the projects folder: the "~x" case neither reached the
    // home folder nor made "x" beside projects.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);

    // A cancelled prompt adds no folder.
    dialogs.cancelText();
    const auto before = projects.getNumberOfChildFiles (juce::File::findDirectories);
    click (page.newProjectButton);
    EXPECT_EQ (projects.getNumberOfChildFiles (juce::File::findDirectories), before);

    // The folder test comes before the name test.
    page.setProjectsFolder (temp.folder.getChildFile ("gone").getFullPathName());
    dialogs.boxes.clear();
    dialogs.type ("***");
    click (page.newProjectButton);
    EXPECT_EQ (dialogs.last(), "Error / Please select a projects folder first.");
}

TEST_F (FileViewTest, EveryListedProjectOpensWhateverItsFolderIsCalled)
{
    page.systemType = 7;

    // Made with the bytes as they stand: no path rule of ours or of the framework comes between.
    const auto makeRaw = [this] (const std::string& name)
    {
        // The folder and its contents are made with POSIX calls and the name's exact bytes, and a
        // failure at any step returns false. O_EXCL makes an existing project.json a failure. If
        // open failed, close of -1 also fails, so the result is false.
        const auto folder = projects.getFullPathName().toStdString() + "/" + name;

        if (::mkdir (folder.c_str(), 0755) != 0 || ::mkdir ((folder + "/recall").c_str(), 0755) != 0)
            return false;

        const auto projectFile = ::open ((folder + "/project.json").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        const auto written = projectFile >= 0 && ::write (projectFile, "{}", 2) == 2;
        return ::close (projectFile) == 0 && written;
    };

    // Eleven names the program itself would clean or refuse. They include a control character, a
    // backslash, a leading dot, a 255-byte name, and a two-byte UTF-8 sequence repeated 127 times,
    // which is 254 bytes.
    const juce::StringArray oddNames { "~y", "~", ".dot", " sp ", "ctl" + juce::String::charToString (1) + "name",
                                       "back\\slash", "a..b", "x.", juce::String::repeatedString ("a", 150),
                                       juce::String::repeatedString ("b", 255),
                                       juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 127) };

    for (const auto& name : oddNames)
        ASSERT_TRUE (makeRaw (name.toStdString())) << name;

    // Names that are not UTF-8 cannot be named by the program's paths: such a folder is not listed.
    for (const std::string name : { "bad\xff", "caf\xe9", "lone\x80" })
        ASSERT_TRUE (makeRaw (name));

    page.setProjectsFolder (projects.getFullPathName());
    // The three names that are not UTF-8 also exist on disk, so the count matching oddNames shows
    // that they are left out.
    ASSERT_EQ (page.projectList.files.size(), oddNames.size());

    juce::StringArray opened;

    for (int row = 0; row < page.projectList.files.size(); ++row)
    {
        const auto folder = page.projectList.files[row];
        SCOPED_TRACE (folder.getFileName().toStdString());
        ASSERT_EQ (shownRow (page.projectList, row).first.getButtonText(), "Open");

        click (shownRow (page.projectList, row).first);

        EXPECT_EQ (page.listState, FileViewComponent::projectOpenState);
        EXPECT_EQ (page.currentProjectName, folder.getFileName());
        EXPECT_EQ (page.getProjectFolder(), folder);
        // Opening a project also points the save page at that project's recall folder, which must
        // exist.
        EXPECT_EQ (page.savePage.recallFolder, folder.getChildFile ("recall"));
        EXPECT_TRUE (page.savePage.recallFolder.isDirectory());
        EXPECT_TRUE (dialogs.boxes.empty()) << dialogs.last();
        opened.add (page.currentProjectName);

        // The list after each return must still hold every project, so no visit renames or loses a
        // folder.
        page.backToProjects();
        ASSERT_EQ (page.projectList.files.size(), oddNames.size()) << "the list is the same after each visit";
    }

    // Compared after sorting, since the test does not fix the order rows are listed in.
    opened.sort (false);
    auto expected = oddNames;
    expected.sort (false);
    EXPECT_EQ (opened, expected);
}

TEST_F (FileViewTest, NewProjectThatCannotBeWrittenIsReportedAndNotOpened)
{
    // Not even root may make folders in /proc.
    page.setProjectsFolder ("/proc");
    // /proc exists, so the failure comes from making the project folder, not from a missing
    // projects folder.
    ASSERT_TRUE (juce::File ("/proc").isDirectory());

    dialogs.type ("Brisvane Test Project");
    click (page.newProjectButton);

    EXPECT_EQ (dialogs.last(), "Error / The project could not be created: a folder on its way is missing.");
    EXPECT_TRUE (page.currentProjectName.isEmpty());
    EXPECT_EQ (page.listState, FileViewComponent::projectListState);
    EXPECT_TRUE (projectChanges.isEmpty());
}

TEST_F (FileViewTest, RowsShowTheSnapshotsAndMarkTheLoadedOne)
{
    page.systemType = 7;
    page.setProjectsFolder (projects.getFullPathName());
    const auto project = makeProject (projects, "Song");
    const auto recall = project.getChildFile ("recall");
    // The times give the row order: second (minute 2) is row 0, first (minute 1) is row 1 and
    // untitled (minute 0) is row 2.
    const auto first = writeRecall (recall, "first.json", "First", "Band", "7 Jan 2026", "notes", 1);
    const auto second = writeRecall (recall, "second.json", "", "X", "8 Jan 2026", "", 2);
    // This file has no title key, so its row shows "Untitled", whereas second's empty title shows
    // as empty.
    recall.getChildFile ("untitled.json").replaceWithText (R"({"filename":"u.json"})");
    recall.getChildFile ("untitled.json").setLastModificationTime (juce::Time (2026, 0, 7, 12, 0, 0, 0, true));

    const auto mixC = project.getChildFile ("mix");
    // A mix file named snapshot_12 shows "mix12" with its notes. take1.json fits no such name and
    // has no notes, so it shows an empty name and "(no notes)". The mix rows are sorted before
    // comparing.
    mixC.getChildFile ("snapshot_12.json").replaceWithText (R"({"filename":"s.json","titles":null,"notes":"warm"})");
    mixC.getChildFile ("take1.json").replaceWithText (R"({"filename":"t.json","titles":[]})");

    page.loadProject ("Song");
    ASSERT_EQ (page.recallList.files.size(), 3);
    auto line = [&] (FilesListComponent& list, int row, int k) { return shownRow (list, row).lines[k].getText(); };

    EXPECT_EQ (line (page.recallList, 0, 0), "");
    EXPECT_EQ (line (page.recallList, 0, 1), "X");
    EXPECT_EQ (line (page.recallList, 1, 0), "First");
    EXPECT_EQ (line (page.recallList, 1, 1), "Band");
    EXPECT_EQ (line (page.recallList, 1, 2), "7 Jan 2026");
    EXPECT_EQ (line (page.recallList, 1, 3), "notes");
    EXPECT_EQ (line (page.recallList, 2, 0), "Untitled");

    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE (shownRow (page.recallList, row).edit.isVisible()) << row;

    ASSERT_EQ (page.mixList.files.size(), 2);
    juce::StringArray ids;

    for (int row = 0; row < 2; ++row)
        ids.add (line (page.mixList, row, 0) + "=" + line (page.mixList, row, 1));

    ids.sort (false);
    EXPECT_EQ (ids.joinIntoString ("|"), "=(no notes)|mix12=warm");

    // Load marks the row, reports the file and goes on marking it after a rebuild.
    click (shownRow (page.recallList, 1).first);
    EXPECT_EQ (page.recallList.loadedIndex, 1);
    EXPECT_EQ (shownRow (page.recallList, 1).first.getButtonText(), "Loaded");
    EXPECT_EQ (shownRow (page.recallList, 1).first.findColour (juce::TextButton::textColourOffId), juce::Colours::orange);
    EXPECT_EQ (page.requestCode, 1);
    EXPECT_EQ (page.selectedRecallSnapshotPath, first.getFullPathName());

    PageAction action;
    ASSERT_TRUE (page.pageActions.pop (action));
    EXPECT_EQ (action.code, 1);
    EXPECT_EQ (action.params["path"].toString(), first.getFullPathName());

    // A copy with identical bytes is marked too; the outline follows the later row.
    const auto copy = recall.getChildFile ("copy.json");
    first.copyFileTo (copy);
    copy.setLastModificationTime (juce::Time (2026, 0, 7, 11, 0, 0, 0, true));
    page.updateRecallSnaps();
    ASSERT_EQ (page.recallList.files.size(), 4);
    EXPECT_EQ (shownRow (page.recallList, 1).first.getButtonText(), "Loaded");
    EXPECT_EQ (shownRow (page.recallList, 3).first.getButtonText(), "Loaded");
    EXPECT_EQ (page.recallList.loadedIndex, 3);

    // A file that has gone cannot be loaded.
    second.deleteFile();
    click (shownRow (page.recallList, 0).first);
    EXPECT_EQ (dialogs.last(), "File Not Found / The selected file no longer exists");
    EXPECT_EQ (page.recallList.loadedIndex, 3);

    // The mix list hands the file on without marking it.
    click (shownRow (page.mixList, 0).first);
    // Mix loads reset requestCode to 0 and never set the mix list's loadedIndex.
    EXPECT_EQ (page.requestCode, 0);
    EXPECT_EQ (page.mixList.loadedIndex, -1);
}

TEST_F (FileViewTest, TheRememberedFileMarksTheRowWhosePathDiffersOnlyInLetterCase)
{
    const auto folder = temp.folder.getChildFile ("Recall");
    // A bare list with no snapshot index, so drawRows matches selectedFile by path alone.
    FilesListComponent list;
    list.setSize (912, 400);
    list.files.addArray ({ folder.getChildFile ("take1.json"), folder.getChildFile (juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9.json")),
                           folder.getChildFile ("take10.json"), folder.getChildFile ("k.json") });

    struct Case { juce::String remembered; int marked; };
    // Paths match ignoring letter case, including the case of the whole folder path and of a
    // non-ASCII name. A name that differs in a non-ASCII character, or is a prefix or extension of
    // a row's name (take, take100), marks nothing.
    const Case cases[] = {
        { folder.getFullPathName() + "/take1.json",                                  0 },
        { folder.getFullPathName().toUpperCase() + "/TAKE1.JSON",                    0 },
        { folder.getFullPathName() + juce::String::fromUTF8 ("/\xc3\xa9T\xc3\xa9.json"), 1 },
        { folder.getFullPathName() + "/Take10.json",                                 2 },
        { folder.getFullPathName() + "/K.json",                                      3 },
        { folder.getFullPathName() + juce::String::fromUTF8 ("/\xc3\xa9t\xc3\xa8.json"), -1 },
        { folder.getFullPathName() + "/take.json",                                   -1 },
        { folder.getFullPathName() + "/take100.json",                                -1 },
    };

    for (const auto& c : cases)
    {
        list.selectedFile = juce::File (c.remembered);
        list.drawRows();
        EXPECT_EQ (list.loadedIndex, c.marked) << c.remembered;
    }
}

TEST_F (FileViewTest, DeletingAsksNamingTheFileAndFindsTheRowByItsFile)
{
    page.systemType = 7;
    page.setProjectsFolder (projects.getFullPathName());
    const auto recall = makeProject (projects, "Song").getChildFile ("recall");
    // The minutes order the rows as a, b, c, so c, marked as loaded, is row 2.
    const auto a = writeRecall (recall, "a.json", "A", "", "", "", 3);
    const auto b = writeRecall (recall, "b.json", "B", "", "", "", 2);
    const auto c = writeRecall (recall, "c.json", "C", "", "", "", 1);
    page.loadProject ("Song");
    page.recallList.selectedFile = c;
    page.recallList.drawRows();
    ASSERT_EQ (page.recallList.loadedIndex, 2);

    dialogs.answer (false);
    click (shownRow (page.recallList, 0).remove);
    // The question names the file, and answering no leaves it in place.
    EXPECT_EQ (dialogs.last(), "Delete File / Are you sure you want to delete this snapshot?\n\na.json");
    EXPECT_TRUE (a.existsAsFile());

    // The box is answered after a rescan has moved the rows: the file asked about is the one deleted.
    juce::Component::SafePointer<FilesListComponent> list (&page.recallList);
    MessageBoxes::Answer pending;
    // Holds the confirmation's answer callback instead of answering, so the rows can move before
    // it is called.
    MessageBoxes::setPresenter ([&] (const MessageBoxes::Box&, MessageBoxes::Answer answer) { pending = answer; });
    click (shownRow (page.recallList, 1).remove);
    // new.json is newest, so the rescan puts it at row 0 and moves b from row 1 to row 2.
    writeRecall (recall, "new.json", "N", "", "", "", 9);
    page.rescan();
    ASSERT_EQ (page.recallList.files.size(), 4);
    ASSERT_NE (pending, nullptr);
    // Answering yes deletes b, the file the box was opened for, not whatever now sits in row 1.
    // Afterwards the rows are new, a, c, so c and the outline are both at row 2.
    pending (1);

    EXPECT_FALSE (b.existsAsFile());
    EXPECT_TRUE (a.existsAsFile());
    ASSERT_EQ (page.recallList.files.size(), 3);
    EXPECT_EQ (page.recallList.files.indexOf (b), -1);
    EXPECT_EQ (page.recallList.loadedIndex, 2);
    EXPECT_EQ (page.recallList.files[2], c);
}

TEST_F (FileViewTest, DeletingTheOpenProjectClosesIt)
{
    page.systemType = 9;
    page.setProjectsFolder (projects.getFullPathName());
    const auto song = makeProject (projects, "Song");
    makeProject (projects, "Other");
    page.loadProject ("Song");
    // Shows the project list while Song stays open, so the open project's own row can be deleted.
    page.listState = FileViewComponent::projectListState;
    page.updateProjectList();

    const auto row = page.projectList.files.indexOf (song);
    ASSERT_GE (row, 0);
    EXPECT_EQ (shownRow (page.projectList, row).first.getButtonText(), "Open");
    // A project row has no edit button.
    EXPECT_FALSE (shownRow (page.projectList, row).edit.isVisible());

    dialogs.answer (true);
    click (shownRow (page.projectList, row).remove);

    EXPECT_EQ (dialogs.last(), "Delete Preset / Warning: All snapshots from this preset will be lost. Are you sure?\n\nSong");
    EXPECT_FALSE (song.exists());
    // Deleting the open project closes it, reports an empty name and clears the mix folder.
    EXPECT_TRUE (page.currentProjectName.isEmpty());
    EXPECT_EQ (projectChanges[projectChanges.size() - 1], "");
    EXPECT_EQ (page.projectList.files.size(), 1);
    EXPECT_EQ (page.getMixSubfolder(), juce::File());
}

TEST_F (FileViewTest, NotesEditorRewritesOnlyItsKey)
{
    page.systemType = 7;
    page.setProjectsFolder (projects.getFullPathName());
    const auto project = makeProject (projects, "Song");
    const auto file = writeRecall (project.getChildFile ("recall"), "a.json", "A", "B", "D", "old", 1);
    const auto mixFile = project.getChildFile ("mix").getChildFile ("m.json");
    mixFile.replaceWithText (R"({"filename":"m.json","titles":null,"comments":"keep"})");
    page.loadProject ("Song");

    dialogs.type ("new\nnotes");
    click (shownRow (page.recallList, 0).edit);

    ASSERT_FALSE (dialogs.boxes.empty());
    // The prompt is multi-line and prefilled with the stored comments.
    EXPECT_EQ (dialogs.boxes.back().title, "Edit Comments");
    EXPECT_EQ (dialogs.boxes.back().message, "Enter comments:");
    EXPECT_EQ (dialogs.boxes.back().textFieldLabel, "Comments:");
    EXPECT_EQ (dialogs.boxes.back().text, "old");
    EXPECT_TRUE (dialogs.boxes.back().multiLine);

    const auto document = juce::JSON::parse (file.loadFileAsString());
    EXPECT_EQ (document["comments"].toString(), "new\nnotes");
    EXPECT_EQ (document["title"].toString(), "A");
    // The file is rewritten with CRLF line endings, and the other keys such as title are kept.
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n"));
    // The row's comments line shows only the first line of a multi-line note.
    EXPECT_EQ (shownRow (page.recallList, 0).lines[3].getText(), "new");

    dialogs.type ("");
    click (shownRow (page.mixList, 0).edit);
    // Mix notes are stored under "notes", so a mix file's own "comments" key is left as it was.
    EXPECT_EQ (dialogs.boxes.back().title, "Edit Scene Notes");
    const auto mixDocument = juce::JSON::parse (mixFile.loadFileAsString());
    EXPECT_EQ (mixDocument["notes"].toString(), "");
    EXPECT_EQ (mixDocument["comments"].toString(), "keep");

    // The file stops being an object while the box is open: the failure is reported.
    MessageBoxes::TextAnswer pending;
    MessageBoxes::setTextPresenter ([&] (const MessageBoxes::Box&, MessageBoxes::TextAnswer answer) { pending = answer; });
    click (shownRow (page.recallList, 0).edit);
    // The file stops being a JSON object between the box opening and its answer, so the save must
    // fail.
    file.replaceWithText ("[]");
    ASSERT_NE (pending, nullptr);
    pending (1, "lost");
    // Waits for the background file job before checking its result, since the save is not done on
    // the click.
    finishFileJobs();
    EXPECT_EQ (dialogs.last(), "Error / Failed to save notes to file.");
    // A failed save leaves what is on disk untouched.
    EXPECT_EQ (file.loadFileAsString(), "[]");
}

TEST_F (FileViewTest, BackAndFolderChooser)
{
    page.systemType = 7;
    page.setProjectsFolder (projects.getFullPathName());
    makeProject (projects, "Song");
    page.loadProject ("Song");
    EXPECT_EQ (page.getProjectFolder(), projects.getChildFile ("Song"));
    EXPECT_EQ (page.getRecallSubfolder(), projects.getChildFile ("Song").getChildFile ("recall"));

    click (page.backToProjectsButton);
    EXPECT_TRUE (page.currentProjectName.isEmpty());
    EXPECT_EQ (page.listState, FileViewComponent::projectListState);
    EXPECT_EQ (projectChanges[projectChanges.size() - 1], "");
    EXPECT_EQ (page.projectList.files.size(), 1);
    EXPECT_TRUE (page.mixList.files.isEmpty());

    // A name from outside that is not one folder name opens nothing.
    page.loadProject ("../Song");
    page.loadProject ("a/b");
    page.loadProject ("..");
    EXPECT_TRUE (page.currentProjectName.isEmpty());

    // "~" names the folder of that name inside the projects folder, not the home folder.
    page.loadProject ("~");
    // No tilde expansion: the project is the literal "~" folder inside the projects folder.
    EXPECT_EQ (page.getProjectFolder().getFullPathName(), projects.getFullPathName() + "/~");
    page.backToProjects();

    // The chooser opens at the folder; a cancelled chooser changes nothing.
    int folderChanges = 0;
    page.onProjectsFolderChanged = [&] { ++folderChanges; };
    // No folderToChoose is set yet, so the chooser is cancelled; it still opened at the current
    // folder, and no change is reported.
    click (page.changeButton);
    EXPECT_EQ (dialogs.boxes.back().title, "Choose Projects Folder");
    EXPECT_EQ (dialogs.boxes.back().text, projects.getFullPathName());
    EXPECT_EQ (folderChanges, 0);

    const auto other = temp.folder.getChildFile ("other");
    other.createDirectory();
    dialogs.folderToChoose = other;
    click (page.changeButton);
    EXPECT_EQ (page.projectsFolder, other);
    EXPECT_EQ (folderChanges, 1);
    EXPECT_EQ (page.labels[folderPathLabel]->getText(), other.getFullPathName());
    // The new folder is empty, so the empty-folder label shows.
    EXPECT_TRUE (page.labels[noProjectsLabel]->isVisible());
}

TEST_F (FileViewTest, FifosAndDeviceLinksInTheSnapshotFoldersAreSkippedByEveryRescan)
{
    BRISVANE_RUN_IN_FRESH_PROCESS (60)

    page.systemType = 7;
    page.setProjectsFolder (projects.getFullPathName());
    const auto project = makeProject (projects, "Song");
    const auto recall = project.getChildFile ("recall");
    const auto mix = project.getChildFile ("mix");
    writeRecall (recall, "real.json", "Real", "", "", "", 1);
    mix.getChildFile ("take.json").replaceWithText (R"({"filename": "take.json", "titles": null})");
    // Puts special, non-regular entries beside the real snapshots in both folders; every rescan
    // must list only real.json and take.json.
    ASSERT_TRUE (SpecialFiles::putEveryKind (recall));
    ASSERT_TRUE (SpecialFiles::putEveryKind (mix));

    page.loadProject ("Song");
    page.rescan();
    EXPECT_EQ (page.recallSnapFiles.size(), 1);
    EXPECT_EQ (page.mixSnapFiles.size(), 1);
    ASSERT_EQ (page.recallList.files.size(), 1);
    EXPECT_EQ (shownRow (page.recallList, 0).lines[0].getText(), "Real");
    ASSERT_EQ (page.mixList.files.size(), 1);
    EXPECT_EQ (page.mixList.files[0].getFileName(), "take.json");

    // Loading or editing one of them by its path does nothing: the FIFO and the link to /dev/zero in turn.
    const juce::Array<juce::File> special { recall.getChildFile ("special0.json"), recall.getChildFile ("special1.json") };
    dialogs.boxes.clear();
    // Forces two special entries into the rows and the file list, after real.json at row 0, to
    // check that load and edit guard by what the path is, not only by the scan. resized and
    // drawRows give the added rows their components.
    page.recallList.files.addArray (special);
    page.recallSnapFiles.addArray (special);
    page.resized();
    page.recallList.drawRows();

    for (const auto row : { 1, 2 })
        click (shownRow (page.recallList, row).edit);

    // Editing a special file opens no box at all.
    EXPECT_TRUE (dialogs.boxes.empty());

    for (const auto row : { 1, 2 })
    {
        click (shownRow (page.recallList, row).first);
        EXPECT_EQ (dialogs.last(), "File Not Found / The selected file no longer exists") << row;
    }

    // Exactly the two load failures produced boxes, and nothing was marked.
    EXPECT_EQ (dialogs.boxes.size(), 2u);
    EXPECT_EQ (page.recallList.loadedIndex, -1);
}

TEST_F (FileViewTest, ALinkToAnEndlessDeviceIsNeverTheSameFileAsAnother)
{
    BRISVANE_RUN_IN_FRESH_PROCESS (60)

    const auto empty = temp.folder.getChildFile ("empty.json");
    empty.create();
    const auto zero = temp.folder.getChildFile ("zero.json");
    ASSERT_TRUE (SpecialFiles::put (zero, "link to /dev/zero"));
    const auto otherZero = temp.folder.getChildFile ("other.json");
    ASSERT_TRUE (SpecialFiles::put (otherZero, "link to /dev/zero"));

    // The rows are compared by the fingerprints the index took of the regular files it read: a link to a
    // device is never read, so it is the same file as nothing, not even another link to the same device.
    {
        SnapshotFileIndex index;
        // The index reads the regular files in the temporary folder and fingerprints them; the
        // list compares rows through it.
        index.find (temp.folder, false);

        FilesListComponent list;
        list.setSize (912, 200);
        // The list keeps a pointer to the index. It is declared after the index in this block, so
        // it is destroyed first.
        list.documents = &index;
        list.files.addArray ({ zero, empty });
        list.selectedFile = otherZero;
        list.drawRows();
        EXPECT_EQ (list.loadedIndex, -1);

        list.selectedFile = empty;
        list.drawRows();
        // The empty file is row 1 and matches itself; row 0, the device link, stays "Load".
        EXPECT_EQ (list.loadedIndex, 1);
        EXPECT_EQ (list.getRowOnScreen (0)->first.getButtonText(), "Load");
        EXPECT_TRUE (index.filesWithSameBytes (zero).isEmpty());
        EXPECT_EQ (index.filesWithSameBytes (empty), juce::Array<juce::File> { empty });
    }

    // A list without an index reads its rows itself, through the same guard.
    FilesListComponent list;
    list.setSize (912, 100);
    list.files.add (zero);
    list.selectedFile = otherZero;
    list.drawRows();
    // Read without an index, the device link still yields no title, so the row shows "Untitled"
    // and is not marked.
    EXPECT_EQ (list.getRowOnScreen (0)->lines[0].getText(), "Untitled");
    EXPECT_EQ (list.loadedIndex, -1);
}

TEST_F (FileViewTest, LargeSnapshotsAreReadAwayFromThePageAndTheirRowsFollow)
{
    // The page's once-a-second rescan never runs here, so only the index's notice can bring the rows.
    PageWithoutItsTimer quietPage;
    quietPage.setSize (1024, 672);
    quietPage.systemType = 7;
    quietPage.setProjectsFolder (projects.getFullPathName());
    const auto recall = makeProject (projects, "Song").getChildFile ("recall");
    writeRecall (recall, "small.json", "Small", "", "", "", 1);
    // The 1 MiB comments make big.json larger than the index reads inline, so on opening only
    // small.json is listed.
    const auto big = writeRecall (recall, "big.json", "Big", "", "", juce::String::repeatedString ("x", 1024 * 1024), 2);

    quietPage.loadProject ("Song");
    ASSERT_EQ (quietPage.recallList.files.size(), 1);
    EXPECT_EQ (shownRow (quietPage.recallList, 0).lines[0].getText(), "Small");

    // The rows appear when the index's thread has read the file, without waiting for a rescan.
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) patientWaitMs;

    // Runs the message loop in 10 ms slices until the second row arrives or patientWaitMs passes.
    while (quietPage.recallList.files.size() < 2 && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    ASSERT_EQ (quietPage.recallList.files.size(), 2);
    EXPECT_EQ (quietPage.recallList.files[0], big);
    EXPECT_EQ (shownRow (quietPage.recallList, 0).lines[0].getText(), "Big");
    // big.json is newer, so it is row 0; its comments are cut to SnapshotFileIndex::maxTextLength.
    EXPECT_EQ (shownRow (quietPage.recallList, 0).lines[3].getText().length(), SnapshotFileIndex::maxTextLength);
}

TEST_F (FileViewTest, AListOfThousandsGivenOneMoreFileMakesNoMoreThanOneRowAndKeepsOnlyTheRowsInView)
{
    page.systemType = 7;
    page.setProjectsFolder (projects.getFullPathName());
    const auto recall = makeProject (projects, "Song").getChildFile ("recall");
    constexpr int count = 2000;

    for (int i = 0; i < count; ++i)
        writeRecall (recall, "take" + juce::String (i) + ".json", "Take " + juce::String (i), "", "", "", i % 50);

    page.loadProject ("Song");
    auto& list = page.recallList;
    ASSERT_EQ (list.files.size(), count);

    // Only the rows in the recall column's viewport have components: some eleven rows 100 list units high.
    const auto rowHeight = 100.0f * (float) list.getWidth() / 912.0f;
    // One extra row is allowed because a view scrolled part way shows parts of two more rows than
    // whole rows fit.
    const auto rowsInView = (int) std::ceil ((float) page.recallSnapshotsViewport.getHeight() / rowHeight) + 1;
    const auto components = list.getNumChildComponents();
    EXPECT_LE (components, 7 * rowsInView);
    // Each row has seven child components, so components divided by seven is the number of rows
    // that have them.
    EXPECT_EQ (countRowsOnScreen (list), components / 7);
    const auto made = list.getNumRowsMade();

    // Minute 60 is the newest time, so new.json becomes row 0. The rescan must make at most one
    // new row rather than rebuilding them.
    writeRecall (recall, "new.json", "New", "", "", "two\nlines", 60);
    page.rescan();

    ASSERT_EQ (list.files.size(), count + 1);
    EXPECT_LE (list.getNumRowsMade() - made, 1);
    EXPECT_LE (list.getNumChildComponents(), 7 * rowsInView);
    EXPECT_EQ (shownRow (list, 0).lines[0].getText(), "New");
    // Only the first line of the two-line comments is shown.
    EXPECT_EQ (shownRow (list, 0).lines[3].getText(), "two");
    EXPECT_EQ (shownRow (list, 1).entry, list.files[1]);

    // Scrolled far down, the rows in view take the components of those scrolled away.
    const auto far = list.files.size() / 2;
    EXPECT_EQ (shownRow (list, far).lines[0].getText(), "Take " + list.files[far].getFileNameWithoutExtension().substring (4));
    EXPECT_EQ (list.getRowOnScreen (0), nullptr);
    EXPECT_LE (list.getNumChildComponents(), 7 * rowsInView);

    // A click on a row scrolled into view loads that row's file.
    click (shownRow (list, far).first);
    EXPECT_EQ (list.loadedIndex, far);
    EXPECT_EQ (list.selectedFile, list.files[far]);
    EXPECT_EQ (shownRow (list, far).first.getButtonText(), "Loaded");
}

TEST_F (FileViewTest, OpeningAProjectRemovesWhatKilledSavesLeftAndNothingElse)
{
    page.systemType = 7;
    page.setProjectsFolder (projects.getFullPathName());
    const auto project = makeProject (projects, "Song");
    // An hour old, past the age below which a temporary file could still belong to a save in
    // progress.
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

    auto leave = [] (const juce::File& file, juce::Time written)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("half a snapshot");
        file.setLastModificationTime (written);
        return file;
    };

    const auto recall = project.getChildFile ("recall");
    // Temporary files with the writer's prefix at the start of the name and a hex suffix are
    // removed, whether they are in recall or nested inside mix.
    const juce::Array<juce::File> leftovers { leave (recall.getChildFile (".brisvane-write-0123456789abcdef"), longAgo),
                                              leave (project.getChildFile ("mix").getChildFile ("C").getChildFile (".brisvane-write-9a"), longAgo) };
    // Kept: a suffix that is not hex, the prefix not at the start of the name, and a file written
    // just now.
    const juce::Array<juce::File> others { leave (recall.getChildFile (".brisvane-write-notHex"), longAgo),
                                           leave (recall.getChildFile ("x.brisvane-write-0123456789abcdef"), longAgo),
                                           leave (recall.getChildFile (".brisvane-write-00000000000000ff"), juce::Time::getCurrentTime()) };

    page.loadProject ("Song");
    // The clean-up runs in the background, so the test waits for it before checking.
    ASSERT_TRUE (page.leftoverFiles.waitUntilDone (patientWaitMs));

    for (const auto& file : leftovers)
        EXPECT_FALSE (file.exists()) << file.getFullPathName();

    for (const auto& file : others)
        EXPECT_TRUE (file.existsAsFile()) << file.getFullPathName();
}

TEST_F (FileViewTest, EveryRealSizedSnapshotOfAProjectOpenedLaterIsListedAndStaysListed)
{
    // The page's once-a-second rescan runs only when the test calls it: the reader's notice alone brings the rows.
    PageWithoutItsTimer quietPage;
    quietPage.setSize (1024, 672);
    quietPage.systemType = 7;
    quietPage.setProjectsFolder (projects.getFullPathName());
    makeProject (projects, "First");
    // First is opened and rescanned before Second exists, so Second's files are not already known
    // when it is opened.
    quietPage.loadProject ("First");
    quietPage.rescan();

    // Copied in while the program runs: snapshots as the program writes them, more than a look reads itself.
    const auto recall = makeProject (projects, "Second").getChildFile ("recall");
    RealSizedSnapshots snapshots;
    constexpr int count = 10;

    for (int i = 0; i < count; ++i)
        ASSERT_NE (snapshots.write (recall, "take" + juce::String (i)), juce::File());

    // Together the ten files exceed what the index reads inline, so most rows can only arrive
    // through the background reader's notice.
    ASSERT_GT (recall.getChildFile ("take0.json").getSize() * count, SnapshotFileIndex::defaultBytesReadInline);

    click (quietPage.backToProjectsButton);
    // Opens Second from its row in the project list, found by its index in projectFolders.
    click (shownRow (quietPage.projectList, quietPage.projectFolders.indexOf (projects.getChildFile ("Second"))).first);
    ASSERT_EQ (quietPage.currentProjectName, "Second");
    EXPECT_GE (quietPage.recallList.files.size(), 1);

    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) patientWaitMs;

    while (quietPage.recallList.files.size() < count && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    ASSERT_EQ (quietPage.recallList.files.size(), count);

    // Rescans after the background read must neither drop nor repeat rows.
    for (int rescan = 0; rescan < 3; ++rescan)
    {
        quietPage.rescan();
        EXPECT_EQ (quietPage.recallList.files.size(), count) << rescan;
    }

    // Newest first, each row showing its own file.
    for (int row = 0; row < count; row += count - 1)
        EXPECT_EQ (shownRow (quietPage.recallList, row).lines[0].getText(), quietPage.recallList.files[row].getFileNameWithoutExtension());
}

TEST_F (FileViewTest, EachListIsAsTallAsItsRowsAndScrollsToItsLastRowAndNoFurther)
{
    struct Column
    {
        const char* name;
        int systemType;
        bool projectOpen;
        FilesListComponent& list;
        juce::Viewport& viewport;
        juce::Array<juce::File>& files;
    };

    // Each column ties a list to its viewport and to the page's file array. Writing column.files
    // below writes into the page's own array.
    const Column columns[] = {
        { "projects",            7, false, page.projectList, page.projectListViewport,     page.projectFolders },
        { "mix, SSL 9000 K",     7, true,  page.mixList,     page.mixSnapshotsViewport,    page.mixSnapFiles },
        { "recall, SSL 9000 K",  7, true,  page.recallList,  page.recallSnapshotsViewport, page.recallSnapFiles },
        { "mix, Slidebank",      3, true,  page.mixList,     page.mixSnapshotsViewport,    page.mixSnapFiles },
    };

    for (const auto& column : columns)
    {
        for (const auto rows : { 1, 11, 2000 })
        {
            // Files that do not exist, so the rows are laid out without any file being read.
            juce::Array<juce::File> entries;

            for (int i = 0; i < rows; ++i)
                entries.add (temp.folder.getChildFile ("missing" + juce::String (i) + ".json"));

            for (const auto width : { 800, 1024, 1600 })
            {
                SCOPED_TRACE (juce::String (column.name) + ", " + juce::String (rows) + " rows, " + juce::String (width) + " px");
                page.systemType = (juce::uint8) column.systemType;
                page.listState = column.projectOpen ? FileViewComponent::projectOpenState : FileViewComponent::projectListState;
                page.showLabels();
                column.files = entries;
                column.list.files = entries;
                // Keeps the page's 1024×672 proportions at each width.
                page.setSize (width, width * 672 / 1024);
                column.list.drawRows();

                // A row is 100 units of the list's own width; the list ends where its last row does.
                auto& list = column.list;
                // A row is 100 units of a 912-unit width; at a list width of 912, 11 rows are 1100
                // pixels. The height may round up by less than one pixel, never down.
                const auto rowsHeight = 100.0 * rows * list.getWidth() / 912.0;
                EXPECT_GE ((double) list.getHeight(), rowsHeight - 1e-6);
                EXPECT_LT ((double) list.getHeight(), rowsHeight + 1.0);
                // The list leaves room for the scroll bar whether or not it is shown.
                EXPECT_EQ (list.getWidth(), column.viewport.getWidth() - column.viewport.getScrollBarThickness());

                // Scrolled as far as it goes, the last row is in view and nothing lies below it.
                column.viewport.setViewPosition (0, list.getHeight());
                const auto viewBottom = column.viewport.getViewPositionY() + column.viewport.getViewHeight();
                EXPECT_NE (list.getRowOnScreen (rows - 1), nullptr);
                // The view ends at the last row, or at the view's own height when the rows are
                // shorter than the view.
                EXPECT_LE (viewBottom, juce::jmax ((double) column.viewport.getViewHeight(), std::ceil (rowsHeight)));
                EXPECT_EQ (list.getRowOnScreen (rows), nullptr);
            }
        }
    }
}

TEST_F (FileViewTest, ASnapshotWhoseTextsHoldANulIsARowThatShowsItAndKeepsItWhenItsNoteIsSaved)
{
    page.systemType = 7;
    page.setProjectsFolder (projects.getFullPathName());
    const auto project = makeProject (projects, "Song");
    const auto recall = project.getChildFile ("recall");
    const auto mark = juce::String::charToString (0x2400);

    // Recall snapshots as the program writes them, 48 channels, whose texts another program gave a NUL.
    RealSizedSnapshots snapshots;
    auto writeWith = [&] (const juce::String& name, const juce::String& from, const juce::String& to)
    {
        const auto file = recall.getChildFile (name + ".json");
        const auto text = snapshots.text (name).replace (from, to);
        EXPECT_TRUE (text.contains (to));
        EXPECT_TRUE (file.replaceWithText (text));
        return file;
    };

    const auto noted = writeWith ("noted", "\"comments\": \"\"", R"("comments": "Vocal\u0000up")");
    const auto titled = writeWith ("titled", "\"title\": \"titled\"", R"("title": "Take\u0000one")");
    ASSERT_GT (noted.getSize(), 100000);
    // noted is newer, so it is row 0 and titled is row 1.
    noted.setLastModificationTime (juce::Time (2026, 0, 7, 12, 2, 0, 0, true));
    titled.setLastModificationTime (juce::Time (2026, 0, 7, 12, 1, 0, 0, true));
    project.getChildFile ("mix").getChildFile ("m.json").replaceWithText (R"({"filename":"m.json","titles":null,"notes":"a\u0000b"})");

    page.loadProject ("Song");
    ASSERT_EQ (page.recallList.files.size(), 2);
    ASSERT_EQ (page.mixList.files.size(), 1);
    // Each NUL, in comments, title or mix notes, is shown as the mark character at the place it
    // held.
    EXPECT_EQ (shownRow (page.recallList, 0).lines[3].getText(), "Vocal" + mark + "up");
    EXPECT_EQ (shownRow (page.recallList, 1).lines[0].getText(), "Take" + mark + "one");
    EXPECT_EQ (shownRow (page.mixList, 0).lines[1].getText(), "a" + mark + "b");

    // The box shows the NUL as the row does; saved unchanged, nothing is written.
    const auto stored = noted.loadFileAsString();
    // Accepting the prefilled text unchanged writes nothing to the file.
    dialogs.answer (true);
    click (shownRow (page.recallList, 0).edit);
    ASSERT_FALSE (dialogs.boxes.empty());
    EXPECT_EQ (dialogs.boxes.back().text, "Vocal" + mark + "up");
    EXPECT_EQ (noted.loadFileAsString(), stored);

    // Edited, the note keeps its NUL where it was left as it was; a mark typed stays a mark.
    dialogs.type ("Vocal" + mark + "up " + mark);
    click (shownRow (page.recallList, page.recallList.files.indexOf (noted)).edit);
    EXPECT_TRUE (noted.loadFileAsString().contains (R"("comments": "Vocal\u0000up \u2400")")) << noted.loadFileAsString().substring (0, 300);

    // Another text of the file keeps its NUL when the note is saved.
    dialogs.type ("mixed");
    // Saving only the comments leaves the NUL in the title as it was.
    click (shownRow (page.recallList, page.recallList.files.indexOf (titled)).edit);
    EXPECT_TRUE (titled.loadFileAsString().contains (R"("title": "Take\u0000one")"));
    EXPECT_TRUE (titled.loadFileAsString().contains (R"("comments": "mixed")"));
}

// Under a limit on the size of the files the program writes (ulimit -f, a unit's LimitFSIZE), a note saved past it
// is a failed save like any other: the write fails rather than the signal it raises ending the process, the box
// says why, the snapshot stays byte for byte and no temporary file is left.
TEST_F (FileViewTest, ANoteSavedPastTheFileSizeLimitFailsSayingWhyAndKeepsTheSnapshot)
{
    page.systemType = 7;
    page.setProjectsFolder (projects.getFullPathName());
    const auto recall = makeProject (projects, "Song").getChildFile ("recall");
    const auto file = RealSizedSnapshots().write (recall, "take", "Vocal up two dB");
    ASSERT_NE (file, juce::File());
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));
    page.loadProject ("Song");
    ASSERT_EQ (page.recallList.files.size(), 1);

    {
        // The limit is half the file's size, so rewriting the snapshot must cross it.
        const ScopedFileSizeLimit limit ((rlim_t) file.getSize() / 2);
        dialogs.type ("Vocal up two dB.");
        click (shownRow (page.recallList, 0).edit);
        // The save runs off the click, so messages are pumped until an error box appears.
        EXPECT_TRUE (pumpMessagesUntil ([this] { return dialogs.last().startsWith ("Error"); }, patientWaitMs, 10)) << dialogs.last();
    }

    EXPECT_EQ (dialogs.last(), "Error / Failed to save notes to file: the file is larger than the system lets this program write.");
    juce::MemoryBlock after;
    EXPECT_TRUE (file.loadFileAsData (after) && after == before);
    // No file starting with the writer's temporary prefix is left in the recall folder.
    EXPECT_TRUE (recall.findChildFiles (juce::File::findFiles, false, juce::String (AtomicFileWriter::temporaryPrefix) + "*",
                                        juce::File::FollowSymlinks::no).isEmpty());
}
