#include <benchmark/benchmark.h>
#include "app/ConsoleCore.h"

namespace
{
    /** Counts what a refresh pushes, as the mix view would receive it. */
    struct CountingPages : public ConsoleCore::Pages
    {
        void showChannel (int, const ConsoleCore::ChannelView& v) override     { sum += v.largeFaderLevel; }
        void showZoneMode (int, int, juce::uint8 m) override                    { sum += m; }
        void showSwitchLights (int, juce::uint16) override {}
        void showMixOn (bool) override {}
        void showRegister (int, juce::uint32) override {}
        void showHardwareConnected (bool) override {}
        void showConnectionBits (juce::uint8) override {}
        void hardwareFirstHeartbeat() override {}
        void refreshDeviceLists() override {}
        void showPluginLamps (bool, int) override {}
        void showRecallChannels (int, const std::vector<int>&) override {}
        void systemInfoApplied (bool, bool) override {}
        bool isLatchSelected() override { return true; }

        juce::uint64 sum = 0;
    };
}

/** One 11th-tick refresh with all 96 channels changed (faders, cuts, switches and all five zone modes). */
static void CoreRefreshAllChannels (benchmark::State& state)
{
    CountingPages pages;
    ConsoleCore core ([] { return (juce::int64) 0; });
    core.setPages (&pages);
    core.systemSize = 96;

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int c = 0; c < 96; ++c)
        {
            core.channels.applyHardwareFader (c, 1, c);
            for (int z = 0; z < 5; ++z)
                core.channels.applyHardwareMode (c, 1, z);
        }
        core.refreshCountdown = 0;
        state.ResumeTiming();

        core.messageTick();
    }

    benchmark::DoNotOptimize (pages.sum);
}
BENCHMARK (CoreRefreshAllChannels)->Unit (benchmark::kMicrosecond);
