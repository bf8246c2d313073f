#include <benchmark/benchmark.h>
#include "ClickedWindow.h"
#include "CoreOverPipe.h"
#include "InProcessPluginClient.h"

#include <algorithm>
#include <thread>

/** A plug-in writing at 20,000 writes a second for 10 s while an operator
    clicks a window every 50 ms through the X server: the time from each click leaving the operator's display
    connection until the program takes its operator's mark (median, 99th percentile and worst), the clicks,
    and the plug-in's writes. Argument 0: the plug-in moves faders, one strip of one bank a write; argument 1: it
    writes one register, each write waiting for the console's wire; argument 2: it writes nothing. Needs a display (tests/with-own-display.sh
    gives one). */
static void PressToMarkUnderPluginFlood (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;

    constexpr int floodSeconds = 10, perSecond = 20000, clickEveryMs = 50;

    ClickedWindow window;

    if (! window.isReady())
    {
        state.SkipWithError ("no display to click on");
        return;
    }

    CoreOverPipe rig ("brisvane_pressbench_");
    auto& core = rig.core;

    InProcessPluginClient client;

    if (const auto failure = rig.connectWithMixOn (client); failure.isNotEmpty())
    {
        state.SkipWithError (failure.toRawUTF8());
        return;
    }

    // The register read-back of the first heartbeat is over before the flood.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);

    // Each click's send time, written by the operator's thread before the click leaves; read as the mark is taken.
    std::atomic<double> clickSentAt { 0 };
    std::vector<double> latencies;
    std::atomic<int> sent { 0 }, clicksHandled { 0 };

    window.onPress = [&]
    {
        [[maybe_unused]] const auto mark = core.markPluginWritten();
        latencies.push_back (juce::Time::getMillisecondCounterHiRes() - clickSentAt.load());
        ++clicksHandled;
    };

    const auto writeNumber = [registers = state.range (0) == 1] (int k)
    {
        if (registers)
            return juce::OSCMessage (juce::OSCAddressPattern ("/cmd/config"), 21, k);

        // One strip of one bank a write, over every strip of the 12 banks of large faders.
        const int bank = (k / 8) % 12, strip = k % 8;
        juce::OSCMessage m (juce::OSCAddressPattern ("/read/fader"), 0, bank, 1 << strip);

        for (int s = 0; s < 8; ++s)
            m.addInt32 (s == strip ? (k * 7) % 1024 : 0);

        return m;
    };

    for (auto _ : state)
    {
        std::atomic<bool> flooding { true };

        std::thread plugin ([&]
        {
            // Without writes: what the machine and the display take for a click, for comparison.
            if (state.range (0) == 2)
                std::this_thread::sleep_for (std::chrono::seconds (floodSeconds));
            else
                client.flood (perSecond, floodSeconds, writeNumber, sent);

            flooding = false;
        });

        // The operator clicks from a thread of its own, each click once the previous one has been handled.
        std::atomic<bool> operatorDone { false };

        std::thread operatorHand ([&]
        {
            while (flooding.load())
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (clickEveryMs));
                const auto before = clicksHandled.load();
                clickSentAt = juce::Time::getMillisecondCounterHiRes();

                if (! flooding.load() || ! window.click())
                    break;

                while (clicksHandled.load() == before && flooding.load())
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
            }

            operatorDone = true;
        });

        while (! operatorDone.load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        plugin.join();
        operatorHand.join();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    std::sort (latencies.begin(), latencies.end());

    state.counters["press_to_mark_median_ms"] = latencies.empty() ? -1.0 : latencies[latencies.size() / 2];
    state.counters["press_to_mark_p99_ms"] = latencies.empty() ? -1.0 : latencies[latencies.size() * 99 / 100];
    state.counters["press_to_mark_max_ms"] = latencies.empty() ? -1.0 : latencies.back();
    state.counters["clicks"] = (double) latencies.size();
    state.counters["plugin_writes_sent"] = sent.load();

    client.disconnect();
}
BENCHMARK (PressToMarkUnderPluginFlood)->Arg (0)->Arg (1)->Arg (2)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
