#pragma once

#include "lookandfeel/MessageBoxes.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The box with a text field of several lines, in which a note is read and edited.

    JUCE's own field is one line tall whatever it holds, so it would show only the line with the caret;
    this one is tall enough for a note of several lines and scrolls beyond them, with its label above it.
    Return still chooses the first button, as it does in the one-line box; Shift+Return starts a new line.
    The box opens at the note's first line, and a click in it only places the caret: a note is opened to
    correct it, not to type a new one over it.

    The field lays its whole text out again whenever it opens or changes, and a run of characters without a
    space or line break too wide for one line costs it time that grows with the square of the run's length:
    JUCE's TextEditor measures the whole rest of the run again for every line it breaks off. So the box holds
    only text within two bounds, on its length and on its long runs, chosen so that it opens, and takes a
    keystroke, in under a tenth of a second; what is typed or pasted into it is cut where it would pass them.
*/
class MultiLineTextWindow  : public juce::AlertWindow
{
public:
    /** The most characters the box holds. */
    static constexpr int maxTextLength = 20000;

    /** Runs of characters without a space, tab or line break no longer than this cost the field too little
        to count: it breaks them into lines, if at all, in time that grows with their length alone. */
    static constexpr int shortRunLength = 16;

    /** The most characters the box holds in one run without a space, tab or line break. Several long runs
        share this: the sum of the squares of the lengths of the runs longer than shortRunLength is at most
        this length squared. */
    static constexpr int maxRunLength = 500;

    /** What the box's bounds look at in a text. */
    struct Measure
    {
        int length = 0;
        /** The longest run of characters without a space, tab or line break. */
        int longestRun = 0;
        /** The sum of the squares of the lengths of the runs longer than shortRunLength: in proportion to
            the time the field takes to break them into lines. */
        juce::int64 runCost = 0;
    };

    /** Measures the text against the box's bounds. */
    static Measure measure (const juce::String& text);

    /** True when the box can hold a text so measured, as it is. */
    static bool canHold (const Measure& text) noexcept;

    /** The box's title, message, field label and text from the box asked for; the text must be one that
        the box can hold. */
    explicit MultiLineTextWindow (const MessageBoxes::Box& box);
    ~MultiLineTextWindow() override;

    /** The note's field. */
    juce::TextEditor& getField() noexcept;

private:
    class NoteField;
    class BoundedInput;

    std::unique_ptr<NoteField> field;

    static constexpr int visibleLines = 8;
    static constexpr int fieldWidth = 400;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiLineTextWindow)
};
