#include <benchmark/benchmark.h>

#include "RealSizedSnapshots.h"
#include "TempFolder.h"
#include "files/FileViewComponent.h"

#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace juce
{
    // The message loop's own step (juce_MessageManager.cpp): handles the next message, sleeping until one comes.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    /** A project "Song" whose "recall" folder holds recall snapshots as the program writes them (48 channels,
        about 104 KB each), written an hour ago. Made once a run for each size and removed when the run ends:
        20,000 of them take 2 GB. */
    struct ProjectOfRealSizedSnapshots
    {
        explicit ProjectOfRealSizedSnapshots (int count)
        {
            const auto project = temp.folder.getChildFile ("Song");
            project.getChildFile ("mix").createDirectory();
            recall.createDirectory();
            project.getChildFile ("project.json").replaceWithText ("{}");

            const RealSizedSnapshots snapshots;
            const auto written = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);

            // The program's own bytes, without its writer's flush to the disk for each file.
            for (int i = 0; i < count; ++i)
            {
                const auto name = "take" + juce::String (i);
                const auto file = recall.getChildFile (name + ".json");
                const auto text = snapshots.text (name);

                {
                    juce::FileOutputStream out (file);
                    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
                }

                file.setLastModificationTime (written + juce::RelativeTime::seconds (i));
                bytes += file.getSize();
            }

            recall.setLastModificationTime (written);
        }

        /** Writes the files to the disk and drops them from the page cache, so the next reads come from the disk. */
        void dropFromCache() const
        {
            for (const auto& file : recall.findChildFiles (juce::File::findFiles, false, "*.json"))
            {
                const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);

                if (descriptor >= 0)
                {
                    ::fdatasync (descriptor);
                    ::posix_fadvise (descriptor, 0, 0, POSIX_FADV_DONTNEED);
                    ::close (descriptor);
                }
            }
        }

        static ProjectOfRealSizedSnapshots& of (int count)
        {
            static std::map<int, std::unique_ptr<ProjectOfRealSizedSnapshots>> made;
            auto& project = made[count];

            if (project == nullptr)
                project = std::make_unique<ProjectOfRealSizedSnapshots> (count);

            return *project;
        }

        TempFolder temp;
        juce::File recall { temp.folder.getChildFile ("Song").getChildFile ("recall") };
        juce::int64 bytes = 0;
    };

    /** CPU seconds used by the process, all its threads together (RUSAGE_SELF), or by the calling thread
        (RUSAGE_THREAD). */
    double cpuSeconds (int who)
    {
        rusage usage {};
        ::getrusage (who, &usage);
        return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec / 1e6
             + (double) usage.ru_stime.tv_sec + (double) usage.ru_stime.tv_usec / 1e6;
    }
}

// Opening a project of real-sized recall snapshots on an SSL 9000 K FILE page, its once-a-second rescan
// running, until its recall list holds every one of them. Arguments: the number of snapshots, and whether
// they are read from the disk (1) or from the page cache (0). Counters: milliseconds from the open to the
// first row listed, to the rows that fill the column's view, and to the last row; the CPU time the whole
// program took meanwhile, all threads, and per snapshot; the part of it on the message thread.
static void FilePageOpensProjectOfRealSizedSnapshots (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    const auto fromDisk = state.range (1) != 0;
    juce::ScopedJuceInitialiser_GUI juce;
    auto& project = ProjectOfRealSizedSnapshots::of (count);

    for (auto _ : state)
    {
        if (fromDisk)
            project.dropFromCache();

        FileViewComponent page;
        page.setSize (1024, 672);
        page.systemType = 7;
        page.setProjectsFolder (project.temp.folder.getFullPathName());
        const auto& files = page.recallList.files;

        const auto cpuBefore = cpuSeconds (RUSAGE_SELF);
        const auto messageThreadCpuBefore = cpuSeconds (RUSAGE_THREAD);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        double firstRow = -1.0, viewFilled = -1.0;
        page.loadProject ("Song");

        // The rows that fill the recall column's view, now that the open project's columns are laid out.
        const auto rowsInView = (int) std::ceil (page.recallSnapshotsViewport.getHeight() / (100.0 * page.recallList.getWidth() / 912.0));

        auto note = [&]
        {
            const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

            if (firstRow < 0.0 && files.size() > 0)
                firstRow = elapsed;

            if (viewFilled < 0.0 && files.size() >= juce::jmin (count, rowsInView))
                viewFilled = elapsed;
        };

        note();

        // The program's message loop, which sleeps until a message comes (a test's loop that polls every
        // millisecond would add its own CPU); at most 50 ms a snapshot, far more than a read takes.
        const auto deadline = start + 50.0 * count;

        while (files.size() < count && juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            juce::dispatchNextMessageOnSystemQueue (false);
            note();
        }

        const auto lastRow = juce::Time::getMillisecondCounterHiRes() - start;
        const auto cpu = cpuSeconds (RUSAGE_SELF) - cpuBefore;
        const auto messageThreadCpu = cpuSeconds (RUSAGE_THREAD) - messageThreadCpuBefore;

        if (files.size() != count)
            state.SkipWithError ("not every snapshot was listed");

        state.SetIterationTime (lastRow / 1000.0);
        state.counters["rows"] = (double) files.size();
        state.counters["firstRowMs"] = firstRow;
        state.counters["viewFilledMs"] = viewFilled;
        state.counters["lastRowMs"] = lastRow;
        state.counters["cpuS"] = cpu;
        state.counters["cpuMsPerSnapshot"] = cpu * 1000.0 / count;
        state.counters["messageThreadCpuS"] = messageThreadCpu;
        state.counters["snapshotKB"] = (double) project.bytes / count / 1024.0;
    }
}

BENCHMARK (FilePageOpensProjectOfRealSizedSnapshots)
    ->Args ({ 2000, 0 })->Args ({ 2000, 1 })->Args ({ 20000, 0 })->Args ({ 20000, 1 })
    ->ArgNames ({ "snapshots", "fromDisk" })->UseManualTime()->Iterations (1)->Unit (benchmark::kMillisecond);
