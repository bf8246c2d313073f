/*
 * These tests drive the save page of a FileViewComponent: they fill its six editors, click its
 * first page button, and then check what reached the disk, which boxes the DialogAnswerer recorded
 * and how the page's state changed. The fixture builds a projects folder in a temporary folder,
 * holding a project "Song" with mix and recall folders, and loads it. It also counts calls to
 * onRecallSnapshotSaved. Each test first calls setListView with false to open the save page. A
 * second argument of true selects mix mode, which writes into the mix folder instead of the recall
 * folder.
 */
#include <gtest/gtest.h>
#include "JsonKeys.h"

#include "FilesTestSupport.h"
#include "FreshTestProcess.h"
#include "ScopedFileSizeLimit.h"
#include "RealSizedSnapshots.h"
#include "SymbolicLinks.h"
#include "core/AtomicFileWriter.h"
#include "core/JsonNul.h"
#include "files/FileViewComponent.h"

namespace
{
    // The fixture is rebuilt for every test, so each test starts with an empty recall folder and a
    // count of zero saves.
    class SaveSnapTest : public ::testing::Test
    {
    protected:
        SaveSnapTest()
        {
            // The folders and project.json are created before setProjectsFolder and loadProject
            // run, so the project already exists on disk when the page loads it.
            projects = temp.folder.getChildFile ("projects");
            project = projects.getChildFile ("Song");
            project.getChildFile ("mix").createDirectory();
            project.getChildFile ("recall").createDirectory();
            project.getChildFile ("project.json").replaceWithText ("{}");

            page.setSize (1024, 672);
            page.systemType = 7;
            page.setProjectsFolder (projects.getFullPathName());
            page.loadProject ("Song");
            // The count goes up once for each save that the page reports. The tests compare it
            // with the number of files that were actually written.
            page.onRecallSnapshotSaved = [this] { ++savedCalls; };
            // The lambda returns the member as it is at the moment of the call. A test that
            // assigns scene later, as the member-order test does, still gets that scene into the
            // saved document.
            page.getEmbeddedMixScene = [this] { return scene; };
        }

        // The indices follow the order of the page's editors: 0 is the file name, 1 the title, 2
        // to 4 the artist, customer and producer, and 5 the multi-line notes. The NUL test uses
        // the same indices.
        void fill (const juce::String& name, const juce::String& title)
        {
            auto& fields = page.savePage.editors;
            fields[0]->setText (name);
            fields[1]->setText (title);
            fields[2]->setText ("Artist");
            fields[3]->setText ("Customer");
            fields[4]->setText ("Producer");
            fields[5]->setText ("two\nlines");
        }

        // This is a snapshot of all editor texts. Refused saves compare against it to show that
        // nothing typed was lost.
        juce::StringArray fieldTexts()
        {
            juce::StringArray texts;

            for (auto* field : page.savePage.editors)
                texts.add (field->getText());

            return texts;
        }

        juce::File recallFile (const juce::String& name) const  { return project.getChildFile ("recall").getChildFile (name); }

        // Members are destroyed in reverse order. The page is therefore destroyed before the
        // dialog answerer and the temporary folder it writes into.
        TempFolder temp;
        juce::File projects, project;
        DialogAnswerer dialogs;
        FileViewComponent page;
        int savedCalls = 0;
        juce::var scene;
    };

    // The scene holds a single channel entry with a fader value of 100. The member-order test
    // reads that value back through embeddedMixScene.data[0].
    juce::var makeScene()
    {
        auto* channel = new juce::DynamicObject();
        channel->setProperty ("channel", 0);
        channel->setProperty ("fader", 100);
        auto* object = new juce::DynamicObject();
        object->setProperty ("timestamp", "7 Jan 2026 3:07pm");
        object->setProperty ("data", juce::Array<juce::var> { juce::var (channel) });
        return juce::var (object);
    }
}

