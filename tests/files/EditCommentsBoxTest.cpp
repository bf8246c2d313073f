#include <gtest/gtest.h>

#include "FilesTestSupport.h"
#include "FreshTestProcess.h"
#include "RealSizedSnapshots.h"
#include "Screenshots.h"
#include "files/FileViewComponent.h"
#include "lookandfeel/BoundedNoteInput.h"
#include "lookandfeel/MultiLineTextWindow.h"

void tolerateXErrorsLikeTheProgram();

namespace
{
    /** The text field of the modal box on screen; nullptr when there is none. */
    juce::TextEditor* fieldOfModalBox()
    {
        if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
            for (auto* child : window->getChildren())
                if (auto* field = dynamic_cast<juce::TextEditor*> (child))
                    return field;

        return nullptr;
    }

    /** The texts are equal; when not, says where they part rather than printing notes of thousands of characters. */
    ::testing::AssertionResult sameText (const juce::String& actual, const juce::String& expected)
    {
        if (actual == expected)
            return ::testing::AssertionSuccess();

        int at = 0;

        while (at < actual.length() && at < expected.length() && actual[at] == expected[at])
            ++at;

        return ::testing::AssertionFailure() << actual.length() << " characters where " << expected.length()
                                             << " were expected, parting at " << at << ": \""
                                             << actual.substring (at, at + 20) << "\" against \"" << expected.substring (at, at + 20) << "\"";
    }

    void settle()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    /** The Edit box of a recall snapshot holding the note, opened as its row's Edit button opens it, and
        used through its window as the user does. */
    struct OpenEditBox
    {
        explicit OpenEditBox (const juce::String& note)
        {
            tolerateXErrorsLikeTheProgram();
            file.replaceWithText ("{\"filename\": \"take.json\", \"comments\": " + juce::JSON::toString (note) + "}");
            list.setSize (450, 100);
            list.files.add (file);
            list.editRow (0);
            finishFileJobs();
            settle();
            field = fieldOfModalBox();
        }

        ~OpenEditBox()
        {
            if (auto* box = juce::Component::getCurrentlyModalComponent())
                box->exitModalState (0);

            settle();
        }

        /** A click of the left mouse button at a point of the field, delivered to the box's window. */
        void clickAt (juce::Point<int> inField)
        {
            auto* peer = field->getPeer();
            const auto at = peer->getComponent().getLocalPoint (field, inField).toFloat();

            for (auto mods : { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::ModifierKeys() })
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                        juce::Time::currentTimeMillis());

            settle();
        }

        /** A click on the left half of the character at the index: where a user clicks to type before it. */
        void clickBefore (int index)
        {
            const auto glyph = field->getTextBounds ({ index, index + 1 }).getBounds();
            ASSERT_FALSE (glyph.isEmpty());
            clickAt ({ glyph.getX() + 1, glyph.getCentreY() });
        }

        void press (const juce::KeyPress& key)
        {
            field->getPeer()->handleKeyPress (key);
            settle();
        }

        juce::String storedNote() const
        {
            finishFileJobs();
            return juce::JSON::parse (file.loadFileAsString())["comments"].toString();
        }

        TempFolder temp;
        juce::File file = temp.folder.getChildFile ("take.json");
        FilesListComponent list;
        juce::TextEditor* field = nullptr;
    };
}

TEST (EditCommentsBox, ShowsEveryLineOfANoteAndReturnSavesIt)
{
    tolerateXErrorsLikeTheProgram();
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("take.json");
    const juce::String note ("Line one\nLine two");
    file.replaceWithText ("{\"filename\": \"take.json\", \"comments\": " + juce::JSON::toString (note) + "}");

    FilesListComponent list;
    list.setSize (450, 100);
    list.files.add (file);
    list.editRow (0);
    finishFileJobs();
    settle();

    auto* field = fieldOfModalBox();
    ASSERT_NE (field, nullptr);
    ASSERT_EQ (field->getText(), note);

    // Each line's text lies inside the part of the field that shows text, below the field's label.
    const auto shown = field->getBorder().subtractedFrom (field->getLocalBounds());

    for (const auto& line : { juce::Range<int> (0, 8), juce::Range<int> (9, 17) })
    {
        const auto bounds = field->getTextBounds (line).getBounds();
        EXPECT_FALSE (bounds.isEmpty());
        EXPECT_TRUE (shown.contains (bounds)) << note.substring (line.getStart(), line.getEnd()) << " at " << bounds.toString()
                                              << ", shown " << shown.toString();
    }

    // Return chooses Save, as it did in the one-line field: the note is stored as it was, no line added.
    field->grabKeyboardFocus();
    settle();
    ASSERT_TRUE (field->hasKeyboardFocus (false));
    ASSERT_NE (field->getPeer(), nullptr);
    field->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    finishFileJobs();

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (juce::JSON::parse (file.loadFileAsString())["comments"].toString(), note);
}

