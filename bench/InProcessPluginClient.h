#pragma once

#include "link/IpcMessageCodec.h"
#include "link/Protocol.h"
#include "link/SimplifiedIPCServer.h"
#include "PumpUntil.h"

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
};
