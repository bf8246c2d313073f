#include <gtest/gtest.h>

#include "FilesTestSupport.h"
#include "FreshTestProcess.h"
#include "Screenshots.h"
#include "files/FileViewComponent.h"
#include "lookandfeel/BoundedNoteInput.h"

void tolerateXErrorsLikeTheProgram();

// The save page as the user meets it: the FILE page on screen after a channel scan, the mouse and keys
// delivered by the window's peer, as the display delivers them.
namespace
{
    class SavePageOnScreen : public ::testing::Test
    {
    protected:
        SavePageOnScreen()
        {
            tolerateXErrorsLikeTheProgram();

            const auto projects = temp.folder.getChildFile ("projects");
            project = projects.getChildFile ("Song");
            project.getChildFile ("mix").createDirectory();
            project.getChildFile ("recall").createDirectory();
            project.getChildFile ("project.json").replaceWithText ("{}");

            window.setSize (1024, 672);
            window.addAndMakeVisible (page);
            page.setBounds (window.getLocalBounds());
            page.systemType = 7;
            page.setProjectsFolder (projects.getFullPathName());
            page.loadProject ("Song");
            page.setListView (true, false);

            window.addToDesktop (0);
            window.setVisible (true);
            window.toFront (true);
            pump();

            // What the end of a scan does.
            page.setListView (false, false);
            page.savePage.recallValues = { 0.0, 0.5, 1.0 };
            pump();
        }

        ~SavePageOnScreen() override
        {
            window.removeFromDesktop();
        }

        static void pump()  { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

        /** A press and release of the left button at a point of the page. */
        void clickAt (juce::Point<int> pointInPage)
        {
            const auto at = window.getLocalPoint (&page, pointInPage).toFloat();
            const auto now = juce::Time::currentTimeMillis();
            auto* peer = window.getPeer();
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, now);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                    juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, now + 1);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, now + 2);
            pump();
        }

        /** Clicks the middle of a field of the save page. */
        void clickInto (juce::TextEditor& field)
        {
            clickAt (page.getLocalArea (&field, field.getLocalBounds()).getCentre());
        }

        /** Keys as the display hands them to the window: printable characters, "\n" for Return. */
        void type (const juce::String& text)
        {
            for (auto c : text)
            {
                const auto key = c == '\n' ? juce::KeyPress (juce::KeyPress::returnKey)
                                           : juce::KeyPress ((int) c, {}, c);
                window.getPeer()->handleKeyPress (key);
            }

            pump();
        }

        TempFolder temp;
        juce::File project;
        DialogAnswerer dialogs;
        juce::Component window;
        FileViewComponent page;
    };
}

TEST_F (SavePageOnScreen, AClickInTheMiddleOfTheFileNameFieldFocusesItAndTypingLandsThere)
{
    auto& fields = page.savePage.editors;
    ASSERT_TRUE (page.savePage.isShowing());
    saveScreenshot (page, "file-page-save-page-after-a-scan");

    for (int i : { 1, 0 })
    {
        SCOPED_TRACE (i);
        clickInto (*fields[i]);
        EXPECT_TRUE (fields[i]->hasKeyboardFocus (false));
    }

    type ("Take");
    EXPECT_EQ (fields[0]->getText(), "Take");
    EXPECT_EQ (fields[1]->getText(), "");
    saveScreenshot (page, "file-page-save-page-file-name-typed");

    // Nothing of the page is drawn over what was typed.
    const auto area = page.getLocalArea (fields[0], fields[0]->getLocalBounds());
    const auto underMiddle = page.getComponentAt (area.getCentre());
    EXPECT_TRUE (underMiddle == fields[0] || fields[0]->isParentOf (underMiddle));
}

TEST_F (SavePageOnScreen, ReturnInNotesKeepsItsLineBreakInTheFileTheRowAndTheEditBox)
{
    auto& fields = page.savePage.editors;
    clickInto (*fields[0]);
    type ("Notes");
    clickInto (*fields[1]);
    type ("Verse");
    clickInto (*fields[5]);
    type ("line one\nline two");
    ASSERT_EQ (fields[5]->getText(), "line one\nline two");

    click (*page.savePage.pageButtons[0]);
    const auto file = project.getChildFile ("recall").getChildFile ("Notes.json");
    ASSERT_TRUE (file.existsAsFile()) << dialogs.last();
    EXPECT_EQ (juce::JSON::parse (file.loadFileAsString())["comments"].toString(), "line one\nline two");

    ASSERT_EQ (page.recallList.files.size(), 1);
    EXPECT_EQ (shownRow (page.recallList, 0).lines[3].getText(), "line one");
    saveScreenshot (page, "file-page-recall-row-with-two-line-notes");

    dialogs.answer (false);
    click (shownRow (page.recallList, 0).edit);
    ASSERT_FALSE (dialogs.boxes.empty());
    EXPECT_EQ (dialogs.boxes.back().title, "Edit Comments");
    EXPECT_EQ (dialogs.boxes.back().text, "line one\nline two");
    EXPECT_TRUE (dialogs.boxes.back().multiLine);

    // The box itself, as the program shows it: its field holds both lines, and saving keeps them.
    MessageBoxes::setTextPresenter ({});
    click (shownRow (page.recallList, 0).edit);
    auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);
    juce::TextEditor* field = nullptr;

    for (auto* child : box->getChildren())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            field = editor;

    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "line one\nline two");
    box->exitModalState (1);
    pump();
    finishFileJobs();
    EXPECT_EQ (juce::JSON::parse (file.loadFileAsString())["comments"].toString(), "line one\nline two");
}

