#include "app/DefaultPortSystem.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInFirmwareDevice.h"
#include "standin/StandInTrafficLog.h"

#include <cstdlib>
#include <iostream>

namespace
{
    constexpr int simulatedHeartbeatPeriodMs = 500;

    /** A simulated port system holding the one stand-in console it was built for, with the firmware device
        that answers a flash on the console's own ports, as the hardware does. */
    struct SimulatedDefault
    {
        SimulatedDefault (const juce::String& portName, int channelCount)
            : console (portName, channelCount)
        {
            ports.addConsole (console);
            console.setHeartbeatPeriodMs (simulatedHeartbeatPeriodMs);
        }

        ~SimulatedDefault()
        {
            ports.removeConsole (console);
        }

        /** The ports the program uses: logged to the file BRISVANE_STANDIN_LOG names, when set. */
        MidiPortSystem& getPorts()
        {
            const auto logPath = juce::SystemStats::getEnvironmentVariable ("BRISVANE_STANDIN_LOG", {});

            if (logPath.isNotEmpty() && trafficLog == nullptr)
                trafficLog = std::make_unique<StandInTrafficLog> (ports, juce::File::getCurrentWorkingDirectory().getChildFile (logPath));

            if (trafficLog != nullptr)
                return *trafficLog;

            return ports;
        }

        SimulatedMidiPortSystem ports;
        StandInConsole console;
        StandInFirmwareDevice firmwareDevice { console };
        std::unique_ptr<StandInTrafficLog> trafficLog;
    };

    /** Reads "port name:channel count", split at the last colon; false unless the name is not empty and the count is 1 to 96. */
    bool parseSimulatedConsole (const juce::String& text, juce::String& portName, int& channelCount)
    {
        const auto colon = text.lastIndexOfChar (':');

        if (colon <= 0)
            return false;

        const auto countText = text.substring (colon + 1);

        if (countText.isEmpty() || ! countText.containsOnly ("0123456789") || countText.length() > 3)
            return false;

        channelCount = countText.getIntValue();
        portName = text.substring (0, colon);
        return juce::isPositiveAndNotGreaterThan (channelCount, 96) && channelCount > 0;
    }

    MidiPortSystem& chooseFromEnvironment()
    {
        const auto* setting = std::getenv ("BRISVANE_SIMULATED_CONSOLE");

        if (setting != nullptr)
        {
            juce::String portName;
            int channelCount = 0;

            if (parseSimulatedConsole (juce::String::fromUTF8 (setting), portName, channelCount))
            {
                static SimulatedDefault simulated (portName, channelCount);
                return simulated.getPorts();
            }

            std::cerr << "BRISVANE_SIMULATED_CONSOLE must be \"port name:channel count\" with a count of 1 to 96; "
                         "using the computer's MIDI ports" << std::endl;
        }

        return MidiPortSystem::getDefault();
    }
}

MidiPortSystem& DefaultPortSystem::get()
{
    // Function-local statics are built once, thread safely, on first use.
    static MidiPortSystem& system = []() -> MidiPortSystem&
    {
        auto& chosen = chooseFromEnvironment();
        MidiPortSystem::setDefault (chosen);
        return chosen;
    }();

    return system;
}
