#include <gtest/gtest.h>

#include "FilesTestSupport.h"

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