TEST_F (SaveSnapTest, ValidationAndOverwriteTable)
{
    // An existing file makes "Mix 1" ask about overwriting. The name maps to Mix1.json because the
    // page drops spaces from the typed name, as "Take 1" becoming Take1.json shows below.
    recallFile ("Mix1.json").replaceWithText (R"({"filename":"Mix1.json","title":"old"})");

    struct Case
    {
        const char* name;
        const char* fileName;
        const char* title;
        // A queued answer is given only to the replace question. A case that expects no question
        // queues none.
        int answer;            // -1 nothing asked, 0 Cancel, 1 Replace
        const char* box;
        bool written;
    };

    // The empty-field check comes before the existence check. A name of spaces only is accepted
    // and maps to ".json", and "Take 2/B" maps to Take2B.json. Three cases write a file, so the
    // save count ends at 3.
    const Case cases[] = {
        { "both empty",   "",      "",      -1, "Empty fields / You must enter a file name and title", false },
        { "no title",     "Take",  "",      -1, "Empty fields / You must enter a file name and title", false },
        { "no name",      "",      "Song",  -1, "Empty fields / You must enter a file name and title", false },
        { "exists, cancel",  "Mix 1", "New", 0, "A file named ''Mix 1'' already exists. Do you want to replace it? / Replacing it will overwrite its contents.", false },
        { "exists, replace", "Mix 1", "New", 1, "A file named ''Mix 1'' already exists. Do you want to replace it? / Replacing it will overwrite its contents.", true },
        { "new file",     "Take 2/B", "T",  -1, "", true },
        { "spaces only",  "   ",   "T",     -1, "", true },
    };

    for (const auto& c : cases)
    {
        // The save page is opened again in every case, because a successful save switches the page
        // to the list view.
        page.setListView (false, false);
        fill (c.fileName, c.title);
        // Clearing the boxes makes firstBox belong to this case alone.
        dialogs.boxes.clear();

        if (c.answer >= 0)
            dialogs.answer (c.answer == 1);

        const auto before = fieldTexts();
        click (*page.savePage.pageButtons[0]);

        // An empty string stands for "no box shown", which matches the cases whose box text is
        // empty.
        const juce::String firstBox = dialogs.boxes.empty() ? juce::String() : dialogs.boxes.front().title + " / " + dialogs.boxes.front().message;
        EXPECT_EQ (firstBox, juce::String (c.box)) << c.name;

        // After an empty-field refusal the first field label takes the required colour. After a
        // successful save it goes back to whitesmoke.
        const auto required = page.savePage.fieldLabels[0]->findColour (juce::Label::textColourId);

        if (juce::String (c.box).startsWith ("Empty"))
            EXPECT_EQ (required, juce::Colour (0xffff8010)) << c.name;

        if (c.written)
        {
            // fileFor applies the same name mapping as the page, so this check holds whatever
            // mapping a name goes through.
            const auto file = RecallSnapshotFile::fileFor (project.getChildFile ("recall"), c.fileName);
            const auto document = RecallSnapshotFile::load (file);
            ASSERT_TRUE (document.has_value()) << c.name;
            EXPECT_EQ ((*document)["title"].toString(), juce::String (c.title)) << c.name;
            EXPECT_EQ ((*document)["filename"].toString(), juce::String (c.fileName) + ".json") << c.name;
            EXPECT_TRUE (page.listViewShown) << c.name;
            EXPECT_EQ (page.selectedRecallSnapshotPath, file.getFullPathName()) << c.name;
            EXPECT_EQ (page.savePage.fieldLabels[0]->findColour (juce::Label::textColourId), juce::Colours::whitesmoke);
            // A successful save clears every field, so the joined texts are empty.
            EXPECT_EQ (fieldTexts().joinIntoString (""), "") << c.name;
        }
        else
        {
            // A refused or cancelled save leaves every field as typed and stays on the save page.
            EXPECT_EQ (fieldTexts(), before) << c.name;
            EXPECT_FALSE (page.listViewShown) << c.name;
        }
    }

    EXPECT_TRUE (recallFile ("Take2B.json").existsAsFile());
    EXPECT_TRUE (recallFile (".json").existsAsFile());
    EXPECT_EQ (savedCalls, 3);
}

