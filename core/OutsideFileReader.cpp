/*
 * Reads a whole file only after checking, both by path and again on the opened descriptor, that it
 * is a regular file within the size cap. The overload without a stamp forwards to the full one,
 * which sets stampOfBytes only when the file's stamp was the same before and after the read. A
 * failure is recorded as a Refusal. The refuse lambda turns it into words only when a whyNotRead
 * string was passed, with describeError supplying the system's reason.
 */
#include "core/OutsideFileReader.h"
#include "core/FittedJsonText.h"

#include <cerrno>
#include <cstring>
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
    // The stamp is worked out and then dropped.
    std::optional<FileStamp> unused;
    return read (file, maxBytes, unused);
}

std::optional<juce::MemoryBlock> OutsideFileReader::read (const juce::File& file, size_t maxBytes, std::optional<FileStamp>& stampOfBytes,
                                                          juce::String* whyNotRead)
{
    // Cleared first, so no failing return leaves behind a stamp from an earlier call.
    stampOfBytes.reset();

    // Why nothing was read, put into words only when someone asks.
    enum class Refusal { none, missing, notRegular, tooLarge, failed };
    auto refusal = Refusal::none;
    int error = 0;

    // Returns nothing in every case, so each failing path can end with return refuse (...).
    auto refuse = [&] (Refusal why, int errorNumber = 0) -> std::optional<juce::MemoryBlock>
    {
        if (whyNotRead == nullptr)
            return {};

        const auto name = "\"" + file.getFullPathName() + "\"";

        switch (why)
        {
            case Refusal::missing:     *whyNotRead = name + " is not there"; break;
            case Refusal::notRegular:  *whyNotRead = name + " is not a regular file"; break;
            case Refusal::tooLarge:    *whyNotRead = name + " is larger than the " + FittedJsonText::describeSize ((juce::int64) maxBytes)
                                                   + " the program can read"; break;
            case Refusal::failed:      *whyNotRead = name + " could not be read: " + describeError (errorNumber); break;
            case Refusal::none:        break;
        }

        return {};
    };

    struct stat info {};

    // A default file gives nothing, with no reason set.
    if (file == juce::File())
        return {};

    // ENOENT is reported as a missing file. Any other stat error passes errno on to the "could not
    // be read" message.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return refuse (errno == ENOENT ? Refusal::missing : Refusal::failed, errno);

    if (! S_ISREG (info.st_mode))
        return refuse (Refusal::notRegular);

    // Non-blocking, so a file swapped for a FIFO between the look and the open cannot hold the thread.
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);

    if (descriptor < 0)
        return refuse (Refusal::failed, errno);

    std::optional<juce::MemoryBlock> content;
    // Taken before reading, to compare with the stamp taken after.
    const auto before = FileStamp::ofOpenFile (descriptor);

    // Checked again on the descriptor, because the path may have been replaced between stat and
    // open.
    if (::fstat (descriptor, &info) != 0)
    {
        refusal = Refusal::failed;
        error = errno;
    }
    else if (! S_ISREG (info.st_mode))
    {
        refusal = Refusal::notRegular;
    }
    else if ((juce::uint64) info.st_size > maxBytes)
    {
        refusal = Refusal::tooLarge;
    }
    else
    {
        // A file that stat reports as 0 bytes still gets a buffer below (4096 bytes, or maxBytes +
        // 1 when that is smaller) and is read until end of file.
        juce::MemoryBlock bytes ((size_t) info.st_size);
        size_t filled = 0;

        // One byte past the cap tells a file that grew after its size was taken.
        for (;;)
        {
            // The buffer grows only when it is full: it doubles, to at least 4096, but never past
            // maxBytes + 1. With maxBytes 262144 and a reported size of 100000 that then grew, it
            // goes 100000, 200000, 262145, and filling that last byte ends the loop.
            if (filled == bytes.getSize())
            {
                if (filled > maxBytes)
                    break;

                bytes.setSize (juce::jmin (maxBytes + 1, juce::jmax ((size_t) 4096, filled * 2)));
            }

            const auto got = ::read (descriptor, static_cast<char*> (bytes.getData()) + filled, bytes.getSize() - filled);

            // A read interrupted by a signal is retried and does not count as a failure.
            if (got < 0 && errno == EINTR)
                continue;

            if (got < 0)
            {
                refusal = Refusal::failed;
                error = errno;
            }

            // A read of 0 bytes marks the end of the file.
            if (got <= 0)
                break;

            filled += (size_t) got;
        }

        // Having filled the extra byte means the file is now larger than the cap.
        if (refusal == Refusal::none && filled > maxBytes)
            refusal = Refusal::tooLarge;

        if (refusal == Refusal::none)
        {
            // Trims the buffer to the bytes read, so a file that shrank after fstat gives only its
            // present content.
            bytes.setSize (filled);
            content = std::move (bytes);

            // Whoever keeps what it took from the bytes files it under the state they were read from,
            // which is only known when nothing changed the file meanwhile.
            if (const auto after = FileStamp::ofOpenFile (descriptor); after.has_value() && after == before)
                stampOfBytes = after;
        }
    }

    ::close (descriptor);

    // The descriptor is already closed here, on success and on failure alike.
    if (! content)
        return refuse (refusal, error);

    return content;
}

juce::String OutsideFileReader::describeError (int error)
{
    // Three common errors get fixed wording. Any other uses strerror with its first letter
    // lowered, so it reads on after "could not be read: ".
    switch (error)
    {
        case EACCES:
        case EPERM:   return "there is no permission to read it";
        case EIO:     return "the disk could not read it";
        default:      break;
    }

    const auto text = juce::String (std::strerror (error));
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}