TEST_F (SavePageOnScreen, NotesPastedOrTypedAreKeptWholeOrCutWithAWarningAndTheEditBoxOpensWhatWasSaved)
{
    // Pasted whole into a field that wraps, a long word took the page's thread for minutes: in a process of
    // its own, such a regression ends at the alarm instead of hanging the run.
    BRISVANE_RUN_IN_FRESH_PROCESS (60)

    const auto maxText = BoundedNoteInput::maxTextLength;
    const auto word = juce::String::repeatedString ("QmxvYjA5WH7", 100000 / 11 + 1).substring (0, 100000);
    const auto prose = juce::String::repeatedString ("Ride the bass. ", 100000 / 15);
    const juce::String note ("Vocal up two dB in the last verse,\nbass rides hot in the bridge. Faders as at the top of the mix.");
    const auto address = "https://share.example-cloud.net/s/stems/2026-01-07/Song_Mix?token="
                           + juce::String::repeatedString ("a8F3kQ0zX7pL2mN9bV4cR6tY1wE5uI", 8).substring (0, 215);
    const auto links = "Stems:\n" + address + "\n" + address + "1\n" + address + "2\n" + address + "3";

    struct Case
    {
        const char* name;
        /** Pasted with Ctrl+V, or else typed key by key. */
        bool pasted;
        juce::String notes, kept;
        /** What the warning says went in; empty: no warning. */
        juce::String said;
    };

    const Case cases[] = {
        { "a word of 100,000 pasted",             true,  word,  word.substring (0, maxText), "20,000 of the 100,000 characters pasted went in" },
        { "prose of 99,990 pasted",               true,  prose, prose.substring (0, maxText), "20,000 of the 99,990 characters pasted went in" },
        { "a word of 5,000 pasted",               true,  word.substring (0, 5000), word.substring (0, 5000), {} },
        { "four web addresses pasted",            true,  links, links, {} },
        { "an ordinary note pasted",              true,  note,  note, {} },
        { "an ordinary note typed",               false, note,  note, {} },
    };

    auto& fields = page.savePage.editors;

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        page.setListView (false, false);
        pump();
        clickInto (*fields[0]);
        type ("Take" + juce::String (i));
        clickInto (*fields[1]);
        type ("Verse");
        clickInto (*fields[5]);
        ASSERT_TRUE (fields[5]->hasKeyboardFocus (false));
        EXPECT_TRUE (BoundedNoteInput::wraps (*fields[5])) << "an empty notes field wraps";
        dialogs.boxes.clear();

        if (c.pasted)
        {
            juce::SystemClipboard::copyTextToClipboard (c.notes);
            window.getPeer()->handleKeyPress (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0));
            pump();
        }
        else
        {
            type (c.notes);
        }

        // A cut is said at once, before anything is saved.
        const auto held = fields[5]->getText();
        EXPECT_EQ (held.length(), c.kept.length());
        EXPECT_TRUE (held == c.kept) << "the field holds another text";

        if (c.said.isEmpty())
        {
            EXPECT_TRUE (dialogs.boxes.empty()) << dialogs.last();
        }
        else
        {
            ASSERT_EQ (dialogs.boxes.size(), 1u);
            EXPECT_TRUE (dialogs.boxes[0].message.startsWith ("The notes hold at most 20,000 characters: ")) << dialogs.last();
            EXPECT_TRUE (dialogs.boxes[0].message.contains (c.said)) << dialogs.last();
        }

        click (*page.savePage.pageButtons[0]);
        const auto file = project.getChildFile ("recall").getChildFile ("Take" + juce::String (i) + ".json");
        ASSERT_TRUE (file.existsAsFile()) << dialogs.last();
        EXPECT_TRUE (juce::JSON::parse (file.loadFileAsString())["comments"].toString() == c.kept) << "the file holds another note";

        // The Edit box opens on the note saved, rather than saying it is too long.
        dialogs.boxes.clear();
        dialogs.answer (false);
        click (shownRow (page.recallList, page.recallList.files.indexOf (file)).edit);
        ASSERT_EQ (dialogs.boxes.size(), 1u);
        EXPECT_EQ (dialogs.boxes[0].title, "Edit Comments");
        EXPECT_TRUE (dialogs.boxes[0].multiLine) << dialogs.boxes[0].message;
        EXPECT_TRUE (dialogs.boxes[0].text == c.kept) << "the box holds another note";
    }
}

TEST_F (SavePageOnScreen, TheFileNameFieldHasTheKeyboardAsSoonAsThePageShows)
{
    auto& fields = page.savePage.editors;

    // Opened by the end of a scan while the FILE page was on screen.
    ASSERT_TRUE (page.savePage.isShowing());
    EXPECT_TRUE (fields[0]->hasKeyboardFocus (false));
    type ("Take");
    EXPECT_EQ (fields[0]->getText(), "Take");

    // Opened while another page was on screen: the field has the keyboard once the FILE page shows.
    page.setListView (true, false);
    page.setVisible (false);
    page.setListView (false, false);
    pump();
    page.setVisible (true);
    pump();
    EXPECT_TRUE (fields[0]->hasKeyboardFocus (false));
    type ("Verse");
    EXPECT_EQ (fields[0]->getText(), "Verse");
}
