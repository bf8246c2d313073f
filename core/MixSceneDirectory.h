#pragma once

#include "core/FileStamp.h"
#include "core/MixSceneFile.h"

#include <array>

/**
    Which of a project's 64 scene slots hold a file, and the names their files give them.

    A slot holds a file when a regular file lies at its path (a link to one counts); a FIFO or a device
    there is never opened and leaves the slot empty. A rescan stats every slot file and reads again only
    the files that changed since the last scan, or that were written so close to their reading that a
    change within the same moment could not be seen in their stamps. One scan reads at most
    bytesReadPerScan bytes (always at least one file), so slots full of large files cost one bounded
    piece of work per scan: a slot whose file waits shows as filled, with the name it had, until its turn.
    Used on the message thread.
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

    /** What one scan reads at most, beyond its first file: a 96-channel scene is about 10 kB. */
    static constexpr juce::int64 bytesReadPerScan = 256 * 1024;

    MixSceneDirectory() = default;

    /** Looks at the slot files of the project's page folders "A" to "H"; an invalid project folder gives
        64 empty slots. Slot index = page × 8 + slot. */
    const std::array<Slot, MixSceneFile::numSlots>& scan (const juce::File& projectFolder);

    /** The result of the last scan. */
    const std::array<Slot, MixSceneFile::numSlots>& getSlots() const noexcept   { return slots; }

    /** How many files the last scan read and parsed. */
    int getFilesReadByLastScan() const noexcept                                 { return filesRead; }

    /** Sets "slotName" in an existing slot file whose content is a JSON object, keeping every other
        member in its place, and writes it back on one line through a temporary file. False when there is
        no project or the slot is out of range; or, with whyRefused, when given, receiving why: the file
        cannot be read as a scene (MixSceneFile::readObject's reason: gone, larger than its reader takes,
        not a regular file, not a scene), the write failed (AtomicFileWriter::describeError, empty when
        nothing says), a link would carry it out of the project (which link leads where) or the scene would
        pass what its reader takes (a name of hundreds of kilobytes). */
    static bool writeSlotName (const juce::File& projectFolder, int page, int slot, const juce::String& name,
                               juce::String* whyRefused = nullptr);

private:
    struct Entry
    {
        /** The stamp of the file when it was read; nothing before the first read. */
        std::optional<FileStamp> readStamp;
        juce::int64 readAt = 0;
        juce::String name;
    };

    juce::File scannedProject;
    std::array<Entry, MixSceneFile::numSlots> entries;
    std::array<Slot, MixSceneFile::numSlots> slots;
    int filesRead = 0;
};
