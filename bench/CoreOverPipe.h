#pragma once

#include "InProcessPluginClient.h"
#include "core/ConsoleCore.h"
#include "link/MidiController.h"
#include "link/SimplifiedIPCServer.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"

#include <cstdlib>
#include <unistd.h>

/**
    The core wired between a 96-channel stand-in console and the plug-in pipe as the program wires them, with the
    hardware link's own timer stopped, for the benchmarks that drive it from the plug-in's end. The pipe has a
    name of this process's own, and its FIFOs go with the rig.
*/
struct CoreOverPipe
{
    explicit CoreOverPipe (const juce::String& pipePrefix)
        : pipeName (exportPipeName (pipePrefix + juce::String ((int) getpid())))
    {
        console.setKeepsReceived (true);
        ports.addConsole (console);
        link.stopTimer();
        core.setLinks (&link, &server);
        link.addListener (&core);
        server.setListener (&core);
        server.startServer();
        core.applySystemInfo (7, 96);
    }

    ~CoreOverPipe()
    {
        link.removeListener (&core);
        core.setLinks (nullptr, nullptr);
        unlink (("/tmp/" + pipeName + "_in").toRawUTF8());
        unlink (("/tmp/" + pipeName + "_out").toRawUTF8());
    }

    /** Connects the plug-in's end and has the console report MIX ON and both ends their heartbeat, so that the
        core acts on the plug-in's commands; what failed, or an empty string once both are there. */
    juce::String connectWithMixOn (InProcessPluginClient& client)
    {
        if (! client.connectOnceOpen (server, pipeName))
            return "the pipe could not be opened";

        link.timerCallback();
        console.setRegister (10, 1);
        console.sendHeartbeat();
        client.sendHeartbeat();

        return pumpMessagesUntil ([this] { return core.mixOn.load() == 1 && server.isPluginAlive(); }, 5000, 10)
                   ? juce::String() : juce::String ("the console or the plug-in is not there");
    }

    /** The server takes the pipe's name from the environment when it is made, so the name is set first. */
    static juce::String exportPipeName (const juce::String& name)
    {
        setenv ("BRISVANE_IPC_PIPE", name.toRawUTF8(), 1);
        return name;
    }

    const juce::String pipeName;
    SimulatedMidiPortSystem ports;
    StandInConsole console { "Quorvella 9k", 96 };
    ConsoleCore core;
    SimplifiedIPCServer server;
    MidiController link { ports };
};
