#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Keeps a note's multi-line, word-wrapping field within the bounds in which it lays its text out at once.

    Such a field lays its whole text out again whenever it opens or changes, and a run of characters without
    a space or line break too wide for one line costs it time that grows with the square of the run's length:
    JUCE's TextEditor measures the whole rest of the run again for every line it breaks off. So a note's field
    holds only text within two bounds, on its length and on its long runs, chosen so that it opens, and takes a
    keystroke, in under a tenth of a second. Every field a note is typed into uses this filter, so no field
    holds, and no save writes, a note the Edit box cannot open.

    Every change but undo and redo (which only go back to texts the field held) comes through the filter, a
    deletion as the empty text that replaces the selection: what is typed or pasted is cut where it would pass
    a bound, so a key pressed inside a run at the bound puts in nothing, and a deletion that would join two
    runs into one too long leaves a space between them.
*/
class BoundedNoteInput  : public juce::TextEditor::InputFilter
{
public:
    /** The most characters a note's field holds. */
    static constexpr int maxTextLength = 20000;

    /** Runs of characters without a space, tab or line break no longer than this cost the field too little
        to count: it breaks them into lines, if at all, in time that grows with their length alone. */
    static constexpr int shortRunLength = 16;

    /** The most characters a note's field holds in one run without a space, tab or line break. Several long
        runs share this: the sum of the squares of the lengths of the runs longer than shortRunLength is at
        most this length squared. */
    static constexpr int maxRunLength = 500;

    /** What the bounds look at in a text. */
    struct Measure
    {
        int length = 0;
        /** The longest run of characters without a space, tab or line break. */
        int longestRun = 0;
        /** The sum of the squares of the lengths of the runs longer than shortRunLength: in proportion to
            the time the field takes to break them into lines. */
        juce::int64 runCost = 0;
    };

    /** Measures the text against the bounds. */
    static Measure measure (const juce::String& text);

    /** True when a note's field can hold a text so measured, as it is. */
    static bool canHold (const Measure& text) noexcept;

    /** The start of the new text that the field's text, with it in place of the selection, keeps within the
        bounds; a space when the new text is empty and its taking the selection's place would pass them. */
    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override;
};
