#pragma once

#include "core/AtomicFileWriter.h"
#include "core/FittedJsonText.h"
#include "core/OutsideJson.h"

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

/**
    The snapshot documents of a project: recall snapshots (the console's channel-strip controls as a scan
    read them, with the user's details and the mix scene embedded when saving) and the mix-mode documents
    of the save page.

    A plain class without windows. It builds the documents member by member in their fixed order, turns
    them into text ("\r\n" line ends, numbers with at most 15 decimal places), writes them through a
    checked temporary file, and reads them back as outside input: size-capped, strict UTF-8, a JSON
    object or nothing, every value range-checked.
*/
class RecallSnapshotFile
{
public:
    /** Recall objects per channel; value (channel, id) stands at channel * objectsPerChannel + id. */
    static constexpr int objectsPerChannel = 136;

    /** The most channels a system reports; "data" never holds more than maxChannels * objectsPerChannel values. */
    static constexpr int maxChannels = 128;

    /** The "type" of every recall snapshot. */
    static constexpr int recallType = 7;

    /** Files larger than this are not snapshots of ours and are not read. */
    static constexpr juce::int64 maxFileBytes = 8 * 1024 * 1024;

    /** The deepest nesting of arrays and objects a readable document may have. */
    static constexpr int maxNesting = 32;

    /** How far a readable document's JSON may go: the integer digits of our files never pass a channel's
        automation word, and a fraction is as long as the shortest exact form of a double needs; a NUL in a
        text is read. */
    static constexpr OutsideJson::Limits documentLimits { maxNesting, 9, OutsideJson::unlimitedDigits, true };

    /** The most UTF-8 bytes of a file name on disk, ".json" included. */
    static constexpr int maxFileNameBytes = 255;

    /** What the user typed on the save page. */
    struct Details
    {
        /** The file name as typed, without ".json". */
        juce::String fileName;
        juce::String title, artist, customer, producer;
        /** The notes; they may hold line breaks. */
        juce::String comments;
    };

    /** What a reader takes from a recall snapshot. */
    struct Contents
    {
        /** "title"; "Untitled" when absent. */
        juce::String title;
        juce::String artist, date, comments;
        /** "data" holds an array. */
        bool hasData = false;
        /** One entry per element of "data" (at most maxChannels * objectsPerChannel): the value 0 to 1,
            or nothing where the element is not a number in that range. */
        std::vector<std::optional<float>> values;
        /** "embeddedMixScene" when the document holds it, else void. */
        juce::var embeddedMixScene;

        /** The stored value of a channel's object; nothing when it is missing or out of range. */
        std::optional<float> valueAt (int channel, int objectId) const;
    };

    /** Which list a document belongs in. */
    enum class Kind
    {
        none,    ///< not a snapshot: no "filename"
        recall,  ///< "filename" and no "titles"
        mix      ///< "filename" and "titles" (null counts)
    };

    //==============================================================================
    /** The name on disk for a typed name: every "/" and space removed, control characters removed, cut to
        the file-system limit, then ".json". A name made only of removed characters gives ".json". */
    static juce::String diskNameFor (const juce::String& typedName);

    /** The file a typed name is saved as inside the folder. Built without getChildFile (which reads a
        leading "~" as the home folder), so the result always lies directly inside the folder;
        juce::File() when there is no folder. */
    static juce::File fileFor (const juce::File& folder, const juce::String& typedName);

    /** "7 Jan 2026": day without leading zero, English month abbreviation, four-digit year. */
    static juce::String formatDate (juce::Time time);

    /** "7 Jan 2026 3:07pm": the date, the hour on the 12-hour clock, two-digit minutes, "am" or "pm". */
    static juce::String formatTimestamp (juce::Time time);

    /** A scan value as stored: the float widened and rounded to 15 decimal places. */
    static double storedValue (float value) noexcept;

    //==============================================================================
    /** A recall snapshot without its embedded scene: "filename" to "data" in order, "type" 7. */
    static juce::var makeRecallDocument (const Details& details, juce::Time date, const juce::Array<juce::var>& values);

    /** A mix-mode document: the details, "type", "comments", "titles" (null when there are none) and "data"
        (the text parsed, null when it is empty or not JSON). */
    static juce::var makeMixDocument (const Details& details, juce::Time date, int type,
                                      const juce::StringArray& titles, const juce::String& dataText);

    /** Sets "embeddedMixScene" after every other member; a void scene leaves the document alone. */
    static void embedMixScene (juce::var& document, const juce::var& scene);

    /** The document as text: one member per line, nested values indented, "\r\n" line ends; a NUL read
        from a text (JsonNul::standIn) is written as \u0000 again. */
    static juce::String toText (const juce::var& document);

    /** The text a save writes: toText when parse takes that back, else the same content on one line without
        blanks (a snapshot another program wrote tightly, near maxFileBytes, grows past it in toText's layout);
        when neither is taken, no text and why not (see FittedJsonText). */
    static FittedJsonText textFor (const juce::var& document);

    /** Writes the text into a file of the project through AtomicFileWriter, so a failed write (a full disk
        among the causes) leaves the old file as it was, byte for byte. A link is written through only when
        it leads to a file inside the same project; otherwise nothing is written (see ProjectFolder). The text
        is the one textFor chose, so that the file stays one the program reads. */
    static AtomicFileWriter::Outcome write (const juce::File& projectFolder, const juce::File& target, const juce::String& text);

    //==============================================================================
    /** Parses a file's bytes: nothing unless they are strict UTF-8 within the size cap and parse to a JSON
        object. A NUL in a text (\u0000) is read as JsonNul::standIn. */
    static std::optional<juce::var> parse (const void* data, size_t size);

    /** Reads and parses a file; nothing when it is missing, not a regular file (a FIFO or a device is never
        opened), too large, unreadable or not an object. */
    static std::optional<juce::var> load (const juce::File& file);

    /** The list a parsed document belongs in. */
    static Kind kindOf (const juce::var& document);

    /** What the RECALL page and the recall list take from a parsed document. */
    static Contents contentsOf (const juce::var& document);

    /** The text of a member: empty when absent, the text form of a non-text value. */
    static juce::String textOf (const juce::var& document, const juce::Identifier& key);
};
