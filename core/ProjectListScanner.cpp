#include "core/ProjectListScanner.h"
#include "core/ProjectFolder.h"
#include "link/StrictUtf8.h"

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace
{
    constexpr juce::int64 nsPerSecond = 1000000000;

    bool holdsProjectFile (int folderDescriptor, const std::string& name)
    {
        struct stat info {};
        const auto path = name + "/project.json";
        return ::fstatat (folderDescriptor, path.c_str(), &info, 0) == 0 && ! S_ISDIR (info.st_mode);
    }
}

ProjectListScanner::ProjectListScanner (Clock c)  : clock (std::move (c)) {}

bool ProjectListScanner::look (const juce::File& projectsFolder)
{
    const auto otherFolder = projectsFolder != folder;

    if (otherFolder)
    {
        forgetEverything();
        folder = projectsFolder;
    }

    nowNs = clock().toMilliseconds() * 1000000;
    const auto wasReadable = readable;
    auto projectsChanged = false;

    auto descriptor = folder == juce::File() ? -1
                    : ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);

    if (descriptor >= 0)
    {
        // The stamp is taken before the listing, so an entry added while it runs shows at the next look.
        const auto stamp = FileStamp::ofOpenFolder (descriptor);

        if (! stamp || stamp != folderStamp || listAgain)
        {
            // Another folder put in the old one's place shares none of its entries, whatever their inodes.
            if (! stamp || ! folderStamp || stamp->device != folderStamp->device || stamp->inode != folderStamp->inode)
                entries.clear();

            if (relist (descriptor))
            {
                folderStamp = stamp;
                listAgain = ! stamp || changedSince (*stamp, freshSeconds);
                projectsChanged = takeProjects();
            }
            else
            {
                ::close (std::exchange (descriptor, -1));
            }
        }
    }

    readable = descriptor >= 0;

    if (readable)
    {
        if (checkKnownFolders (descriptor))
            projectsChanged = takeProjects() || projectsChanged;

        ::close (descriptor);
    }
    else
    {
        projectsChanged = forgetEverything();
    }

    // The page shows whether the folder is there, so its coming and going counts as a change too.
    return otherFolder || wasReadable != readable || projectsChanged;
}

bool ProjectListScanner::relist (int folderDescriptor)
{
    const auto copy = ::dup (folderDescriptor);
    auto* listing = copy < 0 ? nullptr : ::fdopendir (copy);

    if (listing == nullptr)
    {
        if (copy >= 0)
            ::close (copy);

        return false;
    }

    ++work.listings;

    std::unordered_map<std::string, size_t> known;
    known.reserve (entries.size());

    for (size_t i = 0; i < entries.size(); ++i)
        known.emplace (entries[i].name, i);

    std::vector<Entry> listed;
    listed.reserve (entries.size() + 8);

    while (const auto* entry = ::readdir (listing))
    {
        const std::string name (entry->d_name);

        if (name == "." || name == "..")
            continue;

        // A name that is not UTF-8 would reach a juce::String changed, and its row would open another folder.
        if (! StrictUtf8::isValid (reinterpret_cast<const juce::uint8*> (name.data()), name.size()))
            continue;

        const auto inode = (juce::uint64) entry->d_ino;
        const auto found = known.find (name);

        // The same name on the same inode is the same entry: what it holds is watched by checkKnownFolders.
        if (found != known.end() && inode != 0 && entries[found->second].inode == inode)
            listed.push_back (std::move (entries[found->second]));
        else
            listed.push_back (examine (folderDescriptor, name, inode));
    }

    ::closedir (listing);
    entries = std::move (listed);
    return true;
}

ProjectListScanner::Entry ProjectListScanner::examine (int folderDescriptor, const std::string& name, juce::uint64 inode)
{
    Entry entry;
    entry.name = name;
    entry.inode = inode;
    ++work.entryStats;

    if (const auto stamp = FileStamp::ofFolderAt (folderDescriptor, name.c_str()))
    {
        entry.stamp = *stamp;
        entry.kind = Kind::folder;
        ++work.entryStats;

        if (holdsProjectFile (folderDescriptor, name))
        {
            entry.file = ProjectFolder::folderFor (folder, juce::String::fromUTF8 (name.data(), (int) name.size()));

            // A folder that the program's paths cannot name is never listed, project file or not.
            entry.kind = entry.file == juce::File() ? Kind::other : Kind::project;
        }
    }

    return entry;
}

bool ProjectListScanner::recheck (int folderDescriptor, Entry& entry)
{
    ++work.entryStats;
    const auto stamp = FileStamp::ofFolderAt (folderDescriptor, entry.name.c_str());

    if (stamp && *stamp == entry.stamp && ! changedSince (entry.stamp, freshSeconds))
        return false;

    const auto wasProject = entry.kind == Kind::project;
    entry = examine (folderDescriptor, entry.name, entry.inode);
    return wasProject != (entry.kind == Kind::project);
}

bool ProjectListScanner::checkKnownFolders (int folderDescriptor)
{
    auto flipped = false;

    // A project being copied in gets its project file soon after its folder appeared.
    for (auto& entry : entries)
        if (entry.kind == Kind::folder && changedSince (entry.stamp, recentSeconds))
            flipped = recheck (folderDescriptor, entry) || flipped;

    // Everything else a few at a time, so that a project file removed or added late is noticed in the end
    // without a stat of every project each second.
    auto checked = 0;

    for (size_t steps = 0; steps < entries.size() && checked < foldersCheckedInTurn; ++steps)
    {
        nextInTurn %= entries.size();
        auto& entry = entries[nextInTurn++];

        if (entry.kind == Kind::other)
            continue;

        ++checked;
        flipped = recheck (folderDescriptor, entry) || flipped;
    }

    return flipped;
}

bool ProjectListScanner::changedSince (const FileStamp& stamp, int seconds) const noexcept
{
    return juce::jmax (stamp.modifiedNs, stamp.changedNs) >= nowNs - (juce::int64) seconds * nsPerSecond;
}

bool ProjectListScanner::takeProjects()
{
    juce::Array<juce::File> found;
    found.ensureStorageAllocated ((int) entries.size());

    for (const auto& entry : entries)
        if (entry.kind == Kind::project)
            found.add (entry.file);

    if (found == projects)
        return false;

    projects = std::move (found);
    return true;
}

bool ProjectListScanner::forgetEverything()
{
    entries.clear();
    folderStamp.reset();
    listAgain = true;
    nextInTurn = 0;

    const auto hadProjects = ! projects.isEmpty();
    projects.clear();
    return hadProjects;
}