TEST_F (SaveSnapTest, RecallSnapshotHoldsTheMembersInOrderWithTheSceneLast)
{
    scene = makeScene();
    page.setListView (false, false);

    // 2 × 136 gives 272 stored values, which is the data size checked below. The values cycle
    // through i % 128 divided by 127, a range from 0 to 1.
    for (int i = 0; i < 2 * 136; ++i)
        page.savePage.recallValues.add (RecallSnapshotFile::storedValue ((float) (i % 128) / 127.0f));

    fill ("Take 1", "First take");
    click (*page.savePage.pageButtons[0]);

    const auto file = recallFile ("Take1.json");
    const auto text = file.loadFileAsString();
    const auto document = RecallSnapshotFile::load (file);
    ASSERT_TRUE (document.has_value());

    // Member order is part of the file format: the details first, then data, with the embedded mix
    // scene last.
    EXPECT_EQ (keysOf (*document).joinIntoString (","), "filename,title,artist,customer,producer,date,type,comments,data,embeddedMixScene");
    EXPECT_EQ ((*document)["data"].size(), 272);
    EXPECT_EQ ((int) (*document)["type"], 7);
    EXPECT_EQ ((*document)["comments"].toString(), "two\nlines");
    EXPECT_EQ ((*document)["date"].toString(), RecallSnapshotFile::formatDate (juce::Time::getCurrentTime()));
    EXPECT_EQ ((int) (*document)["embeddedMixScene"]["data"][0]["fader"], 100);
    // Every line end in the file is CR LF. Once each CR LF pair is removed, no lone CR or LF is
    // left.
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));

    // The new file is marked on the recall list and the RECALL page is told.
    EXPECT_EQ (savedCalls, 1);
    // The recall list is scanned again after the save and marks the new file, at index 0, as
    // loaded.
    ASSERT_EQ (page.recallList.files.size(), 1);
    EXPECT_EQ (page.recallList.loadedIndex, 0);
    EXPECT_EQ (shownRow (page.recallList, 0).first.getButtonText(), "Loaded");

    // The values stay for a second save before the next scan.
    EXPECT_EQ (page.savePage.recallValues.size(), 272);
}

TEST_F (SaveSnapTest, RefusedWithoutAProjectOrFolderAndFailedWritesKeepTheFields)
{
    // The projects folder changed after the project was opened: the save page still has its folder.
    page.setListView (false, false);
    // Setting the projects folder again, even to the same path, drops the loaded project, so the
    // save is refused with a request to select one.
    page.setProjectsFolder (projects.getFullPathName());
    fill ("Take", "Title");
    click (*page.savePage.pageButtons[0]);
    EXPECT_EQ (dialogs.last(), "Error / Please select a project first.");
    EXPECT_EQ (page.savePage.editors[1]->getText(), "Title");
    EXPECT_FALSE (recallFile ("Take.json").exists());
    EXPECT_FALSE (page.listViewShown);

    // The project's recall folder is gone.
    page.loadProject ("Song");
    page.setListView (false, false);
    // With the project loaded again but its recall folder deleted, the save stops at the folder
    // check.
    project.getChildFile ("recall").deleteRecursively();
    fill ("Take", "Title");
    click (*page.savePage.pageButtons[0]);
    EXPECT_EQ (dialogs.last(), "No Folder Location / You must choose a folder location");

    // A folder stands where the file would go: the write fails, is reported, and everything typed stays.
    project.getChildFile ("recall").createDirectory();
    // A folder named like the target, with a file inside it, cannot be replaced by the write. The
    // name still counts as existing, so the replace question is answered first.
    recallFile ("Take.json").createDirectory();
    recallFile ("Take.json").getChildFile ("inside").create();
    dialogs.answer (true);
    click (*page.savePage.pageButtons[0]);
    EXPECT_EQ (dialogs.last(), "Error / The snapshot could not be saved: a folder of that name is in the way.");
    EXPECT_EQ (page.savePage.editors[0]->getText(), "Take");
    EXPECT_EQ (page.savePage.editors[5]->getText(), "two\nlines");
    EXPECT_FALSE (page.listViewShown);
    EXPECT_EQ (savedCalls, 0);
}

