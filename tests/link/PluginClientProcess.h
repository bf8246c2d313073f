#pragma once

#include "ChildStartUp.h"

#include <juce_events/juce_events.h>
#include <sys/types.h>

/**
    The plug-in stand-in program running as a child process, with its standard input and output
    connected to the test. While a call waits for the child, the message loop is pumped, so the
    server's callbacks run as they would in the program. A wait ends as soon as what it waits for has
    happened; its bound is the patient one, since on a machine busy on every core the child, or a thread
    of the server's, has been seen to wait twenty seconds for a core.
*/
class PluginClientProcess
{
public:
    /** Starts the client; it connects to the pipe named by BRISVANE_IPC_PIPE.
        @param writeOnly  a plug-in that opens only the FIFO it writes, until told "open-out" */
    explicit PluginClientProcess (bool writeOnly = false);

    /** Asks the client to quit, and kills it if it does not. */
    ~PluginClientProcess();

    /** Waits until the client reports it has connected; false when it could not. */
    bool waitUntilConnected (int timeoutMs = patientWaitMs);

    /** Sends a command line and waits for its answer; true for "ok". */
    bool command (const juce::String& line, int timeoutMs = patientWaitMs);

    /** The same without running the message loop while it waits, so that the frames the server reads
        meanwhile wait for the message thread. */
    bool commandHoldingMessages (const juce::String& line, int timeoutMs = patientWaitMs);

    /** Waits for the next received message whose description starts with the prefix (e.g. "/hb i:0 i:0"),
        dropping any others; returns its whole "recv" line, or an empty string after the time-out. */
    juce::String waitForMessage (const juce::String& prefix, int timeoutMs = patientWaitMs);

    /** Every "recv" line up to and including the first whose message starts with the prefix; empty after the time-out. */
    juce::StringArray collectMessagesUntil (const juce::String& prefix, int timeoutMs = patientWaitMs);

    /** The message part of a "recv" line: "/hb i:0 i:0" from "recv 2F6862... /hb i:0 i:0". */
    static juce::String describedMessage (const juce::String& recvLine);

    /** Every "recv" line not yet consumed, after pumping the message loop for a moment. */
    juce::StringArray takeMessages (int pumpMs = 50);

    /** Kills the client at once, as a crash would. */
    void kill();

private:
    bool readLines (int timeoutMs);
    juce::String waitForLine (std::function<bool (const juce::String&)> accept, int timeoutMs);

    pid_t pid = -1;
    int toChild = -1, fromChild = -1;
    juce::String partialLine;
    juce::StringArray lines;
    bool pumpsMessages = true;
};

/** Pumps the message loop until the condition holds or the time runs out; returns the condition. */
bool pumpUntil (std::function<bool()> condition, int timeoutMs = patientWaitMs);
