#include <gtest/gtest.h>

#include "FilesTestSupport.h"
#include "HeldFileJobs.h"
#include "files/FileViewComponent.h"

#include <memory>
#include <utility>

// The Edit box and the save page read snapshots of up to 8 MB, and Save writes one back: none of that may
// hold up the message thread. Each test holds the file jobs' thread on a job of its own, so that whatever
// the page does on the message thread is over before any file is touched, then lets it go.
namespace
{
    juce::File writeRecall (const juce::File& folder, const juce::String& comments)
    {
        const auto file = folder.getChildFile ("take.json");
        file.replaceWithText (R"({"filename":"take.json","title":"Take","comments":)" + juce::JSON::toString (comments) + "}");
        return file;
    }

    class FileJobsOffMessageThread : public ::testing::Test
    {
    protected:
        FileJobsOffMessageThread()
        {
            list->setSize (912, 200);
            list->files.add (file);
            list->drawRows();
        }

        /** The Edit button's click as the button runs it. */
        void clickEdit()
        {
            shownRow (*list, 0).edit.onClick();
        }

        TempFolder temp;
        DialogAnswerer dialogs;
        juce::File file = writeRecall (temp.folder, "at the click");
        std::unique_ptr<FilesListComponent> list = std::make_unique<FilesListComponent>();
    };
}

TEST_F (FileJobsOffMessageThread, EditOpensItsBoxWithWhatTheJobReadAndSavesThroughIt)
{
    MessageBoxes::TextAnswer answer;
    MessageBoxes::setTextPresenter ([&] (const MessageBoxes::Box& box, MessageBoxes::TextAnswer a)
    {
        dialogs.boxes.push_back (box);
        answer = std::move (a);
    });

    HeldFileJobs held;
    clickEdit();
    clickEdit();

    // The click has returned without reading: no box yet, and what the file holds by the time the job
    // reads it is what the box shows.
    EXPECT_TRUE (dialogs.boxes.empty());
    writeRecall (temp.folder, "when read");
    held.letGo();
    finishFileJobs();

    ASSERT_EQ (dialogs.boxes.size(), 1u) << "one box for two quick clicks";
    EXPECT_EQ (dialogs.boxes[0].title, "Edit Comments");
    EXPECT_EQ (dialogs.boxes[0].text, "when read");
    ASSERT_NE (answer, nullptr);

    // Save: the file is read again and written by the job, after the answer has returned.
    HeldFileJobs heldAgain;
    answer (1, "saved");
    EXPECT_EQ (juce::JSON::parse (file.loadFileAsString())["comments"].toString(), "when read");
    heldAgain.letGo();
    finishFileJobs();

    const auto saved = juce::JSON::parse (file.loadFileAsString());
    EXPECT_EQ (saved["comments"].toString(), "saved");
    EXPECT_EQ (saved["title"].toString(), "Take");
    EXPECT_EQ (shownRow (*list, 0).lines[3].getText(), "saved");

    // The box has been answered: the next click opens a box again.
    clickEdit();
    finishFileJobs();
    EXPECT_EQ (dialogs.boxes.size(), 2u);
}

TEST_F (FileJobsOffMessageThread, AListGoneBeforeTheJobEndsIsNotTouchedAndTheNoteIsStillSaved)
{
    {
        HeldFileJobs held;
        clickEdit();
        list.reset();
        held.letGo();
        finishFileJobs();
        EXPECT_TRUE (dialogs.boxes.empty());
    }

    list = std::make_unique<FilesListComponent>();
    list->setSize (912, 200);
    list->files.add (file);
    list->drawRows();

    MessageBoxes::TextAnswer answer;
    MessageBoxes::setTextPresenter ([&] (const MessageBoxes::Box&, MessageBoxes::TextAnswer a) { answer = std::move (a); });
    clickEdit();
    finishFileJobs();
    ASSERT_NE (answer, nullptr);

    HeldFileJobs held;
    answer (1, "kept");
    list.reset();
    held.letGo();
    finishFileJobs();
    EXPECT_EQ (juce::JSON::parse (file.loadFileAsString())["comments"].toString(), "kept");
}

