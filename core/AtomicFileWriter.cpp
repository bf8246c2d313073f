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
        return folder.getChildFile (juce::String (AtomicFileWriter::temporaryPrefix)
                                    + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    }
}

bool AtomicFileWriter::write (const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    const auto folder = target.getParentDirectory();

    if (! folder.createDirectory())
        return false;

    int descriptor = -1;
    juce::File temporary;

    for (int attempt = 0; attempt < 8 && descriptor < 0; ++attempt)
    {
        temporary = temporarySibling (folder);
        descriptor = retryOnInterrupt ([&] { return ::open (temporary.getFullPathName().toRawUTF8(),
                                                            O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                                            0644); });

        if (descriptor < 0 && errno != EEXIST)
            return false;
    }

    if (descriptor < 0)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    auto ok = writeAll (descriptor, bytes, size)
              && ::fsync (descriptor) == 0
              && holdsExactly (descriptor, bytes, size);

    ok = (::close (descriptor) == 0) && ok;
    ok = ok && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

    if (! ok)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }

    syncFolder (folder);
    return true;
}

bool AtomicFileWriter::writeText (const juce::File& target, const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return write (target, utf8, std::strlen (utf8));
}
