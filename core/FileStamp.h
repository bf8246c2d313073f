#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    What one stat(2) says about a regular file (or a folder, when asked for one), following links: which file it is (device and inode), its
    size and its modification and status-change times to the nanosecond.

    Two equal stamps mean the file has not been replaced, grown, shrunk or written since, as far as the
    file system's clock can tell; a reader that keeps what it took from a file compares stamps instead of
    reading the file again. Anything that is not a regular file (a folder, a FIFO, a device, a dangling
    link) has no stamp, so it is never opened.
*/
struct FileStamp
{
    juce::uint64 device = 0, inode = 0;
    juce::int64 size = 0;
    juce::int64 modifiedNs = 0, changedNs = 0;

    /** The modification time in milliseconds since 1970. */
    juce::int64 modifiedMs() const noexcept     { return modifiedNs / 1000000; }

    bool operator== (const FileStamp& other) const noexcept;
    bool operator!= (const FileStamp& other) const noexcept    { return ! operator== (other); }

    /** The stamp of a regular file; nothing for anything else or when the path cannot be looked at. */
    static std::optional<FileStamp> of (const juce::File& file);

    /** The stamp of the entry named inside an open folder (see openat(2)); nothing as above. */
    static std::optional<FileStamp> at (int folderDescriptor, const char* name);

    /** The stamp of an open regular file; nothing when the descriptor is not a regular file's. */
    static std::optional<FileStamp> ofOpenFile (int fileDescriptor);

    /** The stamp of an open folder itself (its times change whenever an entry is added, removed or
        renamed); nothing when the descriptor is not a folder's. */
    static std::optional<FileStamp> ofOpenFolder (int folderDescriptor);

    /** The stamp of the folder named inside an open folder, following links; nothing when it is not a folder. */
    static std::optional<FileStamp> ofFolderAt (int folderDescriptor, const char* name);
};
