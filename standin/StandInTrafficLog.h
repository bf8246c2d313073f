#pragma once

#include "link/MidiPortSystem.h"

/**
    A port system that passes everything to another one and writes a line to a log file for every port
    opened or closed and every message sent to a console's output port, so that a test outside the
    process can see what a stand-in console received and in which order its ports closed.

    Lines: "open-in <serial> <identifier>", "open-out <serial> <identifier>", "to-console <serial> <hex bytes>"
    (written once the message has been handed to the port), "close-in <serial>" and "close-out <serial>".
    Each line is flushed at once. The running program uses it when the environment variable
    BRISVANE_STANDIN_LOG names a file and a stand-in console is in use.
*/
class StandInTrafficLog : public MidiPortSystem
{
public:
    /** Logs the traffic of the ports of the given system, appending to the file. */
    StandInTrafficLog (MidiPortSystem& portsToLog, const juce::File& logFile);
    ~StandInTrafficLog() override;

    juce::Array<MidiPortInfo> getAvailableInputs() override;
    juce::Array<MidiPortInfo> getAvailableOutputs() override;
    std::unique_ptr<MidiPortInput> openInput (const juce::String& identifier, MidiPortInputCallback* callback) override;
    std::unique_ptr<MidiPortOutput> openOutput (const juce::String& identifier) override;

    /** The shared writer the open ports hold, so a port may outlive this object. */
    class Writer;

private:
    MidiPortSystem& ports;
    std::shared_ptr<Writer> writer;

    JUCE_DECLARE_NON_COPYABLE (StandInTrafficLog)
};
