#pragma once

#include "core/RecallSnapshotFile.h"

/**
    Recall snapshots the size the program itself writes: a scan of a 48-channel console saved through
    RecallSnapshotFile, about 104 KB, so a project of a few of them is already more than one look of the
    snapshot index reads itself.
*/
class RealSizedSnapshots
{
public:
    /** channels: the console's channels the scan read (48: about 104 KB). */
    explicit RealSizedSnapshots (int channels = 48)
    {
        juce::Array<juce::var> values;
        values.ensureStorageAllocated (channels * RecallSnapshotFile::objectsPerChannel);

        // A strip's pots read anywhere from 0 to 1; its switches, most of its objects, read 0 or 1.
        for (int i = 0; i < channels * RecallSnapshotFile::objectsPerChannel; ++i)
        {
            const auto object = i % RecallSnapshotFile::objectsPerChannel;
            values.add (object < potsPerChannel ? RecallSnapshotFile::storedValue ((float) ((i * 37) % 128) / 127.0f)
                                                : (double) ((i / 7) % 2));
        }

        RecallSnapshotFile::Details details;
        details.fileName = placeholder;
        details.title = placeholder;
        details.artist = "Band";
        templateText = RecallSnapshotFile::toText (RecallSnapshotFile::makeRecallDocument (details, juce::Time (2026, 0, 7, 12, 0, 0, 0, true),
                                                                                          values));
    }

    /** The text RecallSnapshotFile writes for the scan saved under this name (also its title). */
    juce::String text (const juce::String& name) const      { return templateText.replace (placeholder, name); }

    /** Writes "<name>.json" into the folder as the save page does; the file, or juce::File() when it could
        not be written. */
    juce::File write (const juce::File& folder, const juce::String& name) const
    {
        const auto target = RecallSnapshotFile::fileFor (folder, name);
        return RecallSnapshotFile::write (folder.getParentDirectory(), target, text (name)) ? target : juce::File();
    }

    /** Writes "<name>.json" as write() does, holding these comments. */
    juce::File write (const juce::File& folder, const juce::String& name, const juce::String& comments) const
    {
        auto document = juce::JSON::parse (text (name));
        document.getDynamicObject()->setProperty ("comments", comments);
        const auto target = RecallSnapshotFile::fileFor (folder, name);
        return RecallSnapshotFile::write (folder.getParentDirectory(), target, RecallSnapshotFile::toText (document)) ? target : juce::File();
    }

private:
    static constexpr const char* placeholder = "@@NAME@@";
    static constexpr int potsPerChannel = 60;
    juce::String templateText;
};
