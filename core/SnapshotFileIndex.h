#pragma once

#include "core/RecallSnapshotFile.h"

#include <map>

/**
    The snapshot files of a project's folders and their parsed documents, kept between rescans.

    The FILE page looks at its folders once a second; a file is read and parsed again only when it is new
    or its size or modification time changed, so an unchanged project costs a folder listing per second.
    A plain class without windows, used on the message thread.
*/
class SnapshotFileIndex
{
public:
    SnapshotFileIndex() = default;

    /** The snapshot files of the kind wanted (mix: "filename" and "titles"; recall: "filename" without
        "titles") lying directly in the folder, their names matching "*.json" in any letter case, newest
        first (a time that cannot be read counts as 0). A missing folder gives none. */
    juce::Array<juce::File> find (const juce::File& folder, bool isMix);

    /** The parsed document of a file, void when it cannot be read or is not a JSON object. */
    juce::var documentOf (const juce::File& file);

    /** A text that changes whenever the list, or the size or time of one of its files, changes. */
    static juce::String signatureOf (const juce::Array<juce::File>& files);

    /** How many files have been read and parsed since construction (for tests and benchmarks). */
    int getNumReads() const noexcept  { return numReads; }

private:
    struct Entry
    {
        juce::int64 size = -1;
        juce::int64 modified = 0;
        juce::var document;
    };

    const Entry& entryFor (const juce::File& file);

    std::map<juce::String, Entry> entries;
    int numReads = 0;

    JUCE_DECLARE_NON_COPYABLE (SnapshotFileIndex)
};