TEST (EditCommentsBox, AClickPlacesTheCaretThereAndWhatIsTypedGoesInBesideTheRestOfTheNote)
{
    const juce::KeyPress shiftReturn (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0);

    struct Case
    {
        const char* name;
        const char* note;
        int clickedBefore;
        std::vector<juce::KeyPress> typed;
        const char* stored;
    };

    const Case cases[] = {
        { "a letter put into the second line", "Line one\nLine two",       14, { juce::KeyPress ('X', {}, 'X') },           "Line one\nLine Xtwo" },
        { "Shift+Return breaks the line there", "first second\nthird line", 6,  { shiftReturn },                              "first \nsecond\nthird line" },
        { "a word and a new line typed",       "one\ntwo",                  4,  { juce::KeyPress ('a', {}, 'a'), shiftReturn }, "one\na\ntwo" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OpenEditBox box (c.note);
        ASSERT_NE (box.field, nullptr);

        box.clickBefore (c.clickedBefore);
        ASSERT_TRUE (box.field->hasKeyboardFocus (false));
        EXPECT_TRUE (box.field->getHighlightedRegion().isEmpty()) << "a click selects nothing";
        EXPECT_EQ (box.field->getCaretPosition(), c.clickedBefore);

        for (const auto& key : c.typed)
            box.press (key);

        // Return still chooses Save: the note is stored as typed, the box closed.
        box.press (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_EQ (box.storedNote(), juce::String (c.stored));
    }
}

TEST (EditCommentsBox, ALongNoteOpensAtItsFirstLineBelowItsCaption)
{
    juce::StringArray lines;

    for (int i = 1; i <= 12; ++i)
        lines.add ("Line " + juce::String (i) + " of the note");

    OpenEditBox box (lines.joinIntoString ("\n"));
    ASSERT_NE (box.field, nullptr);
    auto* window = box.field->getParentComponent();
    saveScreenshot (*window, "edit-comments-box-long-note");

    // The first line is wholly inside the part of the field that shows text; the window draws the caption
    // in the band just above the field, so the text starts below it.
    const auto shown = box.field->getBorder().subtractedFrom (box.field->getLocalBounds());
    const auto firstLine = box.field->getTextBounds ({ 0, lines[0].length() }).getBounds();
    EXPECT_TRUE (shown.contains (firstLine)) << firstLine.toString() << ", shown " << shown.toString();
    EXPECT_GE (window->getLocalArea (box.field, firstLine).getY(), box.field->getY()) << "under the caption";
}

TEST (EditCommentsBox, ANoteTooLongForTheBoxIsSaidToBeSoAndKeptWholeAndOneWithinItIsEditedAndSaved)
{
    // Laid out in the box, a note of one long word took the window's thread for minutes: in a process of its
    // own, such a regression ends at the alarm instead of hanging the run.
    BRISVANE_RUN_IN_FRESH_PROCESS (60)
    tolerateXErrorsLikeTheProgram();

    // A pasted blob: letters and digits without a space or a line break.
    auto wordOf = [] (int length)
    {
        return juce::String::repeatedString ("QmxvYjA5WH7", length / 11 + 1).substring (0, length);
    };

    auto proseOf = [] (int length)
    {
        const juce::String words ("Vocal up two dB in the last verse, bass rides hot in the bridge.\n");
        return juce::String::repeatedString (words, length / words.length() + 1).substring (0, length);
    };

    struct Case
    {
        const char* name;
        juce::String note;
        bool fitsTheBox;
    };

    const auto maxRun = BoundedNoteInput::maxRunLength, maxText = BoundedNoteInput::maxTextLength;

    // Long runs share the bound on the longest: their lengths squared add up to at most its square.
    const Case cases[] = {
        { "one word of 100,000 characters",          wordOf (100000),                                                false },
        { "a word one longer than the box holds",    "Take " + wordOf (maxRun + 1),                                  false },
        { "two words each of 4/5 of the longest",    wordOf (maxRun * 4 / 5) + " " + wordOf (maxRun * 4 / 5),        false },
        { "words one more than the box holds",       proseOf (maxText + 1),                                          false },
        { "a word one short of the bound",           wordOf (maxRun - 1),                                            true },
        { "two words each of 7/10 of the longest",   wordOf (maxRun * 7 / 10) + " " + wordOf (maxRun * 7 / 10 - 1),  true },
        { "words one short of the bound",            proseOf (maxText - 1),                                          true },
    };

    // The FILE page of an SSL 9000 K with a project of recall snapshots as the program writes them.
    TempFolder temp;
    const auto projects = temp.folder.getChildFile ("projects");
    const auto recall = projects.getChildFile ("Song").getChildFile ("recall");
    recall.createDirectory();
    projects.getChildFile ("Song").getChildFile ("mix").createDirectory();
    RealSizedSnapshots snapshots;
    juce::Array<juce::File> files;

    for (int i = 0; i < (int) std::size (cases); ++i)
        files.add (snapshots.write (recall, "take" + juce::String (i), cases[i].note));

    ASSERT_FALSE (files.contains (juce::File()));

    DialogAnswerer dialogs;
    MessageBoxes::setTextPresenter ({});
    FileViewComponent page;
    page.setSize (1024, 672);
    page.systemType = 7;
    page.setProjectsFolder (projects.getFullPathName());
    page.loadProject ("Song");

    const auto until = juce::Time::getMillisecondCounter() + 20000;

    while (page.recallList.files.size() < files.size() && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    ASSERT_EQ (page.recallList.files.size(), files.size());

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const auto& file = files.getReference (i);
        const auto stored = file.loadFileAsString();
        dialogs.boxes.clear();

        click (shownRow (page.recallList, page.recallList.files.indexOf (file)).edit);
        settle();

        if (! c.fitsTheBox)
        {
            // No box: a message says why, and the file keeps the note whole.
            EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
            ASSERT_EQ (dialogs.boxes.size(), 1u);
            EXPECT_EQ (dialogs.boxes[0].title, "Edit Comments");
            EXPECT_TRUE (dialogs.boxes[0].message.startsWith ("The comments are too long to edit here: "
                                                              + juce::String (c.note.length()) + " characters, the longest run "))
                << dialogs.boxes[0].message;
            EXPECT_TRUE (dialogs.boxes[0].message.contains ("The file keeps the comments as they are."));
            finishFileJobs();
            EXPECT_TRUE (sameText (file.loadFileAsString(), stored));
            EXPECT_TRUE (sameText (juce::JSON::parse (file.loadFileAsString())["comments"].toString(), c.note));
            continue;
        }

        // The box holds every character of the note; one typed at its end is saved with all the others.
        auto* field = fieldOfModalBox();
        ASSERT_NE (field, nullptr);
        EXPECT_TRUE (dialogs.boxes.empty());
        EXPECT_TRUE (sameText (field->getText(), c.note));
        field->grabKeyboardFocus();
        settle();
        field->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::endKey, juce::ModifierKeys::commandModifier, 0));
        field->getPeer()->handleKeyPress (juce::KeyPress ('z', {}, 'z'));
        field->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        settle();
        finishFileJobs();

        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        const auto saved = juce::JSON::parse (file.loadFileAsString());
        EXPECT_TRUE (sameText (saved["comments"].toString(), c.note + "z"));
        EXPECT_EQ (saved["title"].toString(), "take" + juce::String (i));
    }
}

