#include <benchmark/benchmark.h>

#include "core/MixSceneDirectory.h"
#include "core/MixSceneEngine.h"
#include "mixview/SnapshotManager.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"

#include <chrono>

namespace
{
    void ensureJuce()
    {
        static juce::ScopedJuceInitialiser_GUI juce;
    }

    int countSnapshots (const std::vector<juce::MidiMessage>& received)
    {
        int n = 0;

        for (const auto& m : received)
            if (m.isSysEx() && m.getSysExDataSize() >= 2 && m.getSysExData()[1] == 0x07)
                ++n;

        return n;
    }

    /** A temporary project folder holding every scene slot, written a minute ago. */
    struct ProjectWithScenes
    {
        explicit ProjectWithScenes (MixSceneEngine& engine)
        {
            for (int i = 0; i < MixSceneFile::numSlots; ++i)
            {
                engine.save (folder, i / 8, i % 8);
                MixSceneDirectory::writeSlotName (folder, i / 8, i % 8, "Scene " + juce::String (i + 1));
                MixSceneFile::getSlotFile (folder, i / 8, i % 8)
                    .setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (1));
            }
        }

        ~ProjectWithScenes() { folder.getParentDirectory().deleteRecursively(); }

        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("scene_bench_" + juce::Uuid().toString()).getChildFile ("Song");
    };

    /** A core on a 96-channel stand-in console through the simulated ports. */
    struct ConnectedCore
    {
        ConnectedCore()
        {
            ensureJuce();
            console.setKeepsReceived (true);
            ports.addConsole (console);
            link.stopTimer();
            link.timerCallback();
            core.setLinks (&link, nullptr);
            core.systemSize = 96;

            for (int c = 0; c < 96; ++c)
                core.channels.setLargeFaderLevel (c, 10 * c);
        }

        ~ConnectedCore()
        {
            core.setLinks (nullptr, nullptr);
            ports.removeConsole (console);
        }

        StandInConsole console { "Quorvella 9K", 96 };
        SimulatedMidiPortSystem ports;
        MidiController link { ports };
        ConsoleCore core;
        MixSceneEngine engine { core };
    };
}

/** A whole-console load: from the command to the twelfth snapshot message leaving the port layer. The pacing
    bound is 12 banks × 1 ms; "ratio" is the time taken over that bound. */
static void SceneLoad96Channels (benchmark::State& state)
{
    ConnectedCore rig;
    ProjectWithScenes project (rig.engine);
    double totalRatio = 0;

    for (auto _ : state)
    {
        rig.console.clearReceived();
        const auto start = std::chrono::steady_clock::now();

        rig.engine.load (project.folder, 0, 0, {});
        rig.console.waitForReceived ([] (auto& r) { return countSnapshots (r) >= 12; }, 5000);

        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (elapsed.count());
        totalRatio += elapsed.count() / 0.012;

        // Let the notice go before the next command.
        rig.console.waitForReceived ([] (auto& r) { return r.size() >= 13; }, 5000);
    }

    state.counters["ratio"] = totalRatio / (double) state.iterations();
}
BENCHMARK (SceneLoad96Channels)->Iterations (50)->UseManualTime()->Unit (benchmark::kMillisecond);

/** The panel's once-a-second re-sync of a project whose 64 scene files did not change. */
static void SceneResync64SlotsUnchanged (benchmark::State& state)
{
    ConnectedCore rig;
    ProjectWithScenes project (rig.engine);
    SnapshotManager panel;
    panel.setSize (140, 460);
    panel.syncWithFileView (project.folder);

    for (auto _ : state)
        panel.syncWithFileView (project.folder);

    state.SetItemsProcessed (state.iterations() * MixSceneFile::numSlots);
}
BENCHMARK (SceneResync64SlotsUnchanged)->Unit (benchmark::kMicrosecond);

/** The same re-sync when every one of the 64 files has to be read and parsed. */
static void SceneResync64SlotsAllRead (benchmark::State& state)
{
    ConnectedCore rig;
    ProjectWithScenes project (rig.engine);

    for (auto _ : state)
    {
        MixSceneDirectory directory;
        benchmark::DoNotOptimize (directory.scan (project.folder));
    }

    state.SetItemsProcessed (state.iterations() * MixSceneFile::numSlots);
}
BENCHMARK (SceneResync64SlotsAllRead)->Unit (benchmark::kMicrosecond);
