#include "core/OutsideFileReader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool OutsideFileReader::isRegularFile (const juce::File& file)
{
    struct stat info {};
    return file != juce::File()
           && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0
           && S_ISREG (info.st_mode);
}

std::optional<juce::MemoryBlock> OutsideFileReader::read (const juce::File& file, size_t maxBytes)
{
    std::optional<FileStamp> unused;
    return read (file, maxBytes, unused);
}

std::optional<juce::MemoryBlock> OutsideFileReader::read (const juce::File& file, size_t maxBytes, std::optional<FileStamp>& stampOfBytes)
{
    stampOfBytes.reset();

    if (! isRegularFile (file))
        return {};

    // Non-blocking, so a file swapped for a FIFO between the look and the open cannot hold the thread.
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (descriptor < 0)
        return {};

    struct stat info {};
    std::optional<juce::MemoryBlock> content;
    const auto before = FileStamp::ofOpenFile (descriptor);

    if (::fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode) && (juce::uint64) info.st_size <= maxBytes)
    {
        juce::MemoryBlock bytes ((size_t) info.st_size);
        size_t filled = 0;
        bool failed = false;

        // One byte past the cap tells a file that grew after its size was taken.
        for (;;)
        {
            if (filled == bytes.getSize())
            {
                if (filled > maxBytes)
                    break;

                bytes.setSize (juce::jmin (maxBytes + 1, juce::jmax ((size_t) 4096, filled * 2)));
            }

            const auto got = ::read (descriptor, static_cast<char*> (bytes.getData()) + filled, bytes.getSize() - filled);

            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
                failed = true;

            if (got <= 0)
                break;

            filled += (size_t) got;
        }

        if (! failed && filled <= maxBytes)
        {
            bytes.setSize (filled);
            content = std::move (bytes);

            // Whoever keeps what it took from the bytes files it under the state they were read from,
            // which is only known when nothing changed the file meanwhile.
            if (const auto after = FileStamp::ofOpenFile (descriptor); after.has_value() && after == before)
                stampOfBytes = after;
        }
    }

    ::close (descriptor);
    return content;
}
