#pragma once

#include "core/MixSceneFile.h"

#include <array>

/**
    Which of a project's 64 scene slots hold a file, and the names their files give them.

    A rescan looks at every slot file's size and modification time and reads again only the files that
    changed since the last scan, or that were written so recently that a change within the same
    moment could not be seen in those two. Used on the message thread.
*/
class MixSceneDirectory
{
public:
    /** One slot as its file shows it. */
    struct Slot
    {
        bool filled = false;
        juce::String name;
    };

    MixSceneDirectory() = default;

    /** Looks at the slot files of the project's page folders "A" to "H"; an invalid project folder gives
        64 empty slots. Slot index = page × 8 + slot. */
    const std::array<Slot, MixSceneFile::numSlots>& scan (const juce::File& projectFolder);

    /** The result of the last scan. */
    const std::array<Slot, MixSceneFile::numSlots>& getSlots() const noexcept   { return slots; }

    /** How many files the last scan read and parsed. */
    int getFilesReadByLastScan() const noexcept                                 { return filesRead; }

    /** Sets "slotName" in an existing slot file whose content is a JSON object, keeping every other
        member in its place, and writes it back on one line through a temporary file. False when the
        slot is out of range, there is no such file, it is not a scene object or the write failed. */
    static bool writeSlotName (const juce::File& projectFolder, int page, int slot, const juce::String& name);

private:
    struct Entry
    {
        bool present = false;
        juce::int64 size = -1;
        juce::int64 modified = 0;
        juce::int64 readAt = 0;
        juce::String name;
    };

    juce::File scannedProject;
    std::array<Entry, MixSceneFile::numSlots> entries;
    std::array<Slot, MixSceneFile::numSlots> slots;
    int filesRead = 0;
};
