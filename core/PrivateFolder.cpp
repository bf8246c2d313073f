/*
 * Opens a folder that must belong to the effective user and be writable by neither group nor
 * others, keeps its descriptor, and reads files relative to that descriptor rather than the path.
 * open() creates the folder (and its parent when asked), then checks the folder through the opened
 * descriptor; readFile() takes only a plain name and a regular file no larger than the limit. The
 * descriptor has one owner at a time: moves hand it over and leave -1 behind, and the destructor
 * closes it.
 */
#include "core/PrivateFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

std::optional<PrivateFolder> PrivateFolder::open (const juce::File& path, bool makeParents)
{
    // An empty File has no path to open.
    if (path == juce::File())
        return {};

    // The parent gets JUCE's own permissions; only the folder itself is made with 0700 below.
    if (makeParents && ! path.getParentDirectory().isDirectory())
        path.getParentDirectory().createDirectory();

    const auto name = path.getFullPathName().toStdString();

    // Made private from the start: a folder made readable first and narrowed later could be entered meanwhile.
    if (::mkdir (name.c_str(), 0700) != 0 && errno != EEXIST)
        return {};

    // A folder that already exists is accepted here and judged by the checks on the opened
    // descriptor instead.
    int descriptor = -1;

    // O_NOFOLLOW refuses a symlink in the folder's place and O_DIRECTORY anything but a folder;
    // the open is retried when a signal interrupts it.
    do
        descriptor = ::open (name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);

    if (descriptor < 0)
        return {};

    struct stat info {};

    // Checked on the descriptor, not the path, so the folder examined is the one kept.
    if (::fstat (descriptor, &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    {
        ::close (descriptor);
        return {};
    }

    return PrivateFolder (descriptor, path);
}

std::optional<juce::MemoryBlock> PrivateFolder::readFile (const juce::String& name, size_t maxBytes) const
{
    // Only names without '/' are taken, and they are opened relative to the kept descriptor.
    if (descriptor < 0 || name.isEmpty() || name.containsChar ('/'))
        return {};

    int file = -1;

    // Without blocking: a FIFO put there would otherwise hold the open for good.
    do
        file = ::openat (descriptor, name.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (file < 0 && errno == EINTR);

    if (file < 0)
        return {};

    struct stat info {};
    std::optional<juce::MemoryBlock> bytes;

    // Only regular files within maxBytes are read: a 5000-byte file with maxBytes 4096 gives
    // nothing.
    if (::fstat (file, &info) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0 && (juce::uint64) info.st_size <= maxBytes)
    {
        juce::MemoryBlock content ((size_t) info.st_size);
        size_t got = 0;

        while (got < content.getSize())
        {
            const auto count = ::pread (file, static_cast<char*> (content.getData()) + got, content.getSize() - got, (off_t) got);

            if (count < 0 && errno == EINTR)
                continue;

            // End of file or an error before the stated size leaves got short, and the result
            // empty.
            if (count <= 0)
                break;

            got += (size_t) count;
        }

        if (got == content.getSize())
            bytes = std::move (content);
    }

    ::close (file);
    return bytes;
}

// The source is left holding -1 so its destructor closes nothing.
PrivateFolder::PrivateFolder (PrivateFolder&& other) noexcept
    : descriptor (std::exchange (other.descriptor, -1)),
      path (std::move (other.path))
{
}

PrivateFolder& PrivateFolder::operator= (PrivateFolder&& other) noexcept
{
    if (this != &other)
    {
        if (descriptor >= 0)
            ::close (descriptor);

        descriptor = std::exchange (other.descriptor, -1);
        path = std::move (other.path);
    }

    return *this;
}

PrivateFolder::~PrivateFolder()
{
    if (descriptor >= 0)
        ::close (descriptor);
}
