#pragma once

#include "app/MainComponent.h"
#include "ScopedSharedRoot.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"

#include <memory>

/**
    The base of the fixtures that run the main component over simulated ports with a stand-in console
    ("Quorvella 9k", an SSL 9000 K system), in a shared-data root and plug-in pipe of the test's own.
*/
class StandInProgramTest  : public ::testing::Test
{
protected:
    StandInProgramTest (const juce::String& pipePrefix, int consoleChannels)
        : environment (pipePrefix), console ("Quorvella 9k", consoleChannels)
    {
    }

    /** Adds the console to the ports and builds the main component with both of its timers stopped, so
        that the test drives every tick. */
    void startWithTicksStopped()
    {
        console.setKeepsReceived (true);
        ports.addConsole (console);
        main = std::make_unique<MainComponent> (ports);
        main->juce::Timer::stopTimer();
        main->juce::HighResolutionTimer::stopTimer();
    }

    /** Opens the console's ports with one tick of the hardware link's own timer (stopped first) and, once
        they are open, sends a heartbeat; false when they did not open. */
    bool connectConsole()
    {
        auto* link = main->getHardwareLink();
        link->stopTimer();
        link->timerCallback();

        if (! link->connected.load())
            return false;

        console.sendHeartbeat();
        return true;
    }

    void TearDown() override
    {
        main.reset();
        ports.removeConsole (console);
    }

    ScopedProgramEnvironment environment;
    const juce::File root { environment.folder };
    SimulatedMidiPortSystem ports;
    StandInConsole console;
    std::unique_ptr<MainComponent> main;
};
