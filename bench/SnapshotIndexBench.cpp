#include <benchmark/benchmark.h>

#include "TempFolder.h"
#include "core/SnapshotFileIndex.h"
#include "files/FileViewComponent.h"

#include <unistd.h>

namespace
{
    constexpr int fileCount = 5000;

    /** A project "Song" whose "recall" folder holds small recall snapshots, written hours ago. */
    struct ProjectWithRecallFiles
    {
        explicit ProjectWithRecallFiles (int count = fileCount)
        {
            const auto project = temp.folder.getChildFile ("Song");
            project.getChildFile ("mix").createDirectory();
            recall.createDirectory();
            project.getChildFile ("project.json").replaceWithText ("{}");
            const auto written = juce::Time::getCurrentTime() - juce::RelativeTime::hours (3);

            for (int i = 0; i < count; ++i)
            {
                const auto file = recall.getChildFile ("take" + juce::String (i) + ".json");
                file.replaceWithText ("{\"filename\": \"take" + juce::String (i) + ".json\", \"title\": \"Take "
                                      + juce::String (i) + "\", \"artist\": \"Band\", \"date\": \"7 Jan 2026\"}");
                file.setLastModificationTime (written + juce::RelativeTime::seconds (i));
            }

            // The folder, too, last changed long ago.
            recall.setLastModificationTime (written);
        }

        /** Opens the project on an SSL 9000 K page, as the FILE page does, and waits until the files its first
            look left to the index's thread have come in, so the page is at rest. */
        void openOn (FileViewComponent& page, int count = fileCount) const
        {
            page.setSize (1024, 672);
            page.systemType = 7;
            page.setProjectsFolder (temp.folder.getFullPathName());
            page.loadProject ("Song");

            // At most 6 ms of waiting a file: 30 s for 5,000, 2 minutes for 20,000.
            for (int i = 0; i < count * 3 / 25 && page.recallList.files.size() < count; ++i)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        }

        TempFolder temp;
        juce::File recall { temp.folder.getChildFile ("Song").getChildFile ("recall") };
    };

    /** The process's resident memory in bytes. */
    double residentBytes()
    {
        long pages = 0, resident = 0;

        if (auto* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
                resident = 0;

            std::fclose (statm);
        }

        return (double) resident * (double) ::sysconf (_SC_PAGESIZE);
    }
}

// One look of the index at a recall folder of 5,000 files that did not change: a listing and a stat
// per file, nothing read.
static void SnapshotIndexLookAt5000UnchangedFiles (benchmark::State& state)
{
    ProjectWithRecallFiles project;
    SnapshotFileIndex index;
    index.find (project.recall, false);
    index.waitForBackgroundReads (60000);
    index.find (project.recall, false);
    const auto reads = index.getNumReads();

    for (auto _ : state)
        benchmark::DoNotOptimize (index.find (project.recall, false));

    state.counters["files"] = (double) index.find (project.recall, false).size();
    state.counters["readsPerLook"] = (double) (index.getNumReads() - reads) / (double) state.iterations();
}

BENCHMARK (SnapshotIndexLookAt5000UnchangedFiles)->Unit (benchmark::kMillisecond);

// The FILE page's once-a-second rescan of an open project whose recall folder holds 5,000 unchanged
// files (SSL 9000 K, so the mix and the recall folders are both looked at): what the page costs each second.
static void FilePageRescanOf5000UnchangedFiles (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ProjectWithRecallFiles project;
    FileViewComponent page;
    project.openOn (page);
    page.rescan();

    for (auto _ : state)
        page.rescan();

    state.counters["rows"] = (double) page.recallList.files.size();
}

BENCHMARK (FilePageRescanOf5000UnchangedFiles)->Unit (benchmark::kMillisecond);

// The FILE page's update when one recall snapshot is added to an open project that holds 20,000: the
// rescan that lists the folder, reads the new file and brings the recall list up to date. The counters say
// what the page holds meanwhile: the list's child components and the memory the page took for the project.
static void FilePageUpdateAfterOneFileAddedTo20000 (benchmark::State& state)
{
    constexpr int manyFiles = 20000;
    juce::ScopedJuceInitialiser_GUI juce;
    ProjectWithRecallFiles project (manyFiles);
    const auto residentBefore = residentBytes();

    FileViewComponent page;
    project.openOn (page, manyFiles);

    // A snapshot has been loaded, so every rebuild also looks for its rows.
    page.recallList.selectedFile = project.recall.getChildFile ("take100.json");
    page.rescan();
    state.counters["residentMBForProject"] = (residentBytes() - residentBefore) / (1024.0 * 1024.0);
    int added = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        project.recall.getChildFile ("added" + juce::String (added) + ".json")
               .replaceWithText ("{\"filename\": \"added.json\", \"title\": \"Added " + juce::String (added) + "\"}");
        ++added;
        state.ResumeTiming();

        page.rescan();
    }

    state.counters["rows"] = (double) page.recallList.files.size();
    state.counters["listComponents"] = (double) page.recallList.getNumChildComponents();
}

BENCHMARK (FilePageUpdateAfterOneFileAddedTo20000)->Unit (benchmark::kMillisecond)->Iterations (20);
