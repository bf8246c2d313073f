#include <benchmark/benchmark.h>
#include "core/ConsoleCore.h"
#include "QuietPages.h"
#include "InProcessPluginClient.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"

#include <algorithm>
#include <unistd.h>

namespace
{
    /** Counts what a refresh pushes, as the mix view would receive it. */
    struct CountingPages : public QuietPages
    {
        // Summing the pushed values gives the refresh an observable effect, which DoNotOptimize
        // reads at the end.
        void showChannel (int, const ConsoleCore::ChannelView& v) override     { sum += v.largeFaderLevel; }
        void showZoneMode (int, int, juce::uint8 m) override                    { sum += m; }

        juce::uint64 sum = 0;
    };

    /** Hands the hardware link's events to the core and stamps the moment the core has sent the
        "/state/fader" of the watched channel (the send call returned, the pipe not included). */
    struct StampingListener : public MidiControllerListener
    {
        explicit StampingListener (ConsoleCore& coreToFeed) : core (coreToFeed) {}

        void faderValueChanged (juce::uint8 channel, juce::uint8 kind, juce::uint16 level) override
        {
            // The core is fed before the stamp is taken, so the stamp falls after the core has
            // handled the move.
            core.faderValueChanged (channel, kind, level);

            if (channel == watchedChannel)
            {
                sentAt = juce::Time::getHighResolutionTicks();
                sent.signal();
            }
        }

        void midiConnectionStatusChanged (bool c, const juce::String& i, const juce::String& o) override { core.midiConnectionStatusChanged (c, i, o); }
        void midiMessageReceived (const juce::MidiMessage&) override {}
        void systemInfoUpdated (juce::uint8 t, juce::uint8 n) override                   { core.systemInfoUpdated (t, n); }
        void faderBankUpdated (juce::uint8, juce::uint8) override {}
        void heartbeatReceived() override {}
        void automationObjectsChanged (juce::uint8, juce::uint16) override {}
        void cutStateChanged (juce::uint8, bool, bool) override {}
        void configRegisterUpdated (juce::uint8, juce::uint32) override {}
        void automationModeChanged (juce::uint8, juce::uint8, juce::uint8) override {}
        void recallObjectsReceived (juce::uint8, juce::uint8, const juce::uint8*, const juce::uint8*) override {}
        void firmwareUpdateMessageReceived (const juce::uint8*, size_t, juce::uint32) override {}

        ConsoleCore& core;
        int watchedChannel = 15;
        // The stamp is atomic and paired with the event, because it is written where the link
        // delivers and read by the timing loop.
        std::atomic<juce::int64> sentAt { 0 };
        juce::WaitableEvent sent;
    };

    /** The plug-in's end of the pipe, in this process: it keeps the plug-in alive and reads what the core sends. */
}

/** From a fader-levels frame entering the stand-in console's port to the core's "/state/fader" send of
    the frame's last strip: median and 99th percentile in microseconds. */
static void CoreFaderFrameToPluginLatency (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The process id keeps concurrent runs from sharing a pipe. The name is exported before the
    // server is built, because the server reads it from the environment at that point.
    const auto name = "brisvane_corebench_" + juce::String ((int) getpid());
    setenv ("BRISVANE_IPC_PIPE", name.toRawUTF8(), 1);

    SimulatedMidiPortSystem ports;
    StandInConsole console ("Quorvella 9k", 96);
    ports.addConsole (console);

    ConsoleCore core;
    SimplifiedIPCServer server;
    server.startServer();
    InProcessPluginClient client;

    if (! client.connectOnceOpen (server, name))
    {
        state.SkipWithError ("the pipe could not be opened");
        return;
    }

    client.sendHeartbeat();
    // Waits, pumping messages, until the server has seen the plug-in's heartbeat.
    pumpMessagesUntil ([&server] { return server.isPluginAlive(); }, 5000, 10);

    MidiController link (ports);
    // With the timer stopped, one manual callback makes the connection now, and no timer tick runs
    // the link during timing.
    link.stopTimer();
    StampingListener listener (core);
    core.setLinks (&link, &server);
    // The listener, not the core, is registered, so every event reaches the core through it.
    link.addListener (&listener);
    link.timerCallback();

    if (! link.connected.load() || ! server.isPluginAlive())
    {
        state.SkipWithError ("the console or the plug-in is not there");
        return;
    }

    constexpr int frames = 5000;
    std::vector<double> microseconds;
    microseconds.reserve (frames);

    for (auto _ : state)
    {
        for (int i = 0; i < frames; ++i)
        {
            // A heartbeat every 1000 frames keeps the plug-in counted as alive through the
            // 5000-frame run.
            if (i % 1000 == 0)
                client.sendHeartbeat();

            std::array<juce::uint16, 8> levels;
            // All eight strips get the same level, cycling through 100 to 899. For example, frame
            // 1234 sends 100 + 434 = 534.
            levels.fill ((juce::uint16) (100 + i % 800));

            const auto sentAt = juce::Time::getHighResolutionTicks();
            console.sendFaderLevels (1, 1, levels);

            // Each frame gets up to one second. A miss ends the run with an error, and the samples
            // taken so far still yield the counters.
            if (! listener.sent.wait (1000))
            {
                state.SkipWithError ("a fader move did not reach the core");
                break;
            }

            microseconds.push_back (juce::Time::highResolutionTicksToSeconds (listener.sentAt.load() - sentAt) * 1.0e6);
        }
    }

    link.removeListener (&listener);
    core.setLinks (nullptr, nullptr);
    client.disconnect();
    // Removes the two FIFO files made from the pipe name, so runs leave no files behind.
    unlink (("/tmp/" + name + "_in").toRawUTF8());
    unlink (("/tmp/" + name + "_out").toRawUTF8());

    if (microseconds.empty())
        return;

    std::sort (microseconds.begin(), microseconds.end());
    // These are indices into the sorted samples. With 5000 samples, the median is element 2500 and
    // the 99th percentile is element 4950.
    state.counters["median_us"] = microseconds[microseconds.size() / 2];
    state.counters["p99_us"] = microseconds[microseconds.size() * 99 / 100];
}
// One iteration is enough, since it already holds 5000 timed frames.
BENCHMARK (CoreFaderFrameToPluginLatency)->Iterations (1)->Unit (benchmark::kMillisecond);

/** One 11th-tick refresh with all 96 channels changed (faders, cuts, switches and all five zone modes). */
static void CoreRefreshAllChannels (benchmark::State& state)
{
    CountingPages pages;
    ConsoleCore core ([] { return (juce::int64) 0; });
    core.setPages (&pages);
    core.systemSize = 96;

    for (auto _ : state)
    {
        // Marking the channels as changed is left out of the timing, so only the refresh itself is
        // measured.
        state.PauseTiming();
        for (int c = 0; c < 96; ++c)
        {
            // Every channel gets its own fader value and all five zone modes set, so each one
            // counts as changed.
            core.channels.applyHardwareFader (c, 1, c);
            for (int z = 0; z < 5; ++z)
                core.channels.applyHardwareMode (c, 1, z);
        }
        // Zeroing the countdown makes the next messageTick the refresh tick rather than a counting
        // one.
        core.refreshCountdown = 0;
        state.ResumeTiming();

        core.messageTick();
    }

    benchmark::DoNotOptimize (pages.sum);
}
BENCHMARK (CoreRefreshAllChannels)->Unit (benchmark::kMicrosecond);
