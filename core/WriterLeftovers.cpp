#include "core/WriterLeftovers.h"
#include "core/AtomicFileWriter.h"
#include "core/MixSceneFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** The last time anything wrote the entry, in milliseconds since 1970. */
    juce::int64 lastWrittenMs (const struct stat& info)
    {
       #if JUCE_MAC || JUCE_IOS
        const auto& modified = info.st_mtimespec;
       #else
        const auto& modified = info.st_mtim;
       #endif

        return (juce::int64) modified.tv_sec * 1000 + (juce::int64) modified.tv_nsec / 1000000;
    }
}

int WriterLeftovers::removeFrom (const juce::File& folder, juce::Time now)
{
    if (folder == juce::File())
        return 0;

    const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    auto* listing = descriptor < 0 ? nullptr : ::fdopendir (descriptor);

    if (listing == nullptr)
    {
        if (descriptor >= 0)
            ::close (descriptor);

        return 0;
    }

    const auto latestMs = now.toMilliseconds() - (juce::int64) minimumAgeMinutes * 60 * 1000;
    auto removed = 0;

    while (const auto* entry = ::readdir (listing))
    {
        if (! AtomicFileWriter::isTemporaryName (entry->d_name))
            continue;

        // The writer makes its files with O_EXCL | O_NOFOLLOW: a link or anything but a regular file of
        // that name is somebody else's.
        struct stat info {};

        if (::fstatat (::dirfd (listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || ! S_ISREG (info.st_mode))
            continue;

        if (lastWrittenMs (info) > latestMs)
            continue;

        if (::unlinkat (::dirfd (listing), entry->d_name, 0) == 0)
            ++removed;
    }

    ::closedir (listing);
    return removed;
}

juce::Array<juce::File> WriterLeftovers::foldersOfProject (const juce::File& projectFolder)
{
    if (projectFolder == juce::File())
        return {};

    juce::Array<juce::File> folders { projectFolder, MixSceneFile::getMixFolder (projectFolder), projectFolder.getChildFile ("recall") };

    for (int page = 0; page < MixSceneFile::numPages; ++page)
        folders.add (MixSceneFile::getPageFolder (projectFolder, page));

    return folders;
}

void WriterLeftovers::removeLater (const juce::Array<juce::File>& folders)
{
    if (folders.isEmpty())
        return;

    // A sweep refused because the queue is full is only put off: the leftovers go at the next start or
    // project opening.
    jobs->post<int> ([folders]
                     {
                         auto removed = 0;

                         for (auto& folder : folders)
                             removed += removeFrom (folder, juce::Time::getCurrentTime());

                         return removed;
                     },
                     [count = numRemoved] (int removed) { *count += removed; });
}

bool WriterLeftovers::waitUntilDone (int timeoutMs)
{
    return jobs->finishAll (timeoutMs);
}
