#include "core/AtomicFileWriter.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** Retries a call that a signal interrupted. */
    template <typename Call>
    auto retryOnInterrupt (Call&& call)
    {
        for (;;)
        {
            const auto result = call();

            if (result >= 0 || errno != EINTR)
                return result;
        }
    }

    bool writeAll (int descriptor, const char* bytes, size_t size)
    {
        while (size > 0)
        {
            const auto written = retryOnInterrupt ([&] { return ::write (descriptor, bytes, size); });

            // 0 would loop for ever; a short write is followed by another try, which then reports the error.
            if (written <= 0)
                return false;

            bytes += written;
            size -= (size_t) written;
        }

        return true;
    }

    /** Reads the file back and compares it with the bytes meant: a file system that said yes to every write
        but kept less must not replace the old file. */
    bool holdsExactly (int descriptor, const char* bytes, size_t size)
    {
        struct stat info {};

        if (::fstat (descriptor, &info) != 0 || (juce::uint64) info.st_size != (juce::uint64) size)
            return false;

        char buffer[16384];
        off_t offset = 0;

        while ((size_t) offset < size)
        {
            const auto wanted = juce::jmin (sizeof (buffer), size - (size_t) offset);
            const auto got = retryOnInterrupt ([&] { return ::pread (descriptor, buffer, wanted, offset); });

            if (got <= 0 || std::memcmp (buffer, bytes + offset, (size_t) got) != 0)
                return false;

            offset += got;
        }

        return true;
    }

    void syncFolder (const juce::File& folder)
    {
        const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (descriptor >= 0)
        {
            ::fsync (descriptor);
            ::close (descriptor);
        }
    }

    juce::File temporarySibling (const juce::File& folder)
    {
        // isTemporaryName knows this shape: a leftover of a killed save is recognised by it.
        return folder.getChildFile (juce::String (AtomicFileWriter::temporaryPrefix)
                                    + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    }

    /** Creates a new temporary file in the target's folder (making the folder when missing); -1 when none
        could be made. */
    int openTemporaryFor (const juce::File& target, juce::File& temporary)
    {
        if (target == juce::File() || target.isDirectory())
            return -1;

        if (! target.getParentDirectory().createDirectory())
            return -1;

        for (int attempt = 0; attempt < 8; ++attempt)
        {
            temporary = temporarySibling (target.getParentDirectory());
            const auto descriptor = retryOnInterrupt ([&] { return ::open (temporary.getFullPathName().toRawUTF8(),
                                                                           O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                                                           0644); });

            if (descriptor >= 0 || errno != EEXIST)
                return descriptor;
        }

        return -1;
    }

    /** Flushes the temporary file, lets the check look at it, closes it and renames it over the target;
        on any failure removes it instead. */
    template <typename Check>
    bool commit (int descriptor, const juce::File& temporary, const juce::File& target, bool ok, Check&& holdsWhatWasMeant)
    {
        ok = ok && ::fsync (descriptor) == 0 && holdsWhatWasMeant();
        ok = (::close (descriptor) == 0) && ok;
        ok = ok && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

        if (! ok)
        {
            ::unlink (temporary.getFullPathName().toRawUTF8());
            return false;
        }

        syncFolder (target.getParentDirectory());
        return true;
    }

    /** FNV-1a over the bytes: what a piecewise write can keep of its content to compare the file with. */
    constexpr juce::uint64 checksumStart = 14695981039346656037ull;

    juce::uint64 addToChecksum (juce::uint64 checksum, const char* bytes, size_t size) noexcept
    {
        for (size_t i = 0; i < size; ++i)
            checksum = (checksum ^ (juce::uint8) bytes[i]) * 1099511628211ull;

        return checksum;
    }

    bool holdsChecksum (int descriptor, juce::uint64 size, juce::uint64 expected)
    {
        struct stat info {};

        if (::fstat (descriptor, &info) != 0 || (juce::uint64) info.st_size != size)
            return false;

        char buffer[16384];
        auto checksum = checksumStart;

        for (off_t offset = 0; (juce::uint64) offset < size;)
        {
            const auto got = retryOnInterrupt ([&] { return ::pread (descriptor, buffer, sizeof (buffer), offset); });

            if (got <= 0)
                return false;

            checksum = addToChecksum (checksum, buffer, (size_t) got);
            offset += got;
        }

        return checksum == expected;
    }
}

bool AtomicFileWriter::write (const juce::File& target, const void* data, size_t size)
{
    juce::File temporary;
    const auto descriptor = openTemporaryFor (target, temporary);

    if (descriptor < 0)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    return commit (descriptor, temporary, target, writeAll (descriptor, bytes, size),
                   [&] { return holdsExactly (descriptor, bytes, size); });
}

bool AtomicFileWriter::isTemporaryName (const char* name) noexcept
{
    const auto prefixLength = std::strlen (temporaryPrefix);

    if (name == nullptr || std::strncmp (name, temporaryPrefix, prefixLength) != 0)
        return false;

    const auto* digits = name + prefixLength;
    size_t count = 0;

    for (; digits[count] != 0; ++count)
        if (count == 16 || ! ((digits[count] >= '0' && digits[count] <= '9') || (digits[count] >= 'a' && digits[count] <= 'f')))
            return false;

    return count > 0;
}

bool AtomicFileWriter::writeText (const juce::File& target, const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return write (target, utf8, std::strlen (utf8));
}

//==============================================================================
AtomicFileWriter::Stream::Stream (const juce::File& t)
    : target (t), checksum (checksumStart)
{
    descriptor = openTemporaryFor (target, temporary);
}

AtomicFileWriter::Stream::~Stream()
{
    abandon();
}

void AtomicFileWriter::Stream::abandon()
{
    if (descriptor >= 0)
    {
        ::close (descriptor);
        ::unlink (temporary.getFullPathName().toRawUTF8());
        descriptor = -1;
    }
}

bool AtomicFileWriter::Stream::write (const void* data, size_t size)
{
    if (descriptor < 0 || failed)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    failed = ! writeAll (descriptor, bytes, size);
    bytesWritten += size;
    checksum = addToChecksum (checksum, bytes, size);
    return ! failed;
}

bool AtomicFileWriter::Stream::finish()
{
    if (descriptor < 0)
        return false;

    const auto open = descriptor;
    descriptor = -1;
    return commit (open, temporary, target, ! failed, [&] { return holdsChecksum (open, bytesWritten, checksum); });
}