TEST_F (SaveSnapTest, MixModeWritesIntoTheMixFolderAndStays)
{
    // The flag is set beforehand so the test can show that a mix save clears it.
    page.mixList.askBeforeLoad = true;
    page.setListView (false, true);
    EXPECT_EQ (page.savePage.fieldLabels[6]->getText(), "Enter details for the current mix snapshot");
    fill ("Rough 1", "Rough");
    click (*page.savePage.pageButtons[0]);

    const auto file = project.getChildFile ("mix").getChildFile ("Rough1.json");
    const auto document = RecallSnapshotFile::load (file);
    ASSERT_TRUE (document.has_value());
    EXPECT_EQ (RecallSnapshotFile::kindOf (*document), RecallSnapshotFile::Kind::mix);
    // A mix document has no titles member.
    EXPECT_TRUE ((*document)["titles"].isVoid());
    EXPECT_FALSE (page.mixList.askBeforeLoad);
    EXPECT_FALSE (page.listViewShown);
    EXPECT_EQ (page.mixList.files.size(), 1);
    // A mix save clears the fields but stays on the save page, unlike a recall save.
    EXPECT_EQ (page.savePage.editors[0]->getText(), "");

    // Opening mix mode with an edited file fills the fields from it.
    page.savePage.editedFile = file;
    page.setListView (false, true);
    // The fields are filled from the edited file by a file job, so the jobs are finished before
    // the texts are read.
    finishFileJobs();
    EXPECT_EQ (page.savePage.editors[0]->getText(), "Rough 1");
    EXPECT_EQ (page.savePage.editors[1]->getText(), "Rough");

    // Entering the lists again clears the page; the chevron asks to leave.
    page.setListView (true, true);
    EXPECT_FALSE (page.savePage.isVisible());
    EXPECT_EQ (page.savePage.editors[0]->getText(), "");

    click (page.savePage.leaveButton);
    EXPECT_EQ (page.requestCode, 3);
}

TEST_F (SaveSnapTest, AFullDiskKeepsTheSnapshotSavedBeforeByteForByteAndSaysSo)
{
    page.setListView (false, false);

    // 48 × 136 values make the file larger than 100000 bytes. That is well above the 32768-byte
    // limit set for the second save.
    for (int i = 0; i < 48 * 136; ++i)
        page.savePage.recallValues.add (RecallSnapshotFile::storedValue ((float) (i % 128) / 127.0f));

    fill ("keep", "Keep");
    click (*page.savePage.pageButtons[0]);
    juce::MemoryBlock before;
    ASSERT_TRUE (recallFile ("keep.json").loadFileAsData (before));
    ASSERT_GT (before.getSize(), 100000u);

    page.setListView (false, false);
    fill ("keep", "Keep again");
    dialogs.answer (true);
    {
        // The limit lasts only for the scope of this block, so only the second save runs into it.
        ScopedFileSizeLimit full (32768);
        click (*page.savePage.pageButtons[0]);
    }

    EXPECT_EQ (dialogs.last(), "Error / The snapshot could not be saved: the file is larger than the system lets this program write.");
    juce::MemoryBlock after;
    ASSERT_TRUE (recallFile ("keep.json").loadFileAsData (after));
    // The earlier file is unchanged byte for byte. The recall folder holds exactly that one entry,
    // so the failed write left no other file behind.
    EXPECT_EQ (after, before);
    EXPECT_EQ (project.getChildFile ("recall").getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_EQ (page.savePage.editors[1]->getText(), "Keep again") << "what was typed stays";
    // Only the first save was reported.
    EXPECT_EQ (savedCalls, 1);
}

TEST_F (SaveSnapTest, EveryAcceptedNameSavesExactlyOneFileInsideTheRecallFolder)
{
    const auto recall = project.getChildFile ("recall");
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    // Counting the working folder's entries shows that no name, such as one starting with a tilde,
    // was resolved outside the recall folder.
    const auto workingBefore = workingFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size();

    struct Case { juce::String typed; juce::String onDisk; };
    // A tilde is kept as typed. ".." gains ".json" and becomes "...json". Names of 240 and 250
    // characters are kept whole, while 300 characters are cut to 250 before ".json" is added.
    const Case cases[] = {
        { "~x",                                    "~x.json" },
        { "~",                                     "~.json" },
        { "..",                                    "...json" },
        { juce::String::repeatedString ("n", 240), juce::String::repeatedString ("n", 240) + ".json" },
        { juce::String::repeatedString ("m", 250), juce::String::repeatedString ("m", 250) + ".json" },
        { juce::String::repeatedString ("o", 300), juce::String::repeatedString ("o", 250) + ".json" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed.toStdString());
        page.setListView (false, false);
        fill (c.typed, "Title");
        dialogs.boxes.clear();
        click (*page.savePage.pageButtons[0]);

        EXPECT_TRUE (dialogs.boxes.empty()) << dialogs.last();
        const auto files = recall.findChildFiles (juce::File::findFilesAndDirectories, false, "*");
        ASSERT_EQ (files.size(), 1);
        EXPECT_EQ (files[0].getFileName(), c.onDisk);
        EXPECT_EQ (RecallSnapshotFile::load (files[0]).value_or (juce::var())["title"].toString(), "Title");
        EXPECT_EQ (page.selectedRecallSnapshotPath, files[0].getFullPathName());
        // Deleting the file leaves the next case to find exactly one file of its own.
        files[0].deleteFile();
    }

    EXPECT_EQ (workingFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), workingBefore)
        << "nothing was written into the working folder";
}

