#pragma once

#include <juce_core/juce_core.h>

/**
    Gives an edited note back the line ends it had before it was edited.

    A multi-line juce::TextEditor holds every CR LF of the text it is given as a lone LF (a lone CR it keeps),
    so a note written on another computer would come back from its field with other line ends than it had.
    Whatever of the note the user left as it was keeps its own line ends; a line break typed or pasted into it
    takes the kind the note uses most (LF when it has none).

    A NUL of the note (JsonNul::standIn) is shown in the field as JsonNul::mark, and what the user left as it
    was keeps it as a NUL; a mark typed or pasted stays a mark.
*/
class NoteLineEnds
{
public:
    /** The text a multi-line text field shows for the note: every CR LF a lone LF, every NUL a mark. */
    static juce::String asFieldHolds (const juce::String& note);

    /** The note as the field's text would store it: the original itself when the field's text is what the
        field was given, else the field's text with the line ends and NULs of the original where the two
        agree. */
    static juce::String restore (const juce::String& original, const juce::String& edited);

    /** The line end the note uses most: "\r\n", "\r" or "\n" (ties and notes without one: "\n"). */
    static juce::String mostUsedIn (const juce::String& note);
};
