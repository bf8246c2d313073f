#pragma once

#include <juce_core/juce_core.h>

/**
    Gives an edited note back the line ends it had before it was edited.

    A multi-line juce::TextEditor holds every CR LF of the text it is given as a lone LF (a lone CR it keeps),
    so a note written on another computer would come back from its field with other line ends than it had.
    Whatever of the note the user left as it was keeps its own line ends; a line break typed or pasted into it
    takes the kind the note uses most (LF when it has none).

    A NUL of the note (JsonNul::standIn) is shown in the field as JsonNul::mark, and what the user left as it
    was keeps it as a NUL; a mark the note held itself, shown the same, stays a mark, and so does one typed
    or pasted.

    What the user left as it was is what the field's text before and after the edit share at their start and
    at their end; each of its characters stands for the characters of the note it was made from.
*/
class NoteLineEnds
{
public:
    /** The text to give a multi-line text field for the note: the note with every NUL a mark, its line ends
        as they are. The field takes each CR LF of what it is given as one LF, once: it then holds
        asFieldHolds (note). Given that text instead, it would take the CR LF left of a CR CR LF as LF too. */
    static juce::String forField (const juce::String& note);

    /** The text a multi-line text field holds once given forField (note): every CR LF a lone LF (a CR CR LF
        a CR and an LF), every NUL a mark. */
    static juce::String asFieldHolds (const juce::String& note);

    /** The note as the field's text would store it, the field having been given forField (original): the
        original itself when the field holds what it was given, else the field's text with the characters
        of the original, line ends and NULs, where the two agree. */
    static juce::String restore (const juce::String& original, const juce::String& edited);

    /** The line end the note uses most: "\r\n", "\r" or "\n" (ties and notes without one: "\n"). */
    static juce::String mostUsedIn (const juce::String& note);
};
