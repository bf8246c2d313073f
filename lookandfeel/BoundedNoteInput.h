#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Keeps a note's multi-line field quick to lay out, whatever the note's runs, and says so when it cannot take
    all of what was typed or pasted.

    Such a field lays its whole text out again whenever it opens or changes. With word wrap on, a run of
    characters without a space or line break too wide for one line costs it time that grows with the square of
    the run's length (JUCE's TextEditor measures the whole rest of the run again for every line it breaks off);
    with word wrap off it never breaks a run and lays the text out in time that grows with its length alone. So
    the field wraps its words while its long runs are few and short (web addresses, paths and text written
    without spaces are not), and scrolls sideways once they are not. The switch is made before the text that
    needs it goes in, and only ever from wrapping to not wrapping while the field is being edited: undo and redo,
    which bypass the filter, only go back to texts the field held in the mode it is in or in one that wrapped.

    A note's field holds at most maxTextLength characters, a CR LF counting as one, as it does in the field
    and as the note's open check counts it: a note saved from the field always opens in it again, whatever
    line ends it keeps in the file (see NoteLineEnds). What would pass that bound is cut at a whole
    character (never between CR and LF, nor before a combining mark, a joiner or a variation selector), and a
    warning says at once how much of it went in.
*/
class BoundedNoteInput  : public juce::TextEditor::InputFilter
{
public:
    /** The most characters a note's field holds. */
    static constexpr int maxTextLength = 20000;

    /** Runs of characters without a space, tab or line break no longer than this cost a wrapping field too
        little to count: it breaks them into lines, if at all, in time that grows with their length alone. */
    static constexpr int shortRunLength = 16;

    /** The longest run of characters without a space, tab or line break that a field still wraps. Several long
        runs share this: the sum of the squares of the lengths of the runs longer than shortRunLength is at
        most this length squared. */
    static constexpr int maxRunLength = 500;

    /** What the bounds look at in a text. */
    struct Measure
    {
        /** The characters, each CR LF counted as one, as the field holds it: so counted, a note is as long
            in the file as in the field, whatever its line ends. */
        int length = 0;
        /** The longest run of characters without a space, tab or line break. */
        int longestRun = 0;
        /** The sum of the squares of the lengths of the runs longer than shortRunLength: in proportion to
            the time a wrapping field takes to break them into lines. */
        juce::int64 runCost = 0;
    };

    /** fieldName: what the warnings call the field's text ("comments", "notes"). */
    explicit BoundedNoteInput (const juce::String& fieldName);

    /** Measures the text against the bounds. */
    static Measure measure (const juce::String& text);

    /** True when a note's field opens a text so measured: it is no longer than maxTextLength. */
    static bool canHold (const Measure& text) noexcept;

    /** The beginning of a note too long for the field, as the field would hold it: fewer than
        maxTextLength characters, cut at a whole character, CR LF as LF. */
    static juce::String beginningOf (const juce::String& note);

    /** True when a field can wrap a text so measured and stay quick. */
    static bool canWrap (const Measure& text) noexcept;

    /** Gives the multi-line field the note, wrapping its words when they are short enough, and forgets what
        could be undone. */
    static void showNote (juce::TextEditor& field, const juce::String& note);

    /** Makes the field multi-line, wrapping its words or not. A note's field is set so only through this. */
    static void setWrapping (juce::TextEditor& field, bool shouldWrap);

    /** True when the multi-line field wraps its words. */
    static bool wraps (const juce::TextEditor& field);

    /** The new text as it goes in, cut at maxTextLength with a warning; turns the field's word wrap off first
        when the text it would then hold is too costly to wrap. */
    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override;

    /** The warning shown when only `kept` of the `offered` characters typed or pasted go in, the last of
        them ending keptText. */
    static juce::String cutMessage (const juce::String& fieldName, int offered, int kept, const juce::String& keptText);

private:
    juce::String fieldName;
};
