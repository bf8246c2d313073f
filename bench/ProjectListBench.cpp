#include <benchmark/benchmark.h>

#include "TempFolder.h"
#include "core/ProjectListScanner.h"
#include "files/FileViewComponent.h"

namespace
{
    constexpr int projectCount = 10000;

    /** A projects folder of 10,000 projects that have not changed for a while. */
    struct TenThousandProjects
    {
        TenThousandProjects()
        {
            for (int i = 0; i < projectCount; ++i)
            {
                const auto project = folder.getChildFile ("Session " + juce::String (i));
                project.getChildFile ("mix").createDirectory();
                project.getChildFile ("recall").createDirectory();
                project.getChildFile ("project.json").replaceWithText ("{}");
            }

            // A folder changed within the last seconds is listed again at every look, as its stamp could still
            // miss a change of the same tick; the check at rest is what is measured.
            juce::Thread::sleep ((ProjectListScanner::freshSeconds + 1) * 1000);
        }

        TempFolder temp;
        juce::File folder { temp.folder };
    };
}

// The FILE page's once-a-second check of the project list, with 10,000 projects and nothing changed.
static void ProjectListCheckOf10000UnchangedProjects (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TenThousandProjects projects;
    FileViewComponent page;
    page.setSize (1024, 672);
    page.setProjectsFolder (projects.folder.getFullPathName());
    page.rescan();

    for (auto _ : state)
        page.rescan();

    state.counters["projects"] = (double) page.projectFolders.size();
}

BENCHMARK (ProjectListCheckOf10000UnchangedProjects)->Unit (benchmark::kMillisecond);

// One project added to the 10,000: the look that finds it (listing the folder, looking into the new entry only).
static void ProjectListFindsOneProjectAddedTo10000 (benchmark::State& state)
{
    TenThousandProjects projects;
    ProjectListScanner scanner;
    scanner.look (projects.folder);
    int added = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        projects.folder.getChildFile ("New " + juce::String (added++)).getChildFile ("project.json").create();
        state.ResumeTiming();

        scanner.look (projects.folder);
    }

    state.counters["projects"] = (double) scanner.getProjects().size();
    state.counters["listings"] = (double) scanner.getWork().listings;
}

BENCHMARK (ProjectListFindsOneProjectAddedTo10000)->Unit (benchmark::kMillisecond)->Iterations (50);

// The same on the FILE page: the look, and the project list taking the new entry.
static void ProjectListPageShowsOneProjectAddedTo10000 (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TenThousandProjects projects;
    FileViewComponent page;
    page.setSize (1024, 672);
    page.setProjectsFolder (projects.folder.getFullPathName());
    int added = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        projects.folder.getChildFile ("New " + juce::String (added++)).getChildFile ("project.json").create();
        state.ResumeTiming();

        page.rescan();
    }

    state.counters["projects"] = (double) page.projectFolders.size();
}

BENCHMARK (ProjectListPageShowsOneProjectAddedTo10000)->Unit (benchmark::kMillisecond)->Iterations (5);