TEST_F (SaveSnapTest, ASnapshotFileLinkedWithinTheProjectIsWrittenThroughOneLinkedOutsideIsRefusedNamingTheLink)
{
    // A project copied in from elsewhere, with links among its snapshots: "Take" leads to another snapshot of
    // the project, "Notes" to a file of the user's outside the projects folder.
    const auto other = project.getChildFile ("mix/Take.json");
    const auto outside = temp.folder.getChildFile ("home/notes.json");
    ASSERT_TRUE (AtomicFileWriter::writeText (other, "old take"));
    ASSERT_TRUE (AtomicFileWriter::writeText (outside, "{\"filename\": \"mine\"}"));
    // This link is relative and resolves to a snapshot inside the project. The Notes link points
    // to a file outside the projects folder.
    ASSERT_TRUE (SymbolicLinks::make (recallFile ("Take.json"), "../mix/Take.json"));
    ASSERT_TRUE (SymbolicLinks::make (recallFile ("Notes.json"), outside.getFullPathName()));

    // The large data makes a write through the link easy to tell apart from the short "old take"
    // text, as the size check below shows.
    for (int i = 0; i < 48 * 136; ++i)
        page.savePage.recallValues.add (RecallSnapshotFile::storedValue ((float) (i % 128) / 127.0f));

    page.setListView (false, false);
    fill ("Take", "Through");
    dialogs.answer (true);
    click (*page.savePage.pageButtons[0]);

    EXPECT_EQ (dialogs.boxes.size(), 1u) << "only the question whether to replace it";
    // The link itself is kept and its target is rewritten in place.
    EXPECT_EQ (SymbolicLinks::textOf (recallFile ("Take.json")), "../mix/Take.json");
    ASSERT_GT (other.getSize(), 100000);
    EXPECT_EQ (RecallSnapshotFile::load (other).value_or (juce::var())["title"].toString(), "Through");
    EXPECT_EQ (savedCalls, 1);

    page.setListView (false, false);
    fill ("Notes", "Out");
    dialogs.boxes.clear();
    dialogs.answer (true);
    click (*page.savePage.pageButtons[0]);

    // The refusal names both the link and its target. The outside file, its folder and the recall
    // folder's two links all stay as they were.
    EXPECT_EQ (dialogs.last(), "Error / The snapshot was not saved: \"" + recallFile ("Notes.json").getFullPathName()
                                 + "\" is a link to \"" + outside.getFullPathName() + "\", outside the project \"Song\".");
    EXPECT_EQ (outside.loadFileAsString(), "{\"filename\": \"mine\"}");
    EXPECT_EQ (SymbolicLinks::namesIn (outside.getParentDirectory()), juce::StringArray { "notes.json" });
    EXPECT_EQ (SymbolicLinks::textOf (recallFile ("Notes.json")), outside.getFullPathName());
    EXPECT_EQ (SymbolicLinks::namesIn (project.getChildFile ("recall")), (juce::StringArray { "Notes.json", "Take.json" }));
    EXPECT_EQ (page.savePage.editors[1]->getText(), "Out") << "what was typed stays";
    EXPECT_FALSE (page.listViewShown);
    EXPECT_EQ (savedCalls, 1);

    // The same link in mix mode.
    ASSERT_TRUE (SymbolicLinks::make (project.getChildFile ("mix/Rough.json"), outside.getFullPathName()));
    page.setListView (false, true);
    fill ("Rough", "Rough");
    dialogs.answer (true);
    click (*page.savePage.pageButtons[0]);
    EXPECT_TRUE (dialogs.last().startsWith ("Error / The snapshot was not saved: \"" + project.getChildFile ("mix/Rough.json").getFullPathName()));
    EXPECT_EQ (outside.loadFileAsString(), "{\"filename\": \"mine\"}");
}

