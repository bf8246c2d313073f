#pragma once

#include "link/MidiPortSystem.h"
#include "standin/StandInConsole.h"

#include <memory>

/**
    A port system whose only ports are those of stand-in consoles.

    Each console that is added and present lists an input (device to host) and an output (host to device), both
    named after the console's port name, with the identifiers "sim-in:<name>" and "sim-out:<name>". Any number
    of owners may open the same port; every open, started input receives every message its console sends, on a
    delivery thread of its own. Sends to the output of a console that is not present are dropped.

    Open ports may outlive the port system and the console; they then receive and send nothing.
*/
class SimulatedMidiPortSystem : public MidiPortSystem
{
public:
    SimulatedMidiPortSystem();
    ~SimulatedMidiPortSystem() override;

    /** Lists the console's two ports while it is present. */
    void addConsole (StandInConsole& console);

    /** Stops listing the console; its open ports receive and send nothing from then on. */
    void removeConsole (StandInConsole& console);

    juce::Array<MidiPortInfo> getAvailableInputs() override;
    juce::Array<MidiPortInfo> getAvailableOutputs() override;
    std::unique_ptr<MidiPortInput> openInput (const juce::String& identifier, MidiPortInputCallback* callback) override;
    std::unique_ptr<MidiPortOutput> openOutput (const juce::String& identifier) override;

    /** The identifier of a console's input port. */
    static juce::String inputIdentifierFor (const juce::String& portName);

    /** The identifier of a console's output port. */
    static juce::String outputIdentifierFor (const juce::String& portName);

    /** The state the ports of this system share with it (defined with the ports). */
    class Hub;

private:
    std::shared_ptr<Hub> hub;

    JUCE_DECLARE_NON_COPYABLE (SimulatedMidiPortSystem)
};
