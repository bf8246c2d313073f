#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <optional>

/**
    The main configuration document, "config.json" in the "Brisvane_V3" folder of the shared-data root.

    A plain class with no window: it creates the file with its default content, reads the settings the
    program starts with and writes them back. Writing is read-modify-write, so keys written by others
    or by hand are kept; a file that does not parse to an object is moved aside, not overwritten.
    Every write goes to a temporary file that replaces the target only once it is complete.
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

    /** When the file does not exist, creates its folder and writes the text given; false when that failed. */
    bool createIfMissing (const juce::String& defaultText) const;

    /** Reads the settings. A missing, unreadable or non-object file gives no settings at all;
        a key of the wrong type or out of range is ignored. */
    Settings read() const;

    /** Writes the state into the document, keeping every other key; false when the write failed.
        A file that exists but does not parse to an object is first renamed to a sibling
        (see getSetAsideFile), so a hand-edited file with a typo is not lost. */
    bool save (const State& state) const;

    /** The name under which an unparsable file is kept next to the new one. */
    juce::File getSetAsideFile() const;

    /** The text written when the file is missing: "projectsFolderPath" and "version" "1.0". */
    static juce::String makeDefaultText (const juce::String& projectsFolderPath);

    /** Parses the file to a JSON object; nothing when it is missing, a folder, unreadable or not an object. */
    static std::optional<juce::var> loadObject (const juce::File& source);

    /** Writes the text with "\r\n" line ends through a temporary file that is flushed and checked
        before it replaces the target; creates the parent folder. */
    static bool writeTextSafely (const juce::File& target, const juce::String& text);

private:
    juce::File file;
};