TEST (EditCommentsBox, WhatIsTypedOrPastedIntoTheBoxIsCutWhereItWouldPassTheBoxsBounds)
{
    // Pasted whole, such text took the window's thread for minutes.
    BRISVANE_RUN_IN_FRESH_PROCESS (60)

    const auto maxRun = BoundedNoteInput::maxRunLength;
    const auto word = juce::String::repeatedString ("Q", 100000);
    const auto prose = juce::String::repeatedString ("Ride the bass. ", 100000 / 15);
    const auto part = juce::String::repeatedString ("A", maxRun * 3 / 5);
    const auto full = juce::String::repeatedString ("A", maxRun);

    struct Case
    {
        const char* name;
        juce::String note;
        int caret;
        /** What is pasted at the caret (one character: typed); empty: Backspace there instead. */
        juce::String pasted;
        juce::String stored;
    };

    const Case cases[] = {
        { "a word of 100,000 pasted after a word",      "Take one",       8, word,  "Take one" + word.substring (0, maxRun - 3) },
        { "a word of 100,000 pasted after a space",     "Take one ",      9, word,  "Take one " + word.substring (0, maxRun) },
        { "words of 100,000 pasted",                    "Take one\n",     9, prose, "Take one\n" + prose.substring (0, BoundedNoteInput::maxTextLength - 9) },
        { "a key typed into a word at the bound",       full,             5, "x",   full },
        { "a key typed after a word at the bound",      full + " b",      maxRun + 1, "x", full + " xb" },
        { "a word pasted beside one at the bound",      full + " ",       maxRun + 1, word, full + " " + word.substring (0, BoundedNoteInput::shortRunLength) },
        { "the space between two long words deleted",   part + " " + part, part.length() + 1, {}, part + " " + part },
        { "the space between two short words deleted",  "one two",        4, {},    "onetwo" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OpenEditBox box (c.note);
        ASSERT_NE (box.field, nullptr);
        box.field->grabKeyboardFocus();
        settle();
        ASSERT_TRUE (box.field->hasKeyboardFocus (false));
        box.field->setCaretPosition (c.caret);

        if (c.pasted.isEmpty())
            box.press (juce::KeyPress (juce::KeyPress::backspaceKey));
        else if (c.pasted.length() == 1)
            box.press (juce::KeyPress (c.pasted[0], {}, c.pasted[0]));
        else
            box.field->insertTextAtCaret (c.pasted);

        EXPECT_TRUE (sameText (box.field->getText(), c.stored));
        box.press (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (sameText (box.storedNote(), c.stored));
    }
}
