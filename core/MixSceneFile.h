#pragma once

#include "core/AtomicFileWriter.h"
#include "core/FittedJsonText.h"
#include "core/OutsideJson.h"

#include <juce_core/juce_core.h>
#include <array>
#include <optional>
#include <vector>

/**
    A mix scene as a file: where a slot's file lies in a project, its one-line JSON text, and what a
    load or an embedded-scene apply may take from it.

    A slot's file is "mix"/<page letter "A" to "H">/"snapshot_<slot + 1>.json" in the project's folder:
    one JSON object on one line with the members "id", "bank", "scene", "project", "timestamp",
    "slotName" and "data", in this order; "data" holds one element per channel with "channel", "fader",
    "smallFader", "cut", "smallCut" and "automation".

    Scene files are outside input: a file larger than any scene, or whose bytes are not strict UTF-8,
    is not parsed, and every value taken from one is range-checked, so a damaged or hand-edited file
    never sends a fader to a level it does not name.
*/
class MixSceneFile
{
public:
    static constexpr int numPages = 8;
    static constexpr int slotsPerPage = 8;
    static constexpr int numSlots = numPages * slotsPerPage;

    /** Channels a scene can hold: the hardware's 12 banks of 8. */
    static constexpr int maxChannels = 96;

    /** The largest file read: a 96-channel scene with long names is well below it. */
    static constexpr juce::int64 maxFileSize = 256 * 1024;

    /** How far a scene's JSON may go: nesting stops at 32 levels and digit runs at 15 digits, far beyond any
        scene; a NUL in a text is read. */
    static constexpr OutsideJson::Limits documentLimits { 32, 15, 15, true };

    /** The bottom of a fader's travel ("-INF"); levels run from 0 (the top) to this. */
    static constexpr int maxLevel = 1023;

    /** The nine automation switches of a channel's automation-object word. */
    static constexpr int switchMask = 0x1FF;

    /** One channel of a scene, as stored. */
    struct Channel
    {
        int fader = maxLevel;
        int smallFader = maxLevel;
        bool cut = false;
        bool smallCut = false;
        int automation = 0;
    };

    /** The members an embedded scene's element names validly; missing or out-of-range ones are empty. */
    struct PartialChannel
    {
        std::optional<int> fader;
        std::optional<bool> cut, smallCut;
        std::optional<int> automation;
    };

    //==============================================================================
    /** True for page 0..7 (A..H) and slot 0..7 (buttons "1".."8"). */
    static bool isValidSlot (int page, int slot) noexcept;

    /** "A" for page 0 up to "H" for page 7; empty outside. */
    static juce::String pageLetter (int page);

    /** The project's "mix" folder; an invalid file when there is no project. */
    static juce::File getMixFolder (const juce::File& projectFolder);

    /** The folder of a page; an invalid file for a page outside 0..7 or no project. */
    static juce::File getPageFolder (const juce::File& projectFolder, int page);

    /** The file of a slot; an invalid file for a page or slot outside 0..7 or no project. */
    static juce::File getSlotFile (const juce::File& projectFolder, int page, int slot);

    /** The local time as a scene stores it: "9 Mar 2026 7:05pm". */
    static juce::String formatTimestamp (juce::Time time);

    //==============================================================================
    /** A channel element, members in file order. */
    static juce::var makeChannelElement (int channel, const Channel& values);

    /** The "data" array of channels 0 to channels.size() - 1. */
    static juce::var makeChannelArray (const std::vector<Channel>& channels);

    /** The whole scene object of a slot, members in file order. */
    static juce::var makeScene (int page, int slot, const juce::String& projectName, juce::Time time,
                                const juce::String& slotName, const std::vector<Channel>& channels);

    /** JSON on one line, members separated by ", " and keys by ": "; quotes, backslashes and control
        characters are escaped, a NUL read from a text (JsonNul::standIn) as \u0000, characters outside
        ASCII are written as their UTF-8 bytes. */
    static juce::String toText (const juce::var& value);

    /** The text write writes: toText when parseObject takes that back, else the same without blanks; when
        neither is taken, no text and why not (see FittedJsonText). */
    static FittedJsonText textFor (const juce::var& scene);

    //==============================================================================
    /** Parses bytes to a JSON object; nothing when they are too many, not strict UTF-8, hold a NUL byte
        or do not parse to an object. A NUL in a text (\u0000) is read as JsonNul::standIn. */
    static std::optional<juce::var> parseObject (const void* data, size_t size);

    /** Reads and parses a file the same way; nothing when it is missing, not a regular file (a FIFO or a
        device is never opened), larger than maxFileSize or unreadable, and then whyNotRead, when given,
        receives why, naming the file (OutsideFileReader's reasons, or that it holds no scene). */
    static std::optional<juce::var> readObject (const juce::File& file, juce::String* whyNotRead = nullptr);

    /** Writes the object's one-line text into a file of the project through AtomicFileWriter, which
        replaces the target only with a complete, checked file; creates the missing folders. A link is
        written through only when it leads to a file inside the same project (see ProjectFolder).

        The text is textFor's; when there is none (a scene larger than maxFileSize), nothing is written, the
        outcome is failed and whyNotWritten, when given, says why. */
    static AtomicFileWriter::Outcome write (const juce::File& projectFolder, const juce::File& file, const juce::var& object,
                                            juce::String* whyNotWritten = nullptr);

    //==============================================================================
    /** What a load takes from a scene's "data" for the channels below the channel count: an element is
        used only when it is an object at its own channel's position, its "channel" names that position
        and "fader" (0..1023), "cut" and "smallCut" (0 or 1) and "automation" (16 bits, of which the nine
        switches are kept) are all present and in range. Unused channels are empty. */
    static std::array<std::optional<Channel>, maxChannels> readForLoad (const juce::var& data, int channelCount);

    /** The valid members of an embedded scene's element; its "channel" is not looked at. */
    static PartialChannel readPartial (const juce::var& element);

    /** A JSON value as a whole number: an integer, a boolean, a double without fraction or a text that
        is exactly a decimal integer; nothing for anything else. */
    static std::optional<juce::int64> readInteger (const juce::var& value);
};
