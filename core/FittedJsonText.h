#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/**
    The text a document is saved as, chosen so that the program's own reader of that kind of file takes it
    back.

    Every kind of file the program writes and reads again (snapshots, scenes, settings) is read with a size
    cap and a guarded parser. A document read from a file of another program may be written there tightly
    (one line, characters beyond ASCII as their UTF-8 bytes), while the program's usual layout indents it, puts
    each member on a line of its own and escapes those characters: the same content, saved by the program,
    could then pass the cap, and the file would drop out of the lists and loads for good.

    So a save takes the usual layout when the reader takes that text back; else the tightest layout of the
    same content (tight()); else nothing at all, with the reason, and the old file stays as it was.
*/
class FittedJsonText
{
public:
    /** How a kind of file is read: its cap and its parser, which takes a whole file's bytes and gives the
        document, or nothing when it refuses them. */
    struct Reader
    {
        juce::int64 maxBytes;
        /** The reader takes the escape \u0000 in texts (as JsonNul::standIn). */
        bool nulInTexts;
        std::optional<juce::var> (*parse) (const void* data, size_t size);
    };

    /** The text to write; empty when nothing can be written. */
    juce::String text;

    /** Why nothing can be written, for a message ("the file would be larger than the 8 MB ..."); empty
        when the text can be. */
    juce::String whyNot;

    bool fits() const noexcept  { return whyNot.isEmpty(); }

    /** The usual text when the reader takes it back, else the tight one when that is taken, else none with
        the reason. */
    static FittedJsonText choose (const juce::var& document, const juce::String& usualText, const Reader& reader);

    /** The document on one line. Keys and values are separated by ": " and members and elements by ", "
        with blanks, by ":" and "," alone without; quotes, backslashes and control characters are escaped,
        other characters written as their UTF-8 bytes, numbers as JUCE's writer writes them. With nulInTexts
        a NUL read from a text (JsonNul::standIn) is written as the escape \u0000, as the readers of snapshots
        and scenes take it. */
    static juce::String oneLine (const juce::var& document, bool withBlanks, bool nulInTexts);

    /** The tightest text of the document: oneLine without blanks. */
    static juce::String tight (const juce::var& document, bool nulInTexts);

    /** "8 MB", "256 KB": a cap as a message names it. */
    static juce::String describeSize (juce::int64 bytes);
};
