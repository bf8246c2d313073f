#pragma once

#include "link/IpcMessageCodec.h"
#include "link/Protocol.h"
#include "link/SimplifiedIPCServer.h"
#include "PumpUntil.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

/**
    The plug-in's end of the pipe, in the benchmark's own process. What arrives is ignored unless a
    subclass reads it; a subclass that does must call disconnect() in its own destructor, since the
    connection's thread calls it until then.
*/
class InProcessPluginClient  : public juce::InterprocessConnection
{
public:
    InProcessPluginClient() : juce::InterprocessConnection (false, 0xF9CA1234) {}
    ~InProcessPluginClient() override   { disconnect(); }

    void connectionMade() override {}
    void connectionLost() override {}
    void messageReceived (const juce::MemoryBlock&) override {}

    /** Waits up to 5 s for the server to open the pipe of that name, then connects to it; false when either failed. */
    bool connectOnceOpen (SimplifiedIPCServer& server, const juce::String& pipeName)
    {
        pumpMessagesUntil ([&server] { return server.isConnected(); }, 5000, 10);
        return server.isConnected() && connectToPipe (pipeName, -1);
    }

    bool send (const juce::OSCMessage& message)     { return sendMessage (IpcMessageCodec::encode (message)); }

    /** Says the plug-in is there, as its heartbeat does. */
    bool sendHeartbeat()                            { return send (juce::OSCMessage (juce::OSCAddressPattern (Protocol::HEARTBEAT_MSG))); }

    /** Writes as a plug-in flooding the pipe does, on the calling thread: the message made for k = 0, 1, ... at a
        steady pace of so many a second for so long, with "/hb" once a second; sentCount follows the writes. */
    void flood (int perSecond, int seconds, const std::function<juce::OSCMessage (int)>& messageNumber,
                std::atomic<int>& sentCount)
    {
        const auto period = std::chrono::nanoseconds (1000000000LL / perSecond);
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::seconds (seconds);
        auto due = start;
        auto nextHeartbeat = start + std::chrono::seconds (1);

        for (int k = 0; std::chrono::steady_clock::now() < end; ++k)
        {
            std::this_thread::sleep_until (due);
            due += period;

            if (std::chrono::steady_clock::now() >= nextHeartbeat)
            {
                nextHeartbeat += std::chrono::seconds (1);
                sendHeartbeat();
            }

            send (messageNumber (k));
            sentCount = k + 1;
        }
    }
};
