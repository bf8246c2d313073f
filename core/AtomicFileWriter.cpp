#include "core/AtomicFileWriter.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#if JUCE_MAC || JUCE_IOS
 #include <sys/param.h>
#endif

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
            {
                if (written == 0)
                    errno = EIO;

                return false;
            }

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

    /** The most links followed from one target, as the kernel allows in one path: more is taken for a loop. */
    constexpr int maxLinksFollowed = 40;

    std::optional<std::string> realPathOf (const std::string& path)
    {
        std::unique_ptr<char, decltype (&std::free)> real (::realpath (path.c_str(), nullptr), &std::free);

        if (real == nullptr)
            return {};

        return std::string (real.get());
    }

    /** Where the kernel has a folder held open now, whatever path opened it: a link swapped into that path
        afterwards cannot change it. Empty when it cannot be told. */
    std::string pathOfOpenFolder (int folder, const std::string& openedAs)
    {
       #if JUCE_LINUX || JUCE_ANDROID
        char buffer[PATH_MAX + 1];
        const auto link = "/proc/self/fd/" + std::to_string (folder);
        const auto length = ::readlink (link.c_str(), buffer, PATH_MAX);

        if (length > 0 && buffer[0] == '/')
            return std::string (buffer, (size_t) length);
       #elif JUCE_MAC || JUCE_IOS
        char buffer[MAXPATHLEN];

        if (::fcntl (folder, F_GETPATH, buffer) == 0)
            return std::string (buffer);
       #else
        juce::ignoreUnused (folder);
       #endif

        // Without /proc: the path as it resolves now, a moment after the open.
        return realPathOf (openedAs).value_or (std::string());
    }

    /** True when the path is the folder or lies below it; both are real paths. */
    bool isInside (const std::string& path, const std::string& folder)
    {
        if (folder == "/")
            return true;

        return path.compare (0, folder.size(), folder) == 0
            && (path.size() == folder.size() || path[folder.size()] == '/');
    }

    /** For a path whose folder is missing: true when its nearest folder that is there lies inside. */
    bool wouldLieInside (std::string path, const std::string& folder)
    {
        for (auto slash = path.find_last_of ('/'); slash != std::string::npos && slash > 0; slash = path.find_last_of ('/'))
        {
            path.resize (slash);

            if (const auto real = realPathOf (path))
                return isInside (*real, folder);
        }

        return isInside ("/", folder);
    }

    std::string joined (const std::string& folder, const std::string& name)
    {
        return folder == "/" ? "/" + name : folder + "/" + name;
    }

    /** Where a write lands: the folder held open, its real path, and the name of the file in it. */
    struct Destination
    {
        Destination() = default;
        ~Destination()  { close(); }

        bool open (const std::string& path)
        {
            close();
            folder = retryOnInterrupt ([&] { return ::open (path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });

            if (folder >= 0)
                folderPath = pathOfOpenFolder (folder, path);

            return folder >= 0 && ! folderPath.empty();
        }

        void close()
        {
            if (folder >= 0)
                ::close (folder);

            folder = -1;
        }

        /** Hands the open folder over to the caller, who closes it. */
        int release() noexcept
        {
            return std::exchange (folder, -1);
        }

        std::string path() const  { return joined (folderPath, name); }

        int folder = -1;
        std::string folderPath, name;

        /** When a link names a file in a folder that could not be opened: that file's path. */
        std::string unreachable;

        /** Why the destination could not be found: the system's error number, 0 when nothing says. */
        int error = 0;

        JUCE_DECLARE_NON_COPYABLE (Destination)
    };

    /** Follows the links from the entry `name` of the open folder until it names a file or nothing, leaving
        the destination on that entry. False for a folder, a loop, a link into a missing folder, or a link to
        anything but a regular file: a link is no way to replace a device or a FIFO. */
    bool followLinks (Destination& destination)
    {
        for (int hop = 0; hop <= maxLinksFollowed; ++hop)
        {
            struct stat info {};

            if (::fstatat (destination.folder, destination.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            {
                // Nothing there yet: the file is made.
                if (errno == ENOENT)
                    return true;

                destination.error = errno;
                return false;
            }

            if (S_ISDIR (info.st_mode))
            {
                destination.error = EISDIR;
                return false;
            }

            if (! S_ISLNK (info.st_mode))
                return hop == 0 || S_ISREG (info.st_mode);

            if (hop == maxLinksFollowed)
            {
                destination.error = ELOOP;
                return false;
            }

            char text[PATH_MAX + 1];
            const auto length = ::readlinkat (destination.folder, destination.name.c_str(), text, PATH_MAX);

            if (length <= 0)
                return false;

            auto next = std::string (text, (size_t) length);

            if (next[0] != '/')
                next = joined (destination.folderPath, next);

            // A link ending in "/", ".", ".." names a folder, never a file.
            const auto slash = next.find_last_of ('/');
            auto name = next.substr (slash + 1);

            if (name.empty() || name == "." || name == "..")
                return false;

            if (! destination.open (slash == 0 ? std::string ("/") : next.substr (0, slash)))
            {
                destination.error = errno;
                destination.unreachable = next;
                return false;
            }

            destination.name = std::move (name);
        }

        return false;
    }

    /** Opens the target's folder (making it when missing) and, when asked, follows the target's own links. */
    bool findDestination (const juce::File& target, Destination& destination, bool throughLinks)
    {
        if (target == juce::File() || target.isDirectory())
        {
            destination.error = target.isDirectory() ? EISDIR : 0;
            return false;
        }

        const auto parent = target.getParentDirectory();

        if (! parent.createDirectory() || ! destination.open (parent.getFullPathName().toStdString()))
        {
            destination.error = errno;
            return false;
        }

        destination.name = target.getFileName().toStdString();
        return ! throughLinks || followLinks (destination);
    }

    /** The first entry on the way from the folder to the target that is a link leading out of the folder:
        a folder on the way, or else the target itself, whose own chain then leads out. */
    juce::File linkLeadingOutside (const juce::File& folder, const juce::File& target, const std::string& boundary)
    {
        juce::StringArray steps;

        for (auto f = target.getParentDirectory(); f != folder && f.isAChildOf (folder); f = f.getParentDirectory())
            steps.insert (0, f.getFileName());

        auto path = folder.getFullPathName().toStdString();

        for (const auto& step : steps)
        {
            path = joined (path, step.toStdString());
            struct stat info {};

            if (::lstat (path.c_str(), &info) == 0 && S_ISLNK (info.st_mode))
                if (const auto real = realPathOf (path); ! real || ! isInside (*real, boundary))
                    return juce::File (path);
        }

        return target;
    }

    AtomicFileWriter::Outcome refused (const juce::File& folder, const juce::File& target,
                                       const std::string& boundary, const std::string& leadsTo)
    {
        AtomicFileWriter::Outcome outcome;
        outcome.state = AtomicFileWriter::Outcome::State::linkLeadsOutside;
        outcome.link = linkLeadingOutside (folder, target, boundary);
        outcome.leadsTo = juce::String::fromUTF8 (leadsTo.c_str());
        return outcome;
    }

    /** findDestination for a file that must stay inside the folder; written stands for "found inside". */
    AtomicFileWriter::Outcome findDestinationInside (const juce::File& folder, const juce::File& target, Destination& destination)
    {
        AtomicFileWriter::Outcome failed;

        if (target.isDirectory())
            failed.error = EISDIR;

        if (target == juce::File() || target.isDirectory() || ! target.isAChildOf (folder))
            return failed;

        const auto boundary = realPathOf (folder.getFullPathName().toStdString());

        if (! boundary)
            return failed;

        // Missing folders are made only below one that lies inside: a folder link leading out gets none.
        const auto parent = target.getParentDirectory();
        auto existing = parent;

        while (! existing.isDirectory() && existing != folder && existing.isAChildOf (folder))
            existing = existing.getParentDirectory();

        const auto existingPath = realPathOf (existing.getFullPathName().toStdString());

        if (! existingPath)
            return failed;

        if (! isInside (*existingPath, *boundary))
            return refused (folder, target, *boundary, joined (*existingPath, target.getRelativePathFrom (existing).toStdString()));

        if (! parent.createDirectory() || ! destination.open (parent.getFullPathName().toStdString()))
        {
            failed.error = errno;
            return failed;
        }

        destination.name = target.getFileName().toStdString();

        if (! isInside (destination.folderPath, *boundary))
            return refused (folder, target, *boundary, destination.path());

        if (! followLinks (destination))
        {
            // A link into a folder that is not there is refused as any other when that folder would lie outside.
            if (! destination.unreachable.empty() && ! wouldLieInside (destination.unreachable, *boundary))
                return refused (folder, target, *boundary, destination.unreachable);

            return failed;
        }

        if (! isInside (destination.folderPath, *boundary))
            return refused (folder, target, *boundary, destination.path());

        AtomicFileWriter::Outcome inside;
        inside.state = AtomicFileWriter::Outcome::State::written;
        return inside;
    }

    /** Creates a new temporary file in the destination's folder; -1 when none could be made. It takes the
        permissions of the file it is to replace, so a file kept private stays private. */
    int openTemporaryIn (const Destination& destination, std::string& temporaryName)
    {
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            // isTemporaryName knows this shape: a leftover of a killed save is recognised by it.
            temporaryName = AtomicFileWriter::temporaryPrefix
                          + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).toStdString();

            const auto descriptor = retryOnInterrupt ([&] { return ::openat (destination.folder, temporaryName.c_str(),
                                                                             O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                                                             0644); });

            if (descriptor >= 0)
            {
                struct stat info {};

                if (::fstatat (destination.folder, destination.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
                    && S_ISREG (info.st_mode))
                    ::fchmod (descriptor, info.st_mode & 0777);
            }

            if (descriptor >= 0 || errno != EEXIST)
                return descriptor;
        }

        return -1;
    }

    /** Flushes the temporary file, lets the check look at it, closes it and renames it over the target in
        the same folder; on any failure removes it instead. error is the errno of a write that failed before,
        0 when they all succeeded; returns 0 once the target is replaced, else the errno of the first step that
        failed (EIO when the file holds other bytes than meant). */
    template <typename Check>
    int commit (int descriptor, int folder, const std::string& temporaryName, const std::string& targetName,
                int error, Check&& holdsWhatWasMeant)
    {
        if (error == 0 && ::fsync (descriptor) != 0)
            error = errno;

        if (error == 0 && ! holdsWhatWasMeant())
            error = EIO;

        if (::close (descriptor) != 0 && error == 0)
            error = errno;

        if (error == 0 && ::renameat (folder, temporaryName.c_str(), folder, targetName.c_str()) != 0)
            error = errno;

        if (error != 0)
        {
            ::unlinkat (folder, temporaryName.c_str(), 0);
            return error;
        }

        ::fsync (folder);
        return 0;
    }

    /** Replaces the destination's file with the bytes; 0 once written, else the errno of the step that failed. */
    int writeTo (const Destination& destination, const void* data, size_t size)
    {
        std::string temporaryName;
        const auto descriptor = openTemporaryIn (destination, temporaryName);

        if (descriptor < 0)
            return errno != 0 ? errno : EIO;

        const auto* bytes = static_cast<const char*> (data);
        const auto error = writeAll (descriptor, bytes, size) ? 0 : errno;
        return commit (descriptor, destination.folder, temporaryName, destination.name, error,
                       [&] { return holdsExactly (descriptor, bytes, size); });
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
    Destination destination;
    return findDestination (target, destination, false) && writeTo (destination, data, size) == 0;
}

AtomicFileWriter::Outcome AtomicFileWriter::writeTextThroughLinks (const juce::File& target, const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    Destination destination;
    Outcome outcome;

    if (! findDestination (target, destination, true))
    {
        outcome.error = destination.error;
        return outcome;
    }

    outcome.error = writeTo (destination, utf8, std::strlen (utf8));

    if (outcome.error == 0)
        outcome.state = Outcome::State::written;

    return outcome;
}

AtomicFileWriter::Outcome AtomicFileWriter::writeInside (const juce::File& folder, const juce::File& target,
                                                         const void* data, size_t size)
{
    Destination destination;
    auto outcome = findDestinationInside (folder, target, destination);

    if (outcome.wasWritten())
    {
        outcome.error = writeTo (destination, data, size);

        if (outcome.error != 0)
            outcome.state = Outcome::State::failed;
    }

    return outcome;
}

AtomicFileWriter::Outcome AtomicFileWriter::writeTextInside (const juce::File& folder, const juce::File& target,
                                                             const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return writeInside (folder, target, utf8, std::strlen (utf8));
}

juce::File AtomicFileWriter::resolveLinks (const juce::File& target)
{
    if (target == juce::File())
        return {};

    auto path = target.getFullPathName().toStdString();

    for (int hop = 0; hop <= maxLinksFollowed; ++hop)
    {
        struct stat info {};

        if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return juce::File (juce::String::fromUTF8 (path.c_str()));

        char text[PATH_MAX + 1];
        const auto length = ::readlink (path.c_str(), text, PATH_MAX);
        const auto linkFolder = realPathOf (path.substr (0, path.find_last_of ('/') + 1));

        if (length <= 0 || ! linkFolder)
            return {};

        auto next = std::string (text, (size_t) length);

        if (next[0] != '/')
            next = joined (*linkFolder, next);

        // Each step is a real folder and a name: juce::File drops a "name/.." without asking where a link leads.
        const auto slash = next.find_last_of ('/');
        const auto name = next.substr (slash + 1);
        const auto folder = realPathOf (slash == 0 ? std::string ("/") : next.substr (0, slash));

        if (name.empty() || name == "." || name == ".." || ! folder)
            return {};

        path = joined (*folder, name);
    }

    return {};
}

juce::String AtomicFileWriter::describeError (int error)
{
    switch (error)
    {
        case 0:             return {};
        case ENOSPC:        return "the disk is full";
        case EDQUOT:        return "the disk quota is used up";
        case EACCES:
        case EPERM:         return "there is no permission to write there";
        case EROFS:         return "the disk is read-only";
        case EFBIG:         return "the file is larger than the system lets this program write";
        case EISDIR:        return "a folder of that name is in the way";
        case ENAMETOOLONG:  return "the name is too long";
        case ENOENT:        return "a folder on its way is missing";
        case EEXIST:
        case ENOTDIR:       return "a file stands where a folder should be";
        case EIO:           return "the disk did not keep what was written";
        default:            break;
    }

    const auto text = juce::String (std::strerror (error));
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}

juce::String AtomicFileWriter::describeFailure (const juce::String& whatFailed, int error)
{
    const auto reason = describeError (error);
    return whatFailed + (reason.isEmpty() ? juce::String() : ": " + reason) + ".";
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
AtomicFileWriter::Stream::Stream (const juce::File& target)
    : checksum (checksumStart)
{
    Destination destination;

    if (! findDestination (target, destination, false))
        return;

    descriptor = openTemporaryIn (destination, temporaryName);

    if (descriptor >= 0)
    {
        targetName = destination.name;
        folder = destination.release();
    }
}

AtomicFileWriter::Stream::Stream (int folderDescriptor, const juce::String& name)
    : checksum (checksumStart)
{
    Destination destination;
    destination.name = name.toStdString();

    if (name.isEmpty() || name == "." || name == ".." || name.containsChar ('/') || folderDescriptor < 0)
        return;

    destination.folder = ::fcntl (folderDescriptor, F_DUPFD_CLOEXEC, 0);

    if (destination.folder < 0)
        return;

    descriptor = openTemporaryIn (destination, temporaryName);

    if (descriptor >= 0)
    {
        targetName = destination.name;
        folder = destination.release();
    }
}

AtomicFileWriter::Stream::~Stream()
{
    abandon();

    if (folder >= 0)
        ::close (folder);
}

void AtomicFileWriter::Stream::abandon()
{
    if (descriptor >= 0)
    {
        ::close (descriptor);
        ::unlinkat (folder, temporaryName.c_str(), 0);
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
    return commit (open, folder, temporaryName, targetName, failed ? EIO : 0,
                   [&] { return holdsChecksum (open, bytesWritten, checksum); }) == 0;
}
