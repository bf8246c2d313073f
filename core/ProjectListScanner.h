#pragma once

#include "core/FileStamp.h"

#include <juce_core/juce_core.h>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/**
    The projects of a projects folder, kept up to date at the cost of what changed rather than of what is there.

    The FILE page looks once a second. A look stats the projects folder itself, whose times change whenever an
    entry is added, removed or renamed; only then is the folder listed again, and even then only the entries new
    to it (a name not seen before, or one that now names another inode) are looked into. What the folder's own
    times cannot show is watched apart, at a bounded cost per look:
    - a sub-folder that is not a project yet: a project copied in arrives as a folder first and gets its
      "project.json" later, which changes that sub-folder's times. Sub-folders that changed within the last
      minutes are looked at every time, older ones in turn (below);
    - a project that lost its project file: a few known entries are looked at per look, in turn.
    A folder whose times lie within a few seconds of the clock may change again within the file system's time
    resolution without its stamp showing it, so it is looked into again at the next look.

    What counts as a project and the order of the list are those of ProjectFolder::findProjects. A plain class
    without windows, used on one thread.
*/
class ProjectListScanner
{
public:
    using Clock = std::function<juce::Time()>;

    /** The clock tells which stamps are too fresh to trust and which sub-folders changed lately. */
    explicit ProjectListScanner (Clock clock = [] { return juce::Time::getCurrentTime(); });

    /** Looks at the projects folder; true when it is another folder than at the last look, when it came or
        went, or when its projects differ from those found then. A missing or unreadable folder has no projects. */
    bool look (const juce::File& projectsFolder);

    /** The projects found by the last look, in listing order. */
    const juce::Array<juce::File>& getProjects() const noexcept    { return projects; }

    /** The work of all looks so far: listings of the projects folder, and stat calls on its entries. */
    struct Work
    {
        int listings = 0;
        int entryStats = 0;
    };

    Work getWork() const noexcept    { return work; }

    /** How many known sub-folders (projects, and folders unchanged for a while) each look checks, in turn. */
    static constexpr int foldersCheckedInTurn = 32;

    /** A sub-folder that changed within this span is checked at every look. */
    static constexpr int recentSeconds = 600;

    /** A stamp this close to the clock is not trusted to show a later change of the same tick. */
    static constexpr int freshSeconds = 3;

private:
    enum class Kind { other, folder, project };

    struct Entry
    {
        std::string name;
        juce::uint64 inode = 0;
        Kind kind = Kind::other;
        /** The sub-folder's own stamp (folders and projects). */
        FileStamp stamp;
        /** The project's folder (projects only). */
        juce::File file;
    };

    /** Lists the folder again; false when it cannot be read. */
    bool relist (int folderDescriptor);
    Entry examine (int folderDescriptor, const std::string& name, juce::uint64 inode);
    /** Checks a known sub-folder again; true when it became or stopped being a project. */
    bool recheck (int folderDescriptor, Entry& entry);
    bool checkKnownFolders (int folderDescriptor);
    bool changedSince (const FileStamp& stamp, int seconds) const noexcept;
    bool takeProjects();
    bool forgetEverything();

    Clock clock;
    juce::int64 nowNs = 0;
    juce::File folder;
    std::optional<FileStamp> folderStamp;
    bool listAgain = true;
    bool readable = false;
    std::vector<Entry> entries;
    size_t nextInTurn = 0;
    juce::Array<juce::File> projects;
    Work work;

    JUCE_DECLARE_NON_COPYABLE (ProjectListScanner)
};
