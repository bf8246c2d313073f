#include <benchmark/benchmark.h>
#include "CoreOverPipe.h"
#include "InProcessPluginClient.h"

#include <thread>
#include <unistd.h>

namespace
{
    int levelOf (int command, int strip)
    {
        return (command * 7 + strip * 111) % 1024;
    }

    /** What the console must end on: per fader kind and channel, the level the plug-in named last. */
    using FinalLevels = std::array<std::array<int, 96>, 2>;
}

/** A plug-in playing back every fader of a 96-channel console, faster than the wire carries frames:
    commands sent, fader frames the console received, the send queue's high-water mark, and the time from
    the plug-in's last command until the console holds every bank's last levels.
    Argument 0: 12 banks of large faders every 5 ms for 10 s. Argument 1: 2000 commands a second for 30 s
    over the 12 banks, alternating large and small faders. */
static void PluginPlaybackUnderLoad (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const bool bothZones = state.range (0) == 1;
    const int commands = bothZones ? 60000 : 24000;
    const auto gap = bothZones ? std::chrono::microseconds (500) : std::chrono::microseconds (5000);
    const int burst = bothZones ? 1 : 12;

    CoreOverPipe rig ("brisvane_loadbench_");
    auto& console = rig.console;
    auto& core = rig.core;
    auto& server = rig.server;
    auto& link = rig.link;

    auto pump = [] (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); };

    // The plug-in's end plays back automation and reads what the core sends.
    InProcessPluginClient client;

    if (const auto failure = rig.connectWithMixOn (client); failure.isNotEmpty())
    {
        state.SkipWithError (failure.toRawUTF8());
        return;
    }

    for (int i = 0; i < 100 && link.getNumQueued() > 0; ++i)
        pump (10);

    FinalLevels finalLevels {};
    std::atomic<juce::int64> lastCommandAt { 0 };

    for (auto _ : state)
    {
        console.clearReceived();

        // The plug-in, on a thread of its own, keeps the pace of playback.
        std::thread plugin ([&]
        {
            auto due = std::chrono::steady_clock::now();

            for (int i = 0; i < commands; i += burst)
            {
                std::this_thread::sleep_until (due);
                due += gap;

                for (int j = i; j < i + burst; ++j)
                {
                    const int bank = j % 12, zone = bothZones && (j / 12) % 2 == 1 ? 2 : 0;
                    juce::OSCMessage m (juce::OSCAddressPattern ("/read/fader"), zone, bank, 255);

                    for (int s = 0; s < 8; ++s)
                        m.addInt32 (levelOf (j, s));

                    client.send (m);
                    finalLevels[(size_t) zone / 2][(size_t) bank * 8] = j;
                }
            }

            lastCommandAt = juce::Time::getHighResolutionTicks();
        });

        // The message thread: the server's callbacks and the 1 ms tick on true time.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::int64 ticks = 0;

        auto runTicks = [&]
        {
            pump (1);

            for (const auto due = (juce::int64) (juce::Time::getMillisecondCounterHiRes() - start); ticks < due; ++ticks)
                core.messageTick();
        };

        auto consoleHoldsLastLevels = [&]
        {
            for (int zone = 0; zone < (bothZones ? 2 : 1); ++zone)
                for (int bank = 0; bank < 12; ++bank)
                    for (int s = 0; s < 8; ++s)
                        if (console.getFaderLevel (bank * 8 + s, zone + 1) != levelOf (finalLevels[(size_t) zone][(size_t) bank * 8], s))
                            return false;

            return true;
        };

        while (lastCommandAt.load() == 0)
            runTicks();

        plugin.join();

        while (! consoleHoldsLastLevels())
        {
            runTicks();

            if (juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - lastCommandAt.load()) > 120)
            {
                state.SkipWithError ("the last levels never arrived");
                break;
            }
        }

        const auto lag = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - lastCommandAt.load());
        state.counters["last_level_lag_s"] = lag;
    }

    int frames = 0;

    for (auto& m : console.getReceived())
        frames += (m.isSysEx() && m.getSysExDataSize() >= 2 && m.getSysExData()[1] == 1) ? 1 : 0;

    state.counters["commands"] = commands;
    state.counters["fader_frames"] = frames;
    state.counters["queue_high_water"] = link.getQueueHighWaterMark();

    client.disconnect();
}
BENCHMARK (PluginPlaybackUnderLoad)->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
