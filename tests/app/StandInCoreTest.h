#pragma once

#include <gtest/gtest.h>
#include "core/ConsoleCore.h"
#include "link/PluginClientProcess.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"
#include "ScopedIpcPipe.h"

#include <algorithm>
#include <memory>

/**
    The base of the fixtures that run the window-free core between a stand-in console ("Quorvella 9k", an
    SSL 9000 K system) over simulated ports and the plug-in stand-in over the real pipe, wired as the main
    component wires it, in a plug-in pipe of the test's own.
*/
class StandInCoreTest  : public ::testing::Test
{
protected:
    /** @param coreClock  the core's milliseconds (read-back time-outs, pending modes); the default clock when empty */
    StandInCoreTest (const juce::String& pipePrefix, int consoleChannels, std::function<juce::int64()> coreClock = {})
        : pipe (pipePrefix), console ("Quorvella 9k", consoleChannels), channels (consoleChannels), core (std::move (coreClock))
    {
    }

    void SetUp() override
    {
        console.setKeepsReceived (true);
        ports.addConsole (console);
        link = std::make_unique<MidiController> (linkPorts != nullptr ? *linkPorts : ports);
        server = std::make_unique<SimplifiedIPCServer>();
        core.setLinks (link.get(), server.get());
        link->addListener (&core);
        server->setListener (&core);
        server->startServer();
        core.applySystemInfo (7, channels);
    }

    void TearDown() override
    {
        plugin.reset();
        link->removeListener (&core);
        core.setLinks (nullptr, nullptr);
        server.reset();
        link.reset();
        ports.removeConsole (console);
    }

    /** Opens the console's ports with one tick of the link's timer and waits until its first heartbeat is heard. */
    void connectHardware()
    {
        link->timerCallback();
        ASSERT_TRUE (link->connected.load());
        console.sendHeartbeat();
        ASSERT_TRUE (pumpUntil ([this] { return core.hardwareAlive.load(); }));
    }

    /** Starts the plug-in stand-in and waits until the core counts it alive. */
    void connectPlugin()
    {
        plugin = std::make_unique<PluginClientProcess>();
        ASSERT_TRUE (plugin->waitUntilConnected());
        ASSERT_TRUE (plugin->command ("send /hb"));
        ASSERT_TRUE (pumpUntil ([this] { return core.isPluginAlive(); }));
    }

    /** Connects the console with MIX on, then the plug-in, and waits until the register read-back of the first
        heartbeat is over (the last register written is 123 and nothing waits), so a test starts from a quiet
        link with nothing recorded. */
    void connectWithMixOnAndPlugin()
    {
        ASSERT_NO_FATAL_FAILURE (connectHardware());
        console.setRegister (10, 1);
        console.sendRegisterReport (10);
        ASSERT_TRUE (pumpUntil ([this] { return core.mixOn.load() == 1; }));
        ASSERT_NO_FATAL_FAILURE (connectPlugin());

        ASSERT_TRUE (pumpUntil ([this]
        {
            const auto received = console.getReceived();
            const auto lastRegisterWrite = std::find_if (received.rbegin(), received.rend(), [] (const juce::MidiMessage& m)
            {
                return m.isSysEx() && m.getSysExDataSize() >= 3 && m.getSysExData()[1] == 4;
            });

            return link->getNumQueued() == 0 && lastRegisterWrite != received.rend()
                   && lastRegisterWrite->getSysExData()[2] == 123;
        }));
        console.clearReceived();
    }

    ScopedIpcPipe pipe;
    SimulatedMidiPortSystem ports;

    /** The ports the link opens, when a fixture puts something between it and the console's; set before SetUp. */
    MidiPortSystem* linkPorts = nullptr;
    StandInConsole console;
    const int channels;
    std::unique_ptr<MidiController> link;
    std::unique_ptr<SimplifiedIPCServer> server;
    std::unique_ptr<PluginClientProcess> plugin;
    ConsoleCore core;
};
