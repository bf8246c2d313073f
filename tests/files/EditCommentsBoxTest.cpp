#include <gtest/gtest.h>

#include "FilesTestSupport.h"
#include "Screenshots.h"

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
