/*
 * Measures what it costs to move a fader-state message between the core and a plug-in. Two
 * benchmarks time the codec alone: encoding the message, and decoding a payload encoded once. The
 * third opens a real pipe under a per-process name and sends the same message from the
 * SimplifiedIPCServer to an in-process LatencyClient. Each send then waits for the client to
 * decode the frame, and the one-way times are reported as a median and a 99th percentile.
 */
#include <benchmark/benchmark.h>
#include "InProcessPluginClient.h"

#include <algorithm>
#include <unistd.h>

namespace
{
    juce::OSCMessage makeStateFader()
    {
        return juce::OSCMessage (juce::OSCAddressPattern (Protocol::STATE_FADER), (juce::int32) 2, (juce::int32) 57, (juce::int32) 1023);
    }

    void BM_EncodeStateFader (benchmark::State& state)
    {
        const auto message = makeStateFader();

        // DoNotOptimize keeps the encoded block live, so the encoding is not discarded as unused.
        for (auto _ : state)
            benchmark::DoNotOptimize (IpcMessageCodec::encode (message));
    }

    void BM_DecodeStateFader (benchmark::State& state)
    {
        const auto payload = IpcMessageCodec::encode (makeStateFader());

        for (auto _ : state)
            benchmark::DoNotOptimize (IpcMessageCodec::decode (payload.getData(), payload.getSize()));
    }

    /** The plug-in's end, in this process: stamps the time each frame has been decoded. */
    class LatencyClient  : public InProcessPluginClient
    {
    public:
        // The base connection was built with message-thread callbacks off, so messageReceived runs
        // on the connection's own thread and touches decodedAt and decoded; disconnecting here
        // stops that before these members are destroyed.
        ~LatencyClient() override   { disconnect(); }

        void messageReceived (const juce::MemoryBlock& payload) override
        {
            const auto message = IpcMessageCodec::decode (payload.getData(), payload.getSize());

            if (message.has_value() && message->getAddressPattern().toString() == Protocol::STATE_FADER)
            {
                decodedAt = juce::Time::getHighResolutionTicks();
                decoded.signal();
            }
        }

        std::atomic<juce::int64> decodedAt { 0 };
        juce::WaitableEvent decoded;
    };

    /** One-way latency across the real pipe, from the server's send to the client's decode. */
    void BM_PipeLatencyStateFader (benchmark::State& state)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        // The process id keeps two benchmark processes from opening the same pipe name.
        const auto name = "brisvane_bench_" + juce::String ((int) getpid());
        setenv ("BRISVANE_IPC_PIPE", name.toRawUTF8(), 1);

        SimplifiedIPCServer server;
        server.startServer();
        LatencyClient client;

        if (! client.connectOnceOpen (server, name))
        {
            state.SkipWithError ("the pipe could not be opened");
            return;
        }

        const auto message = makeStateFader();
        constexpr int frames = 10000;
        std::vector<double> microseconds;
        microseconds.reserve (frames);

        for (auto _ : state)
        {
            for (int i = 0; i < frames; ++i)
            {
                const auto sentAt = juce::Time::getHighResolutionTicks();
                server.sendOSCMessage (message);

                // Only one frame is in flight at a time, so the decodedAt read below belongs to
                // this send; no signal within 1 s ends the run.
                if (! client.decoded.wait (1000))
                {
                    state.SkipWithError ("a frame did not arrive");
                    return;
                }

                microseconds.push_back (juce::Time::highResolutionTicksToSeconds (client.decodedAt.load() - sentAt) * 1.0e6);
            }
        }

        std::sort (microseconds.begin(), microseconds.end());
        // With 10000 samples, the median is index 5000 and the 99th percentile is index 9900.
        state.counters["median_us"] = microseconds[microseconds.size() / 2];
        state.counters["p99_us"] = microseconds[microseconds.size() * 99 / 100];
        client.disconnect();
    }
}

BENCHMARK (BM_EncodeStateFader);
BENCHMARK (BM_DecodeStateFader);
// One iteration, since that iteration already times 10000 frames over a single connection.
BENCHMARK (BM_PipeLatencyStateFader)->Iterations (1)->Unit (benchmark::kMillisecond);
