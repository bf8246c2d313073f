#include <benchmark/benchmark.h>
#include "CoreOverPipe.h"
#include "InProcessPluginClient.h"

#include <algorithm>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace
{
    /** The process's resident memory in megabytes. */
    double residentMegabytes()
    {
        std::ifstream statm ("/proc/self/statm");
        long pages = 0, residentPages = 0;
        statm >> pages >> residentPages;
        return (double) residentPages * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
    }

    /** The register and value of a register write; register -1 for any other frame. */
    std::pair<int, int> registerWriteOf (const juce::MidiMessage& m)
    {
        if (! m.isSysEx() || m.getSysExDataSize() < 7 || m.getSysExData()[1] != 0x04)
            return { -1, 0 };

        const auto* d = m.getSysExData();
        return { d[2], (d[3] << 21) | (d[4] << 14) | (d[5] << 7) | d[6] };
    }
}

/** A plug-in writing one register at up to 20,000 a second for 30 s, with "/hb" once a second, while a
    page writes a register of its own every 100 ms: the page's latency from its call to the stand-in
    console (median, 99th percentile and worst), the resident memory before, at most and after the flood, the plug-in's
    writes read and delivered, the most that waited for the wire, and how long stale writes kept
    arriving after the plug-in stopped. */
static void PluginRegisterFlood (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;

    constexpr int floodRegister = 21, pageRegister = 22, floodSeconds = 30, perSecond = 20000;

    CoreOverPipe rig ("brisvane_floodbench_");
    auto& console = rig.console;
    auto& core = rig.core;
    auto& server = rig.server;
    auto& link = rig.link;

    auto pump = [] (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); };

    InProcessPluginClient client;

    if (! client.connectOnceOpen (server, rig.pipeName))
    {
        state.SkipWithError ("the pipe could not be opened");
        return;
    }

    link.timerCallback();
    console.sendHeartbeat();
    client.sendHeartbeat();
    pumpMessagesUntil ([&] { return core.hardwareAlive.load() && server.isPluginAlive(); }, 5000, 10);

    if (! core.hardwareAlive.load() || ! server.isPluginAlive())
    {
        state.SkipWithError ("the console or the plug-in is not there");
        return;
    }

    // The register read-back of the first heartbeat is over before the flood.
    pump (2000);
    console.clearReceived();

    std::vector<double> latencies;
    double rssBefore = 0, rssMost = 0, rssAfter = 0, staleSeconds = 0;
    int written = 0, delivered = 0;
    bool pluginLost = false;

    for (auto _ : state)
    {
        rssBefore = rssMost = residentMegabytes();
        std::atomic<bool> flooding { true };
        std::atomic<int> sentCount { 0 };

        std::thread plugin ([&]
        {
            client.flood (perSecond, floodSeconds, [reg = floodRegister] (int k)
                          { return juce::OSCMessage (juce::OSCAddressPattern ("/cmd/config"), reg, k); }, sentCount);
            flooding = false;
        });

        std::vector<std::pair<int, double>> pageWrites;
        auto nextPageWrite = juce::Time::getMillisecondCounterHiRes() + 100;
        int lastFloodValue = -1;
        double lastFloodArrival = 0;

        auto takeReceived = [&]
        {
            for (auto& m : console.takeReceived())
            {
                const auto [reg, value] = registerWriteOf (m);

                if (reg == floodRegister)
                {
                    ++delivered;
                    lastFloodValue = value;
                    lastFloodArrival = m.getTimeStamp();
                }
                else if (reg == pageRegister && value < (int) pageWrites.size())
                {
                    latencies.push_back (m.getTimeStamp() - pageWrites[(size_t) value].second);
                }
            }
        };

        while (flooding.load())
        {
            pump (5);

            if (juce::Time::getMillisecondCounterHiRes() >= nextPageWrite)
            {
                nextPageWrite += 100;
                const auto index = (int) pageWrites.size();
                pageWrites.emplace_back (index, juce::Time::getMillisecondCounterHiRes());
                core.sendDirect (pageRegister, index);
                takeReceived();
                rssMost = juce::jmax (rssMost, residentMegabytes());
                pluginLost = pluginLost || ! core.pluginConnected.load();
            }
        }

        const auto stoppedAt = juce::Time::getMillisecondCounterHiRes();
        plugin.join();
        written = sentCount.load();

        while (lastFloodValue < written - 1 && juce::Time::getMillisecondCounterHiRes() - stoppedAt < 120000)
        {
            pump (5);
            takeReceived();
        }

        pump (50);
        takeReceived();
        staleSeconds = (lastFloodArrival - stoppedAt) / 1000.0;
        rssAfter = residentMegabytes();
    }

    std::sort (latencies.begin(), latencies.end());

    state.counters["page_latency_median_ms"] = latencies.empty() ? -1.0 : latencies[latencies.size() / 2];
    state.counters["page_latency_p99_ms"] = latencies.empty() ? -1.0 : latencies[latencies.size() * 99 / 100];
    state.counters["page_latency_max_ms"] = latencies.empty() ? -1.0 : latencies.back();
    state.counters["page_writes"] = (double) latencies.size();
    state.counters["rss_before_mb"] = rssBefore;
    state.counters["rss_most_mb"] = rssMost;
    state.counters["rss_after_mb"] = rssAfter;
    state.counters["plugin_writes_sent"] = written;
    state.counters["plugin_writes_delivered"] = delivered;
    state.counters["plugin_queue_high_water"] = link.getPluginCommandHighWaterMark();
    state.counters["stale_writes_for_s"] = staleSeconds;
    state.counters["plugin_lost"] = pluginLost ? 1 : 0;

    client.disconnect();
}
BENCHMARK (PluginRegisterFlood)->Iterations (1)->Unit (benchmark::kSecond)->UseRealTime();
