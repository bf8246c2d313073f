#include <benchmark/benchmark.h>

#include "link/MidiController.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"

#include <juce_events/juce_events.h>

namespace
{
    void ensureJuce()
    {
        // A function-local static, so the JUCE initialiser is built once for the whole process and
        // outlives every benchmark that calls this.
        static juce::ScopedJuceInitialiser_GUI juce;
    }

    /** Takes every event and keeps the compiler from dropping the decoding. */
    class SinkListener : public MidiControllerListener
    {
    public:
        void midiConnectionStatusChanged (bool, const juce::String&, const juce::String&) override {}
        void midiMessageReceived (const juce::MidiMessage&) override {}
        void systemInfoUpdated (juce::uint8 t, juce::uint8 c) override                        { sum += t + c; }
        void faderValueChanged (juce::uint8 ch, juce::uint8 k, juce::uint16 level) override   { sum += ch + k + level; }
        void faderBankUpdated (juce::uint8 b, juce::uint8 k) override                         { sum += b + k; }
        void heartbeatReceived() override                                                     { ++sum; }
        void automationObjectsChanged (juce::uint8 ch, juce::uint16 o) override               { sum += ch + o; }
        void cutStateChanged (juce::uint8 ch, bool on, bool small) override                   { sum += ch + on + small; }
        void configRegisterUpdated (juce::uint8 r, juce::uint32 v) override                   { sum += r + v; }
        void automationModeChanged (juce::uint8 ch, juce::uint8 m, juce::uint8 z) override    { sum += ch + m + z; }
        void recallObjectsReceived (juce::uint8 ch, juce::uint8 c, const juce::uint8*, const juce::uint8*) override { sum += ch + c; }
        void firmwareUpdateMessageReceived (const juce::uint8*, size_t n, juce::uint32 v) override { sum += n + v; }

        // Every callback adds to this sum, so the decoding that produced the arguments has an
        // observable result.
        juce::uint64 sum = 0;
    };

    void benchmarkDecode (benchmark::State& state, std::vector<juce::uint8> frame)
    {
        ensureJuce();
        SimulatedMidiPortSystem ports;
        MidiController controller (ports);
        // The timer is stopped so that only the handler call below is measured.
        controller.stopTimer();
        SinkListener sink;
        controller.addListener (&sink);
        // The frame is wrapped once, outside the timed loop; each iteration decodes the same
        // message.
        const auto message = juce::MidiMessage::createSysExMessage (frame.data(), (int) frame.size());

        for (auto _ : state)
            controller.handleIncomingMidiMessage (nullptr, message);

        benchmark::DoNotOptimize (sink.sum);
        controller.removeListener (&sink);
        // Each iteration handles exactly one frame.
        state.SetItemsProcessed (state.iterations());
    }

    std::vector<juce::uint8> faderLevelsFrame()
    {
        std::vector<juce::uint8> frame { 0x7D, 0x01, 0x00, 3, 1 };
        // Five header bytes followed by eight pairs make a 21-byte frame.
        for (int i = 0; i < 8; ++i) { frame.push_back ((juce::uint8) (i * 13)); frame.push_back (0x05); }
        return frame;
    }

    std::vector<juce::uint8> switchFrame()
    {
        std::vector<juce::uint8> frame { 0x7D, 0x02, 0x00, 5 };
        // Four header bytes followed by eight groups of four make a 36-byte frame.
        for (int i = 0; i < 8; ++i) { frame.push_back (0x04); frame.push_back (0x08); frame.push_back (0); frame.push_back (0); }
        return frame;
    }

    std::vector<juce::uint8> zoneModeFrame()
    {
        return { 0x7D, 0x0A, 0x00, 2 * 12 + 7, 0x32, 0x54, 0x76, 0x08, 0x01 };
    }

    /** A controller connected to a stand-in console through the simulated ports. */
    struct ConnectedController
    {
        ConnectedController()
        {
            ensureJuce();
            // The console must keep what it receives, or clearReceived and waitForReceived below
            // would have nothing to count.
            console.setKeepsReceived (true);
            ports.addConsole (console);
            controller.stopTimer();
            // One timer tick is run directly, so its work happens now instead of on the stopped
            // timer.
            controller.timerCallback();
        }

        // Members are built in declaration order, so the console and the ports exist before the
        // controller that is given the ports, and the controller is destroyed first.
        StandInConsole console { "Quorvella 9K", 96 };
        SimulatedMidiPortSystem ports;
        MidiController controller { ports };
    };
}

BENCHMARK_CAPTURE (benchmarkDecode, FaderLevelsFrame, faderLevelsFrame());
BENCHMARK_CAPTURE (benchmarkDecode, SwitchFrame, switchFrame());
BENCHMARK_CAPTURE (benchmarkDecode, ZoneModeFrame, zoneModeFrame());

static void BuildAndQueueFaderLevels (benchmark::State& state)
{
    ConnectedController link;
    const juce::uint16 levels[8] { 100, 200, 300, 400, 500, 600, 700, 1023 };
    int sent = 0;

    for (auto _ : state)
    {
        link.controller.sendFaderLevels (3, 1, levels);

        // The condition holds at sends 4096, 8192 and so on; the reset's cost is kept out of the
        // timing.
        if ((++sent & 4095) == 0)
        {
            state.PauseTiming();
            link.controller.resetState();
            state.ResumeTiming();
        }
    }

    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BuildAndQueueFaderLevels);

/** 1000 register writes through the paced queue to the stand-in console. The link keeps at least 1 ms
    between two messages, so 1000 ms is the bound; bound_ratio is the bound over the time taken. */
static void SenderThroughput1000Messages (benchmark::State& state)
{
    ConnectedController link;
    double seconds = 0;

    for (auto _ : state)
    {
        link.console.clearReceived();
        const auto start = juce::Time::getHighResolutionTicks();

        for (int i = 0; i < 1000; ++i)
            link.controller.sendConfigUpdate (20, i);

        // Waits up to 60 s for the console to hold 1000 messages; clearReceived at the top of the
        // iteration makes the count start from zero.
        link.console.waitForReceived ([] (auto& r) { return r.size() >= 1000; }, 60000);
        seconds += juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
    }

    state.SetItemsProcessed (state.iterations() * 1000);
    // Example: three iterations taking 3.3 s in all give 3 / 3.3 ≈ 0.91 against the 1 s bound per
    // iteration.
    state.counters["bound_ratio"] = (double) state.iterations() / seconds;
}
// Real time is used because the wait is on the wall clock, not the CPU.
BENCHMARK (SenderThroughput1000Messages)->Iterations (3)->Unit (benchmark::kMillisecond)->UseRealTime();