TEST_F (SaveSnapTest, NotesOfASnapshotLinkedOutsideTheProjectAreRefusedNamingTheLink)
{
    const auto outside = temp.folder.getChildFile ("home/take.json");
    // The snapshot written here lies outside the project. Its bytes are kept so the test can show
    // that they never change.
    const RealSizedSnapshots snapshots (48);
    ASSERT_NE (snapshots.write (outside.getParentDirectory(), "take"), juce::File());
    juce::MemoryBlock before;
    ASSERT_TRUE (outside.loadFileAsData (before));
    ASSERT_TRUE (SymbolicLinks::make (recallFile ("Take.json"), outside.getFullPathName()));
    // The project is loaded again after the link exists, so the recall list scan finds it.
    page.loadProject ("Song");
    finishFileJobs();

    ASSERT_EQ (page.recallList.files.size(), 1);
    // The queued text answers the notes prompt that the row's edit button opens.
    dialogs.type ("new notes");
    click (shownRow (page.recallList, 0).edit);
    finishFileJobs();

    EXPECT_EQ (dialogs.last(), "Error / The notes were not saved: \"" + recallFile ("Take.json").getFullPathName()
                                 + "\" is a link to \"" + outside.getFullPathName() + "\", outside the project \"Song\".");
    juce::MemoryBlock after;
    ASSERT_TRUE (outside.loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (SymbolicLinks::textOf (recallFile ("Take.json")), outside.getFullPathName());
}

TEST_F (SaveSnapTest, NotesLongerThanTheFieldEditsAreShownInPartSaidToBeAndSavedWhole)
{
    // A snapshot whose notes another program made longer than the field edits, their line ends CR LF.
    const auto notes = juce::String::repeatedString ("Ride the bass.\r\n", 2000);
    ASSERT_GT (BoundedNoteInput::measure (notes).length, BoundedNoteInput::maxTextLength);
    const auto file = project.getChildFile ("mix").getChildFile ("Long.json");
    RecallSnapshotFile::Details details;
    details.fileName = "Long";
    details.title = "Long";
    details.comments = notes;
    // The file is written directly rather than through the page, as another program might write
    // it.
    ASSERT_TRUE (RecallSnapshotFile::write (project, file, RecallSnapshotFile::toText (RecallSnapshotFile::makeMixDocument (details, {}, 0, {}, {}))));

    page.savePage.editedFile = file;
    page.setListView (false, true);
    finishFileJobs();

    // Said once, as the page opens; the field shows the notes' beginning and takes no key.
    ASSERT_EQ (dialogs.boxes.size(), 1u);
    EXPECT_EQ (dialogs.last(), "Notes / The notes are too long to edit here: 30000 characters. The field edits up to 20000 characters."
                               "\n\nThey are shown in part, and saved as they are.");
    auto& field = *page.savePage.editors[5];
    EXPECT_TRUE (field.isReadOnly());
    // The field shows LF line ends, while the saved copy below keeps the CR LF ends of the
    // original.
    EXPECT_TRUE (field.getText().startsWith ("Ride the bass.\nRide the bass.\n"));
    EXPECT_LE (field.getText().length(), BoundedNoteInput::maxTextLength);
    EXPECT_FALSE (field.keyPressed (juce::KeyPress ('x', {}, 'x')));
    EXPECT_EQ (dialogs.boxes.size(), 1u) << dialogs.last();

    // Saved under another name, the notes are whole, their line ends as they were.
    page.savePage.editors[0]->setText ("Copy");
    click (*page.savePage.pageButtons[0]);
    const auto copy = RecallSnapshotFile::load (project.getChildFile ("mix").getChildFile ("Copy.json"));
    ASSERT_TRUE (copy.has_value()) << dialogs.last();
    EXPECT_EQ (RecallSnapshotFile::textOf (*copy, "comments"), notes);

    // The cleared page edits notes again.
    EXPECT_FALSE (field.isReadOnly());
}

TEST_F (SaveSnapTest, NotesOfAnEditedFileComeBackAsTheyWereWithAKeyTypedAtTheEnd)
{
    const auto nul = juce::String::charToString (JsonNul::standIn), mark = juce::String::charToString (JsonNul::mark);
    const juce::String notes[] = {
        "line1\r\r\nline2\r\r\nline3\r",
        "z\ra\r\r\nb\n\rc\r\n" + nul,
        "Take " + mark + nul + "\r\r\n" + nul + "\r",
        "Verse\r\nBridge\nOutro\r",
    };

    for (int i = 0; i < (int) std::size (notes); ++i)
    {
        SCOPED_TRACE (i);
        const auto file = project.getChildFile ("mix").getChildFile ("Take" + juce::String (i) + ".json");
        RecallSnapshotFile::Details details;
        details.fileName = "Take" + juce::String (i);
        details.title = "Take";
        details.comments = notes[i];
        ASSERT_TRUE (RecallSnapshotFile::write (project, file, RecallSnapshotFile::toText (RecallSnapshotFile::makeMixDocument (details, {}, 0, {}, {}))));

        page.savePage.editedFile = file;
        page.setListView (false, true);
        finishFileJobs();

        auto& field = *page.savePage.editors[5];
        // The key is typed at the end, so the saved notes must equal the original with "Q"
        // appended.
        field.moveCaretToEnd();
        EXPECT_TRUE (field.keyPressed (juce::KeyPress ('Q', {}, 'Q')));
        page.savePage.editors[0]->setText ("Copy" + juce::String (i));
        click (*page.savePage.pageButtons[0]);

        const auto copy = RecallSnapshotFile::load (project.getChildFile ("mix").getChildFile ("Copy" + juce::String (i) + ".json"));
        ASSERT_TRUE (copy.has_value()) << dialogs.last();
        EXPECT_EQ (RecallSnapshotFile::textOf (*copy, "comments"), notes[i] + "Q");
    }
}

TEST_F (SaveSnapTest, ANulInTheDetailsShowsAsItsMarkAndIsSavedAsANulUnlessTyped)
{
    const auto nul = juce::String::charToString (JsonNul::standIn), mark = juce::String::charToString (JsonNul::mark);

    // index is the field's editor index. typedAtEnd is inserted after the shown text, and saved is
    // the value the file must hold afterwards.
    struct Field { const char* key; int index; juce::String stored; juce::String typedAtEnd; juce::String saved; };

    // Typing the mark itself, as in the customer case, saves the mark and not a NUL. Only a NUL
    // that came from the file is written back as a NUL.
    const Field fields[] = {
        { "title",    1, "Ver" + nul + "se",   "!",  "Ver" + nul + "se!" },
        { "artist",   2, nul + "Band",         "",   nul + "Band" },
        { "customer", 3, "Label" + nul,        mark, "Label" + nul + mark },
        { "producer", 4, nul + nul,            "x",  nul + nul + "x" },
    };

    // A mix snapshot written by another tool, a NUL in each of its details.
    const auto file = project.getChildFile ("mix").getChildFile ("Nul.json");
    RecallSnapshotFile::Details details;
    details.fileName = "Nul";
    details.title = fields[0].stored;
    details.artist = fields[1].stored;
    details.customer = fields[2].stored;
    details.producer = fields[3].stored;
    ASSERT_TRUE (RecallSnapshotFile::write (project, file, RecallSnapshotFile::toText (RecallSnapshotFile::makeMixDocument (details, {}, 0, {}, {}))));
    ASSERT_TRUE (file.loadFileAsString().contains ("Ver\\u0000se"));

    page.savePage.editedFile = file;
    page.setListView (false, true);
    finishFileJobs();

    for (const auto& f : fields)
    {
        SCOPED_TRACE (f.key);
        auto& field = *page.savePage.editors[f.index];
        EXPECT_EQ (field.getText(), JsonNul::shown (f.stored));
        EXPECT_FALSE (field.getText().containsChar (JsonNul::standIn));
        field.moveCaretToEnd();
        field.insertTextAtCaret (f.typedAtEnd);
    }

    // The same file name already exists, so the replace question comes up and is answered yes.
    dialogs.answer (true);
    click (*page.savePage.pageButtons[0]);
    const auto saved = RecallSnapshotFile::load (file);
    ASSERT_TRUE (saved.has_value()) << dialogs.last();

    for (const auto& f : fields)
    {
        SCOPED_TRACE (f.key);
        EXPECT_EQ (RecallSnapshotFile::textOf (*saved, f.key), f.saved);
    }
}

// A disk of the test's own, filled to the last byte: only root may mount one, in a mount namespace of the copy's own.
TEST_F (SaveSnapTest, OnAFullDiskTheMessageSaysTheDiskIsFull)
{
    // The variable passes the disk folder's path to the copy of the test that mounts it.
    static constexpr const char* diskVariable = "BRISVANE_TEST_SMALL_DISK";

    // The first run re-runs this test in a fresh process under unshare -m. That copy mounts a 1 MB
    // tmpfs on the folder and then runs the test body.
    if (! FreshTestProcess::isThisOne())
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root, for a small disk of the test's own";

        const auto disk = temp.folder.getChildFile ("disk");
        ASSERT_TRUE (disk.createDirectory());
        ::setenv (diskVariable, disk.getFullPathName().toRawUTF8(), 1);
        // The mount runs first, and exec replaces the shell with the test program, given as $0
        // with its arguments, so the copy inherits the mount.
        const std::string script = std::string ("mount -t tmpfs -o size=1m tmpfs \"$") + diskVariable + "\" && exec \"$0\" \"$@\"";
        EXPECT_TRUE (FreshTestProcess::passesTheCurrentTest (120, { "/usr/bin/unshare", "-m", "/bin/sh", "-c", script }))
            << "the copy failed, or hung until its alarm";
        ::unsetenv (diskVariable);
        return;
    }

    // Inside the copy, the disk path comes from the variable set by the parent.
    const juce::File disk (juce::String::fromUTF8 (std::getenv (diskVariable)));
    const auto smallProjects = disk.getChildFile ("projects");
    ASSERT_TRUE (smallProjects.getChildFile ("Song").getChildFile ("recall").createDirectory());
    ASSERT_TRUE (smallProjects.getChildFile ("Song").getChildFile ("mix").createDirectory());
    ASSERT_TRUE (smallProjects.getChildFile ("Song").getChildFile ("project.json").replaceWithText ("{}"));
    page.setProjectsFolder (smallProjects.getFullPathName());
    page.loadProject ("Song");
    page.setListView (false, false);

    for (int i = 0; i < 48 * 136; ++i)
        page.savePage.recallValues.add (RecallSnapshotFile::storedValue ((float) (i % 128) / 127.0f));

    // Everything but the last few bytes of the disk taken, then those too.
    {
        // Zeroed 4096-byte blocks are written and flushed one by one until a write fails or 4 MiB
        // is reached. On a 1 MB disk the writing stops first, as the check below shows.
        juce::FileOutputStream filler (disk.getChildFile ("filler"));
        ASSERT_TRUE (filler.openedOk());
        const juce::HeapBlock<char> block (4096, true);

        while (filler.write (block, 4096) && filler.getStatus().wasOk() && filler.getPosition() < 4 * 1024 * 1024)
            filler.flush();
    }

    ASSERT_LT (disk.getChildFile ("filler").getSize(), 4 * 1024 * 1024) << "the disk has no end";

    // The save needs room that the full disk does not have. It is refused with a disk-full
    // message, no file is created, and the typed fields stay.
    fill ("full", "Full");
    click (*page.savePage.pageButtons[0]);

    EXPECT_EQ (dialogs.last(), "Error / The snapshot could not be saved: the disk is full.");
    EXPECT_FALSE (smallProjects.getChildFile ("Song").getChildFile ("recall").getChildFile ("full.json").exists());
    EXPECT_EQ (page.savePage.editors[1]->getText(), "Full") << "what was typed stays";
}