TEST_F (FileJobsOffMessageThread, TheSavePageIsFilledFromTheEditedFileOnceTheJobHasReadIt)
{
    const auto project = temp.folder.getChildFile ("projects").getChildFile ("Song");
    project.getChildFile ("mix").createDirectory();
    project.getChildFile ("recall").createDirectory();
    const auto edited = project.getChildFile ("mix").getChildFile ("Rough1.json");
    auto writeEdited = [&] (const char* name, const char* comments)
    {
        edited.replaceWithText (R"({"filename":")" + juce::String (name) + R"(","titles":null,"title":"Rough","comments":)"
                                + juce::JSON::toString (juce::String (comments)) + "}");
    };

    struct Case
    {
        const char* name;
        bool switchedToListsMeanwhile;
        bool pageGoneMeanwhile;
        const char* fileName;
        const char* notes;
    };

    const Case cases[] = {
        { "read after the switch",           false, false, "Rough2", "two\nlines" },
        { "lists shown before the read ends", true, false, "",       "" },
        { "page gone before the read ends",  false, true,  "",       "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto page = std::make_unique<FileViewComponent>();
        page->setSize (1024, 672);
        page->systemType = 7;
        page->setProjectsFolder (project.getParentDirectory().getFullPathName());
        page->loadProject ("Song");
        page->savePage.editedFile = edited;
        writeEdited ("Rough1.json", "at the switch");

        HeldFileJobs held;
        page->setListView (false, true);
        EXPECT_EQ (page->savePage.editors[0]->getText(), "");

        // What the fields show is what the file holds when the job reads it, after the switch has returned.
        writeEdited ("Rough2.json", "two\nlines");

        if (c.switchedToListsMeanwhile)
            page->setListView (true, true);

        if (c.pageGoneMeanwhile)
            page.reset();

        held.letGo();
        finishFileJobs();

        if (page != nullptr)
        {
            EXPECT_EQ (page->savePage.editors[0]->getText(), c.fileName);
            EXPECT_EQ (page->savePage.editors[5]->getText(), c.notes);
        }
    }
}

TEST_F (FileJobsOffMessageThread, ANoteSavedWhileTheQueueIsFullIsNeverDropped)
{
    struct Case
    {
        const char* name;
        bool typedTextRoomFullToo;
    };

    // Reads the pages asked for fill the ordinary room: the note waits its turn. Should even the room kept
    // for typed notes be full, the box comes back with the note and says why.
    const Case cases[] = {
        { "ordinary room full",            false },
        { "room for typed notes full too", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::String typed ("typed while the disk was slow\n" + juce::String (c.name));
        dialogs.boxes.clear();
        MessageBoxes::TextAnswer answer;
        MessageBoxes::setTextPresenter ([&] (const MessageBoxes::Box& box, MessageBoxes::TextAnswer a)
        {
            dialogs.boxes.push_back (box);
            answer = std::move (a);
        });

        clickEdit();
        finishFileJobs();
        ASSERT_EQ (dialogs.boxes.size(), 1u);
        ASSERT_NE (answer, nullptr);
        const auto before = file.loadFileAsString();

        {
            HeldFileJobs held;
            held.fill (BackgroundFileJobs::Room::ordinary);

            if (c.typedTextRoomFullToo)
                held.fill (BackgroundFileJobs::Room::typedText);

            auto save = std::exchange (answer, nullptr);
            save (1, typed);

            if (c.typedTextRoomFullToo)
            {
                ASSERT_EQ (dialogs.boxes.size(), 2u) << "the box is shown again";
                EXPECT_EQ (dialogs.boxes[1].title, "Edit Comments");
                EXPECT_EQ (dialogs.boxes[1].text, typed);
                EXPECT_TRUE (dialogs.boxes[1].message.startsWith ("Not saved yet")) << dialogs.boxes[1].message;
                EXPECT_TRUE (dialogs.boxes[1].multiLine);
                ASSERT_NE (answer, nullptr);
            }
            else
            {
                EXPECT_EQ (dialogs.boxes.size(), 1u) << dialogs.last();
            }
        }

        finishFileJobs();

        if (c.typedTextRoomFullToo)
        {
            EXPECT_EQ (file.loadFileAsString(), before) << "nothing written while the box is up again";

            // Its file counts as being edited while the box is up again: Edit opens no second box.
            clickEdit();
            finishFileJobs();
            ASSERT_EQ (dialogs.boxes.size(), 2u) << dialogs.last();
            std::exchange (answer, nullptr) (1, dialogs.boxes[1].text);
            finishFileJobs();
        }

        EXPECT_EQ (juce::JSON::parse (file.loadFileAsString())["comments"].toString(), typed);
        EXPECT_EQ (dialogs.boxes.size(), c.typedTextRoomFullToo ? 2u : 1u) << "no error shown: " << dialogs.last();
        EXPECT_EQ (shownRow (*list, 0).lines[3].getText(), juce::String ("typed while the disk was slow"));
    }
}
