#include "core/WriterLeftovers.h"
#include "core/AtomicFileWriter.h"
#include "core/MixSceneFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <optional>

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

WriterLeftovers::WriterLeftovers()
    : juce::Thread ("WriterLeftoversThread")
{
    // Started here rather than at the first request: a request may come from a forked copy of the process
    // (the tests run calls that could hang in one), where a new thread cannot be started safely.
    startThread (juce::Thread::Priority::low);
}

WriterLeftovers::~WriterLeftovers()
{
    signalThreadShouldExit();
    notify();
    stopThread (10000);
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

    {
        const std::lock_guard<std::mutex> guard (queueLock);
        queue.insert (queue.end(), folders.begin(), folders.end());
        numQueued += folders.size();
    }

    notify();
}

bool WriterLeftovers::waitUntilDone (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        {
            const std::lock_guard<std::mutex> guard (queueLock);

            if (numDone.load() >= numQueued)
                return true;
        }

        const auto now = juce::Time::getMillisecondCounter();

        if (now >= deadline)
            return false;

        folderDone.wait ((int) (deadline - now));
    }
}

void WriterLeftovers::run()
{
    while (! threadShouldExit())
    {
        std::optional<juce::File> folder;

        {
            const std::lock_guard<std::mutex> guard (queueLock);

            if (! queue.empty())
            {
                folder = queue.front();
                queue.erase (queue.begin());
            }
        }

        if (! folder)
        {
            // Asleep until the next request: no wake-ups while there is nothing to do.
            wait (-1);
            continue;
        }

        numRemoved += removeFrom (*folder, juce::Time::getCurrentTime());
        ++numDone;
        folderDone.signal();
    }
}
