#include <gtest/gtest.h>

#include "FilesTestSupport.h"
#include "FreshTestProcess.h"
#include "PumpUntil.h"
#include "RealSizedSnapshots.h"
#include "Screenshots.h"
#include "core/JsonNul.h"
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

    /** The text repeated and cut to this many characters. */
    juce::String repeatedTo (const juce::String& text, int length)
    {
        return juce::String::repeatedString (text, length / text.length() + 1).substring (0, length);
    }

    /** A link to a session's stems as a file-sharing service gives it: 282 characters without a space. */
    juce::String addressOf (int n)
    {
        const auto start = "https://share.example-cloud.net/s/stems/2026-01-07/Song_Mix_v" + juce::String (n) + "?token=";
        return start + repeatedTo ("a8F3kQ0zX7pL2mN9bV4cR6tY1wE5uI", 282 - start.length());
    }

    /** A path of 200 characters to a file of the session. */
    juce::String pathOf (int n)
    {
        const auto end = "/Bounce_" + juce::String (n) + ".wav";
        return repeatedTo ("/Volumes/Studio_B_Archive/Clients/Long_Band_Name/Album_Sessions_2026", 200 - end.length()) + end;
    }

    /** Text of a language written without spaces. */
    juce::String japaneseOf (int length)
    {
        return repeatedTo (juce::String::fromUTF8 ("録音の記録。ボーカルは最後のヴァースで二デシベル上げ、ブリッジのベースは少し強め。"), length);
    }

    juce::String proseOf (int length)
    {
        return repeatedTo ("Vocal up two dB in the last verse, bass rides hot in the bridge.\n", length);
    }

    /** The FILE page of a console with recall, with a project of real-sized recall snapshots holding these
        comments and real-sized mix snapshots holding these scene notes, each its own file; Edit is clicked
        on a row as the user clicks it. */
    struct PageWithNotes
    {
        explicit PageWithNotes (const juce::StringArray& notes, const juce::StringArray& sceneNotes = {})
        {
            tolerateXErrorsLikeTheProgram();
            const auto projects = temp.folder.getChildFile ("projects");
            const auto recall = projects.getChildFile ("Song").getChildFile ("recall");
            const auto mix = projects.getChildFile ("Song").getChildFile ("mix");
            recall.createDirectory();
            mix.createDirectory();

            for (int i = 0; i < notes.size(); ++i)
                files.add (snapshots.write (recall, "take" + juce::String (i), notes[i]));

            for (int i = 0; i < sceneNotes.size(); ++i)
                mixFiles.add (writeMix (mix, "scene" + juce::String (i), sceneNotes[i]));

            MessageBoxes::setTextPresenter ({});
            page.setSize (1024, 672);
            page.systemType = 7;
            page.setProjectsFolder (projects.getFullPathName());
            page.loadProject ("Song");

            const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) patientWaitMs;

            while ((page.recallList.files.size() < files.size() || page.mixList.files.size() < mixFiles.size())
                   && juce::Time::getMillisecondCounter() < until)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        /** A mix snapshot as large as a recall snapshot of 48 channels, its strips titled, holding the notes. */
        juce::File writeMix (const juce::File& mix, const juce::String& name, const juce::String& notes) const
        {
            auto document = juce::JSON::parse (snapshots.text (name));
            juce::Array<juce::var> titles;

            for (int channel = 1; channel <= 48; ++channel)
                titles.add ("Strip " + juce::String (channel));

            document.getDynamicObject()->setProperty ("titles", titles);
            document.getDynamicObject()->setProperty ("notes", notes);
            const auto target = RecallSnapshotFile::fileFor (mix, name);
            return RecallSnapshotFile::write (mix.getParentDirectory(), target, RecallSnapshotFile::toText (document)) ? target : juce::File();
        }

        /** The list whose row shows the file: the mix list for a mix snapshot, else the recall list. */
        FilesListComponent& listOf (const juce::File& file)
        {
            return mixFiles.contains (file) ? page.mixList : page.recallList;
        }

        /** Clicks Edit on the file's row; the field of the box it opened, or nullptr. */
        juce::TextEditor* edit (const juce::File& file)
        {
            juce::TextEditor* field = nullptr;
            clickEdit (file, field);
            return field;
        }

        void clickEdit (const juce::File& file, juce::TextEditor*& opened)
        {
            dialogs.boxes.clear();

            // Clicked at once: a click delivered later could land after the page's rescan has put the
            // file saved last at the top, on the row of another file.
            auto& list = listOf (file);
            auto& edit = shownRow (list, list.files.indexOf (file)).edit;
            ASSERT_TRUE (edit.isVisible() && edit.isEnabled());
            edit.onClick();
            finishFileJobs();
            settle();

            if (auto* field = fieldOfModalBox())
            {
                field->grabKeyboardFocus();
                settle();
                opened = field;
            }
        }

        /** The keys pressed in the focused field, then Return (Save), the saving finished. */
        static void pressThenSave (juce::TextEditor& field, const std::vector<juce::KeyPress>& keys)
        {
            for (const auto& key : keys)
                field.getPeer()->handleKeyPress (key);

            field.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
            settle();
            finishFileJobs();
        }

        TempFolder temp;
        RealSizedSnapshots snapshots;
        juce::Array<juce::File> files, mixFiles;
        DialogAnswerer dialogs;
        FileViewComponent page;
    };

    const juce::KeyPress ctrlEnd (juce::KeyPress::endKey, juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress ctrlHome (juce::KeyPress::homeKey, juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress shiftReturn (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0);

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

TEST (EditCommentsBox, EveryNoteUpToWhatTheBoxHoldsOpensWhateverItsRunsAndIsSavedWithAKeyTyped)
{
    // Laid out with its words wrapped, a note of one long word took the window's thread for minutes: in a
    // process of its own, such a regression ends at the alarm instead of hanging the run.
    BRISVANE_RUN_IN_FRESH_PROCESS (60)

    juce::StringArray addresses { "Stems for the mix:", "Bounced at the end of the day." }, paths { "Bounces:" };

    for (int i = 0; i < 4; ++i)
        addresses.insert (1 + i, addressOf (i));

    for (int i = 0; i < 7; ++i)
        paths.add (pathOf (i));

    struct Case
    {
        const char* name;
        juce::String note;
        bool opens;
        /** The field wraps the note's words (its runs are short): it does not scroll sideways. */
        bool wraps;
    };

    const auto maxText = BoundedNoteInput::maxTextLength;

    const Case cases[] = {
        { "two lines and four web addresses of 282 characters", addresses.joinIntoString ("\n"),   true,  false },
        { "seven paths of 200 characters",                      paths.joinIntoString ("\n"),       true,  false },
        { "1,500 characters of Japanese, without a space",      japaneseOf (1500),                 true,  false },
        { "one word one short of what the box holds",           repeatedTo ("QmxvYjA5WH7", maxText - 1), true, false },
        { "prose one short of what the box holds",              proseOf (maxText - 1),             true,  true },
        { "prose ending in a word of 500",                      proseOf (2000) + " " + repeatedTo ("W", 500), true, true },
        { "one word of 100,000 characters",                     repeatedTo ("QmxvYjA5WH7", 100000), false, false },
        { "prose one longer than the box holds",                proseOf (maxText + 1),             false, false },
    };

    juce::StringArray notes;

    for (const auto& c : cases)
        notes.add (c.note);

    PageWithNotes files (notes);
    ASSERT_FALSE (files.files.contains (juce::File()));
    ASSERT_EQ (files.page.recallList.files.size(), files.files.size());

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const auto& file = files.files.getReference (i);
        const auto stored = file.loadFileAsString();
        auto* field = files.edit (file);

        if (! c.opens)
        {
            // No box: a message says why, and the file keeps the note whole.
            EXPECT_EQ (field, nullptr);
            ASSERT_EQ (files.dialogs.boxes.size(), 1u);
            EXPECT_EQ (files.dialogs.boxes[0].title, "Edit Comments");
            EXPECT_TRUE (files.dialogs.boxes[0].message.startsWith ("The comments are too long to edit here: "
                                                                    + juce::String (c.note.length()) + " characters."))
                << files.dialogs.boxes[0].message;
            EXPECT_TRUE (files.dialogs.boxes[0].message.contains ("The file keeps the comments as they are."));
            finishFileJobs();
            EXPECT_TRUE (sameText (file.loadFileAsString(), stored));
            continue;
        }

        // The box holds every character of the note; one typed at its end is saved with all the others.
        ASSERT_NE (field, nullptr);
        EXPECT_TRUE (files.dialogs.boxes.empty()) << files.dialogs.last();
        EXPECT_TRUE (sameText (field->getText(), c.note));
        EXPECT_EQ (BoundedNoteInput::wraps (*field), c.wraps);
        PageWithNotes::pressThenSave (*field, { ctrlEnd, juce::KeyPress ('z', {}, 'z') });

        EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_TRUE (files.dialogs.boxes.empty()) << files.dialogs.last();
        const auto saved = juce::JSON::parse (file.loadFileAsString());
        EXPECT_TRUE (sameText (saved["comments"].toString(), c.note + "z"));
        EXPECT_EQ (saved["title"].toString(), "take" + juce::String (i));
    }
}

TEST (EditCommentsBox, ANoteKeepsItsOwnLineEndsAndOneSavedUnchangedIsNotWrittenAgain)
{
    const auto crlf = juce::String ("Intro: faders as at the top.\r\nVerse: vocal up 2 dB.\r\nBridge: bass hot.");
    const auto mixed = juce::String ("Line one\r\nLine two\rLine three\nLine four\r\n");
    const auto links = "Stems:\r\n" + addressOf (1) + "\r\n" + addressOf (2) + "\r\n" + addressOf (3) + "\r\n" + addressOf (4) + "\r\nEnd";
    const juce::String notes[] = { crlf, mixed, links };

    struct Action
    {
        const char* name;
        std::vector<juce::KeyPress> keys;
        /** The note saved: empty when nothing is written. */
        std::function<juce::String (const juce::String&)> saved;
    };

    const Action actions[] = {
        { "Save with nothing changed",             {},                                             {} },
        { "a letter typed at the end",             { ctrlEnd, juce::KeyPress ('z', {}, 'z') },     [] (const juce::String& n) { return n + "z"; } },
        { "a line broken at the start",            { ctrlHome, shiftReturn },                      [] (const juce::String& n) { return "\r\n" + n; } },
        { "a letter typed and deleted again",      { ctrlEnd, juce::KeyPress ('z', {}, 'z'), juce::KeyPress (juce::KeyPress::backspaceKey) }, {} },
    };

    juce::StringArray all;

    for (const auto& action : actions)
        for (const auto& note : notes)
            all.add (note);

    PageWithNotes files (all);
    ASSERT_EQ (files.page.recallList.files.size(), files.files.size());
    const auto before = juce::Time (2020, 0, 1, 12, 0);
    int i = 0;

    for (const auto& action : actions)
    {
        for (const auto& note : notes)
        {
            SCOPED_TRACE (juce::String (action.name) + ", note " + juce::String (i % 3));
            const auto file = files.files[i++];
            ASSERT_TRUE (file.setLastModificationTime (before));
            const auto stored = file.loadFileAsString();
            auto* field = files.edit (file);
            ASSERT_NE (field, nullptr);
            PageWithNotes::pressThenSave (*field, action.keys);
            EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

            if (action.saved == nullptr)
            {
                EXPECT_EQ (file.loadFileAsString(), stored) << "the file was changed";
                EXPECT_EQ (file.getLastModificationTime(), before) << "the file was written";
                continue;
            }

            EXPECT_TRUE (sameText (juce::JSON::parse (file.loadFileAsString())["comments"].toString(), action.saved (note)));
        }
    }
}

TEST (EditCommentsBox, WhatIsTypedOrPastedPastWhatTheBoxHoldsIsCutAtAWholeCharacterAndSaidToBe)
{
    // Pasted whole into a field that wraps, such text took the window's thread for minutes.
    BRISVANE_RUN_IN_FRESH_PROCESS (60)

    const auto maxText = BoundedNoteInput::maxTextLength;
    const auto word = juce::String::repeatedString ("Q", 100000);
    const auto prose = juce::String::repeatedString ("Ride the bass. ", 100000 / 15);
    const auto accented = juce::String::repeatedString (juce::String::fromUTF8 ("e\xcc\x81"), 10000);
    const auto crlfLines = juce::String::repeatedString ("Take\r\n", 5000);
    const auto part = juce::String::repeatedString ("A", 300);
    const auto full = repeatedTo ("Ride the bass. ", maxText);

    struct Case
    {
        const char* name;
        juce::String note;
        int caret;
        /** What is pasted at the caret (one character: typed); empty: Backspace there instead. */
        juce::String pasted;
        juce::String held;
        /** What the warning says went in; empty: no warning. */
        juce::String said;
    };

    const Case cases[] = {
        { "a word of 100,000 pasted after a word",   "Take one",       8, word,  "Take one" + word.substring (0, maxText - 8), "19,992 of the 100,000 characters pasted went in" },
        { "words of 99,990 pasted",                 "Take one\n",     9, prose, "Take one\n" + prose.substring (0, maxText - 9), "19,991 of the 99,990 characters pasted went in" },
        { "accented letters cut between letter and accent", "Take one ", 9, accented, "Take one " + accented.substring (0, maxText - 10), "19,990 of the 20,000 characters pasted went in" },
        { "lines ending CR LF, each counted as the field holds it", "Take", 4, crlfLines, "Take" + crlfLines.replace ("\r\n", "\n").substring (0, maxText - 4), "19,996 of the 25,000 characters pasted went in" },
        { "a key typed into a full note",            full,             5, "x",   full, "the character typed did not go in" },
        { "a word of 5,000 pasted",                  "Take one ",      9, word.substring (0, 5000), "Take one " + word.substring (0, 5000), {} },
        { "a key typed between two long words",      part + " " + part, 300, "x", part + "x " + part, {} },
        { "the space between two long words deleted", part + " " + part, 301, {}, part + part, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DialogAnswerer dialogs;
        MessageBoxes::setTextPresenter ({});
        OpenEditBox box (c.note);
        ASSERT_NE (box.field, nullptr);
        box.field->grabKeyboardFocus();
        settle();
        ASSERT_TRUE (box.field->hasKeyboardFocus (false));
        box.field->setCaretPosition (c.caret);

        if (c.pasted.isEmpty())
        {
            box.press (juce::KeyPress (juce::KeyPress::backspaceKey));
        }
        else if (c.pasted.length() == 1)
        {
            box.press (juce::KeyPress (c.pasted[0], {}, c.pasted[0]));
        }
        else
        {
            juce::SystemClipboard::copyTextToClipboard (c.pasted);
            box.press (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0));
        }

        // The warning is up while the box still is, before anything is saved.
        EXPECT_TRUE (sameText (box.field->getText(), c.held));

        if (c.said.isEmpty())
        {
            EXPECT_TRUE (dialogs.boxes.empty()) << dialogs.last();
        }
        else
        {
            ASSERT_EQ (dialogs.boxes.size(), 1u);
            EXPECT_TRUE (dialogs.boxes[0].message.startsWith ("The comments hold at most 20,000 characters: ")) << dialogs.last();
            EXPECT_TRUE (dialogs.boxes[0].message.contains (c.said)) << dialogs.last();
        }

        box.press (juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (sameText (box.storedNote(), c.held));
    }
}

TEST (EditCommentsBox, ANoteWithCrLfLineEndsSavedFromTheBoxAlwaysOpensInItAgain)
{
    const auto maxText = BoundedNoteInput::maxTextLength;

    // 625 lines ending CR LF: 20,000 characters in the file as the note's own code counts them, the line ends
    // counted twice; the other 20,000 as the box counts them, each line end once.
    const auto twiceCounted = juce::String::repeatedString ("Verse two: vocal up 2 dB here.\r\n", 625);
    const auto onceCounted = juce::String::repeatedString ("Verse two: vocal up 2 dB, here.\r\n", 625);
    ASSERT_EQ (twiceCounted.length(), maxText);
    ASSERT_EQ (onceCounted.replace ("\r\n", "\n").length(), maxText);
    const auto pasted = juce::String::repeatedString ("Z", 1000);
    const auto ctrlV = juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0);
    const auto z = juce::KeyPress ('Z', {}, 'Z');

    struct Case
    {
        const char* name;
        juce::String note;
        std::vector<juce::KeyPress> keys;
        /** What the warning says; empty: no warning. */
        juce::String said;
        /** The note saved; empty: nothing is written. */
        juce::String saved;
    };

    const Case cases[] = {
        { "three keys typed into a note of 20,000 with its line ends counted twice", twiceCounted, { ctrlEnd, z, z, z }, {}, twiceCounted + "ZZZ" },
        { "a paste at the end, cut where the box is full",                  twiceCounted, { ctrlEnd, ctrlV }, "625 of the 1,000 characters pasted went in", twiceCounted + pasted.substring (0, 625) },
        { "a key typed into a note of 20,000 with its line ends counted once", onceCounted, { ctrlEnd, z }, "the character typed did not go in", {} },
    };

    juce::StringArray notes;

    for (const auto& c : cases)
        notes.add (c.note);

    PageWithNotes files (notes);
    ASSERT_EQ (files.page.recallList.files.size(), files.files.size());

    for (int i = 0; i < (int) std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const auto& file = files.files.getReference (i);
        const auto stored = file.loadFileAsString();
        juce::SystemClipboard::copyTextToClipboard (pasted);

        auto* field = files.edit (file);
        ASSERT_NE (field, nullptr) << files.dialogs.last();

        for (const auto& key : c.keys)
            field->getPeer()->handleKeyPress (key);

        settle();

        if (c.said.isEmpty())
        {
            EXPECT_TRUE (files.dialogs.boxes.empty()) << files.dialogs.last();
        }
        else
        {
            ASSERT_EQ (files.dialogs.boxes.size(), 1u);
            EXPECT_TRUE (files.dialogs.boxes[0].message.contains (c.said)) << files.dialogs.last();
        }

        PageWithNotes::pressThenSave (*field, {});
        const auto saved = c.saved.isEmpty() ? c.note : c.saved;

        if (c.saved.isEmpty())
            EXPECT_EQ (file.loadFileAsString(), stored) << "the file was written";
        else
            EXPECT_TRUE (sameText (RecallSnapshotFile::textOf (*RecallSnapshotFile::load (file), "comments"), saved));

        // Edit opens the saved note again, whole, without a word.
        field = files.edit (file);
        ASSERT_NE (field, nullptr) << files.dialogs.last();
        EXPECT_TRUE (files.dialogs.boxes.empty()) << files.dialogs.last();
        EXPECT_TRUE (sameText (field->getText(), saved.replace ("\r\n", "\n")));
        PageWithNotes::pressThenSave (*field, {});
    }
}

TEST (EditCommentsBox, EveryCharacterOfANoteOutsideTheEditComesBackAsItWasInTheFileTheRowAndTheBox)
{
    const auto nul = juce::String::charToString (JsonNul::standIn), mark = juce::String::charToString (JsonNul::mark);
    const juce::KeyPress q ('Q', {}, 'Q'), x ('X', {}, 'X'), backspace (juce::KeyPress::backspaceKey);

    struct Edit
    {
        const char* name;
        juce::String note;
        /** Where the caret is put in the box before the key; -1: at the end, with Ctrl+End. */
        int caret;
        juce::KeyPress key;
        juce::String saved;
        /** The first line of the saved note, as the row shows it. */
        juce::String row;
    };

    // Notes as other programs write them: every kind of line end, mixed, and NULs. Whatever the user did
    // not touch is saved as it was, byte for byte.
    const auto reported = juce::String ("line1\r\r\nline2\r\r\nline3\r"), mixed = "z\ra\r\r\nb\n\rc\r\n" + nul;
    const auto nulsAmongLineEnds = nul + "\r\n" + nul + "\r" + nul + "\n" + nul + "\r\r\n" + nul + "\n\r" + nul;

    const Edit edits[] = {
        { "CR CR LF and a lone CR at the end, Q typed at the end", reported,                     -1, q, reported + "Q",  "line1" },
        { "every kind mixed, then a NUL, Q typed at the end",      mixed,                        -1, q, mixed + "Q",     "z" },
        { "CR LF only, Q typed at the end",    "Verse: vocal up 2 dB.\r\nBridge: bass hot.\r\n", -1, q, "Verse: vocal up 2 dB.\r\nBridge: bass hot.\r\nQ", "Verse: vocal up 2 dB." },
        { "LF only, Q typed at the end",       "Intro\nVerse\n",                                 -1, q, "Intro\nVerse\nQ", "Intro" },
        { "lone CR only, Q typed at the end",  "Intro\rVerse\rOutro",                            -1, q, "Intro\rVerse\rOutroQ", "Intro" },
        { "CR CR LF only, Q typed at the end", "Intro\r\r\nVerse\r\r\n",                         -1, q, "Intro\r\r\nVerse\r\r\nQ", "Intro" },
        { "a NUL, Q typed at the end",         "Vocal" + nul + "up",                             -1, q, "Vocal" + nul + "upQ", "Vocal" + mark + "upQ" },
        { "real U+2400 around a NUL, Q typed at the end", "Take " + mark + nul + mark,           -1, q, "Take " + mark + nul + mark + "Q", "Take " + mark + mark + mark + "Q" },
        { "NULs beside every kind of line end, Q typed at the end", nulsAmongLineEnds,           -1, q, nulsAmongLineEnds + "Q", mark },
        { "line ends alone after one another, Q typed at the end", "A\n\r\n\r\r\n\r\n\n\r\r",    -1, q, "A\n\r\n\r\r\n\r\n\n\r\rQ", "A" },

        // The box holds "line1\r\nline2\r\nline3\r": the caret goes after "line2".
        { "CR CR LF, X typed inside",          reported,                                         12, x, "line1\r\r\nline2X\r\r\nline3\r", "line1" },
        // The box holds "z\ra\r\nb\n\rc\n" and the mark: the caret goes after "b".
        { "every kind mixed, a letter deleted inside", mixed,                                    6, backspace, "z\ra\r\r\n\n\rc\r\n" + nul, "z" },
        { "X typed between a real U+2400 and a NUL", "a" + mark + nul + "b",                     2, x, "a" + mark + "X" + nul + "b", "a" + mark + "X" + mark + "b" },
    };

    // Each edit is made once in Edit Comments (the recall list) and once in Edit Scene Notes (the mix list).
    juce::StringArray notes;

    for (const auto& e : edits)
        notes.add (e.note);

    PageWithNotes files (notes, notes);
    ASSERT_EQ (files.page.recallList.files.size(), files.files.size());
    ASSERT_EQ (files.page.mixList.files.size(), files.mixFiles.size());

    for (const bool scene : { false, true })
    {
        const auto key = scene ? "notes" : "comments";

        for (int i = 0; i < (int) std::size (edits); ++i)
        {
            const auto& e = edits[i];
            SCOPED_TRACE (juce::String (scene ? "Edit Scene Notes: " : "Edit Comments: ") + e.name);
            const auto file = (scene ? files.mixFiles : files.files)[i];

            auto* field = files.edit (file);
            ASSERT_NE (field, nullptr) << files.dialogs.last();
            EXPECT_EQ (files.dialogs.boxes.size(), 0u) << files.dialogs.last();

            if (e.caret < 0)
                field->getPeer()->handleKeyPress (ctrlEnd);
            else
                field->setCaretPosition (e.caret);

            field->getPeer()->handleKeyPress (e.key);
            const auto typed = field->getText();
            PageWithNotes::pressThenSave (*field, {});
            ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

            // The file: the note read back, and its bytes (a NUL written as \u0000, U+2400 as \u2400).
            const auto stored = file.loadFileAsString();
            EXPECT_TRUE (sameText (RecallSnapshotFile::textOf (*RecallSnapshotFile::load (file), key), e.saved));
            EXPECT_TRUE (stored.contains ("\"" + juce::String (key) + "\": " + JsonNul::writtenBack (juce::JSON::toString (e.saved))));

            // The row shows the saved note's first line, a NUL as the mark.
            auto& list = files.listOf (file);
            const auto rowLine = [&] { return shownRow (list, list.files.indexOf (file)).lines[scene ? 1 : 3].getText(); };
            EXPECT_TRUE (pumpMessagesUntil ([&] { return rowLine() == e.row; }, patientWaitMs, 10)) << rowLine();

            // The box opens again holding what was typed; saved as it is, the file is not written again.
            field = files.edit (file);
            ASSERT_NE (field, nullptr) << files.dialogs.last();
            EXPECT_TRUE (sameText (field->getText(), typed));
            PageWithNotes::pressThenSave (*field, {});
            EXPECT_EQ (file.loadFileAsString(), stored);
        }
    }
}
