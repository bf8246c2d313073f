#pragma once

#include "lookandfeel/BoundedNoteInput.h"
#include "lookandfeel/MessageBoxes.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The box with a text field of several lines, in which a note is read and edited.

    JUCE's own field is one line tall whatever it holds, so it would show only the line with the caret;
    this one is tall enough for a note of several lines and scrolls beyond them, with its label above it.
    Return still chooses the first button, as it does in the one-line box; Shift+Return starts a new line.
    The box opens at the note's first line, and a click in it only places the caret: a note is opened to
    correct it, not to type a new one over it.

    The field wraps the note's words while its runs without a space are short, and scrolls sideways when
    they are not; what is typed or pasted past the most characters it holds is cut with a warning (see
    BoundedNoteInput).
*/
class MultiLineTextWindow  : public juce::AlertWindow
{
public:
    /** The box's title, message, field label and text from the box asked for; the text must be one that
        BoundedNoteInput::canHold. The field keeps the text's CR LF as LF (see NoteLineEnds). */
    explicit MultiLineTextWindow (const MessageBoxes::Box& box);
    ~MultiLineTextWindow() override;

    /** The note's field. */
    juce::TextEditor& getField() noexcept;

private:
    class NoteField;

    std::unique_ptr<NoteField> field;

    static constexpr int visibleLines = 8;
    static constexpr int fieldWidth = 400;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiLineTextWindow)
};
