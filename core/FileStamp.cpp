/*
 * Builds FileStamp values from stat, fstat or fstatat, refusing anything that is not a regular
 * file, or a folder when one is asked for. Each public lookup returns nothing when its system call
 * fails or its name is null. Otherwise it hands the stat record to one shared converter, which
 * checks the kind and copies the device, inode, size and both times.
 */
#include "core/FileStamp.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
    std::optional<FileStamp> stampOf (const struct stat& info, bool folder = false)
    {
        // With folder set, only directories pass; otherwise only regular files do, so FIFOs,
        // devices and sockets never get a stamp.
        if (folder ? ! S_ISDIR (info.st_mode) : ! S_ISREG (info.st_mode))
            return {};

       #if JUCE_MAC || JUCE_IOS
        const auto& modified = info.st_mtimespec;
        const auto& changed = info.st_ctimespec;
       #else
        const auto& modified = info.st_mtim;
        const auto& changed = info.st_ctim;
       #endif

        FileStamp stamp;
        stamp.device = (juce::uint64) info.st_dev;
        stamp.inode = (juce::uint64) info.st_ino;
        stamp.size = (juce::int64) info.st_size;
        // The seconds are widened to 64 bits before multiplying. For example, 1 s and 250 ns give
        // 1000000250.
        stamp.modifiedNs = (juce::int64) modified.tv_sec * 1000000000 + (juce::int64) modified.tv_nsec;
        stamp.changedNs = (juce::int64) changed.tv_sec * 1000000000 + (juce::int64) changed.tv_nsec;
        return stamp;
    }
}

bool FileStamp::operator== (const FileStamp& other) const noexcept
{
    return device == other.device && inode == other.inode && size == other.size
        && modifiedNs == other.modifiedNs && changedNs == other.changedNs;
}

std::optional<FileStamp> FileStamp::of (const juce::File& file)
{
    struct stat info {};

    // The default File has an empty path, so it is refused here rather than passed to stat.
    if (file == juce::File() || ::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    return stampOf (info);
}

std::optional<FileStamp> FileStamp::at (int folderDescriptor, const char* name)
{
    struct stat info {};

    // Flags of 0 make fstatat follow a symbolic link at the name, so a link to a regular file is
    // stamped as its target.
    if (name == nullptr || ::fstatat (folderDescriptor, name, &info, 0) != 0)
        return {};

    return stampOf (info);
}

std::optional<FileStamp> FileStamp::ofOpenFile (int fileDescriptor)
{
    struct stat info {};

    if (::fstat (fileDescriptor, &info) != 0)
        return {};

    return stampOf (info);
}

std::optional<FileStamp> FileStamp::ofOpenFolder (int folderDescriptor)
{
    struct stat info {};

    if (::fstat (folderDescriptor, &info) != 0)
        return {};

    return stampOf (info, true);
}

std::optional<FileStamp> FileStamp::ofFolderAt (int folderDescriptor, const char* name)
{
    struct stat info {};

    if (name == nullptr || ::fstatat (folderDescriptor, name, &info, 0) != 0)
        return {};

    return stampOf (info, true);
}
