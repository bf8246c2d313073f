#pragma once

#include "core/OutsideJson.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <optional>

/**
    The main configuration document, "config.json" in the "Brisvane_V3" folder of the shared-data root.

    A plain class with no window: it creates the file with its default content, reads the settings the
    program starts with and writes them back. Writing is read-modify-write, so keys written by others
    or by hand are kept; a file that does not parse to an object is moved aside, not overwritten.
    Every write goes through AtomicFileWriter, so a failed one leaves the old file as it was.

    Both settings files ("Brisvane_V3/config.json" and the mix view's "Brisvane9K/config.json") are read
    through loadObject, whoever reads them, so one document is never readable to one reader and
    unreadable to another.
*/
class ConfigFile
{
public:
    /** What a start takes from the file; an absent optional means "keep the built-in value". */
    struct Settings
    {
        /** The projects folder (absolute path); empty when none is configured. */
        juce::String projectsFolderPath;
        /** The project to open; empty when none. */
        juce::String currentProject;
        /** "J" or "K", when configured. */
        std::optional<juce::String> recallConsoleType;
        /** 0 to 9, when configured. */
        std::optional<int> systemType;
        /** 1 to 128, when configured. */
        std::optional<int> systemSize;
    };

    /** The values saveConfig writes; empty texts and a system size of 0 leave the stored ones alone. */
    struct State
    {
        juce::String projectsFolderPath;
        juce::String currentProject;
        /** With an empty currentProject: write "currentProject" as empty text, so a closed project is not
            opened again at the next start. */
        bool forgetCurrentProject = false;
        juce::String recallConsoleType;
        int systemType = 0;
        int systemSize = 0;
        /** The main window's size, when the main component sits in a window. */
        std::optional<juce::Point<int>> windowSize;
    };

    /** Uses the given file. */
    explicit ConfigFile (juce::File file);

    /** The file "config.json" in the main configuration folder of the shared-data root. */
    static juce::File getDefaultLocation();

    const juce::File& getFile() const noexcept  { return file; }

    /** The largest settings file read; one holds a few hundred bytes. */
    static constexpr size_t maxFileSize = 1 << 20;

    /** How far a settings document may go, for every reader of either settings file. Integers as long
        as JUCE's reader gathers safely; a fraction of any length (the reader keeps its significant digits). */
    static constexpr OutsideJson::Limits documentLimits { 32, 18, OutsideJson::unlimitedDigits };

    /** Gives the file the text given when it does not exist, or when what is there holds no settings
        document (a text that does not parse to an object, a FIFO, a device): that is first moved aside
        (see getSetAsideFile), so the defaults apply from this start on and nothing of the old file is
        lost. A readable file is left alone. False when the file could not be made readable; whyNotWritten,
        when given, then receives why, as the system told it where it did (AtomicFileWriter::describeError). */
    bool createIfMissing (const juce::String& defaultText, juce::String* whyNotWritten = nullptr) const;

    /** Reads the settings. A missing, unreadable or non-object file gives no settings at all;
        a key of the wrong type or out of range is ignored. */
    Settings read() const;

    /** Writes the state into the document, keeping every other key; false when the write failed, and
        whyNotWritten, when given, receives why (empty when nothing says). A file that exists but does not
        parse to an object is first renamed to a sibling (see getSetAsideFile), so a hand-edited file with a
        typo is not lost. */
    bool save (const State& state, juce::String* whyNotWritten = nullptr) const;

    /** The name under which an unparsable file is kept next to the new one. */
    juce::File getSetAsideFile() const;

    /** The text written when the file is missing: "projectsFolderPath" and "version" "1.0". */
    static juce::String makeDefaultText (const juce::String& projectsFolderPath);

    /** Parses a settings file's bytes (a leading byte-order mark skipped) within maxFileSize and
        documentLimits; nothing unless they hold a JSON object. */
    static std::optional<juce::var> parseDocument (const void* data, size_t size);

    /** Parses the file to a JSON object; nothing when it is missing, not a regular file, too large,
        unreadable or not an object. Never blocks on a FIFO and never reads more than maxFileSize + 1 bytes. */
    static std::optional<juce::var> loadObject (const juce::File& source);

    /** Writes the text with "\r\n" line ends through AtomicFileWriter; creates the parent folder. A file
        that is a link stays one: its target receives the text. False when it was not written; whyNotWritten,
        when given, then receives why (AtomicFileWriter::describeError). */
    static bool writeTextSafely (const juce::File& target, const juce::String& text, juce::String* whyNotWritten = nullptr);

    /** Writes a settings document as writeTextSafely does, in the usual layout (one member per line) when
        loadObject takes that back, else on one line without blanks; false, with nothing written, when not
        even that fits within maxFileSize. whyNotWritten, when given, receives why a write did not happen. */
    static bool writeDocument (const juce::File& target, const juce::var& document, juce::String* whyNotWritten = nullptr);

    /** Moves whatever stands at the path aside to a free sibling named after setAside, keeping it for
        the user; an empty regular file is simply replaced later. For a link to a regular file, what moves
        is that file, to a sibling of its own, so the link stays; a link to something else that stands
        there (a device, a FIFO, a folder) moves itself; one that leads nowhere (a loop, a folder that is
        gone) stays, as nothing is there. False when it could not be moved; error, when given, then receives
        the system's error number. */
    static bool moveAside (const juce::File& file, const juce::File& setAside, int* error = nullptr);

private:
    juce::File file;
};
