#pragma once

#include "FramedPipeConnection.h"
#include <juce_osc/juce_osc.h>
#include <condition_variable>
#include <functional>
#include <mutex>

/**
    The system's end of the link to the DAW plug-in: a named-pipe server carrying one compact
    OSC-style message per frame.

    It creates and re-creates the pipe, decides from the frames it receives whether the plug-in is
    present, sends it a heartbeat once a second while it is, and reports every command and every change
    of presence to its listener on the message thread.

    Sending never waits on the plug-in: every message is handed to the pipe's writer thread, which
    alone waits for the plug-in to read. While it does not, a state message replaces a waiting one of
    the same address, zone and channel (or register), and a heartbeat a waiting one of the same kind;
    when messages had to be dropped, the listener is asked for the whole state again as soon as the
    plug-in reads once more.

    Receiving never lets the plug-in run ahead of the program: what it has sent and the program has not
    yet finished with is bounded (maxPluginBacklog), and while the bound is reached the pipe is not read,
    so the plug-in's writes wait in the pipe. That time does not count as the plug-in's silence. The FIFOs are made at start (stale ones from an earlier run are removed
    first) and reused by every re-open, so a plug-in keeps the files it opened.

    The pipe is "/tmp/" followed by the name in the environment variable BRISVANE_IPC_PIPE, or
    "ZOL_9K_IPC" when that is unset: two FIFOs with "_in" (read by the server) and "_out" (written by it)
    appended. The FIFOs are private to the user running the server (mode 0600); an existing file of either
    name is used only when it is a FIFO owned by that user, never through a symbolic link.
*/
class SimplifiedIPCServer  : public FramedPipeConnection,
                             private juce::Timer
{
public:
    /** Receiver of the plug-in's commands and of changes of its presence; every call arrives on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** "/cmd/mode": set the mode of a channel's zone; channel -1 means all channels. */
        virtual void pluginCommandMode (juce::uint8 zone, juce::int16 channel, juce::uint8 mode) = 0;

        /** "/read/fader": the levels of the strips of a bank selected by the strip mask. */
        virtual void pluginReadFader (juce::uint8 zone, juce::uint8 bank, juce::uint8 stripMask, const juce::uint16* levels) = 0;

        /** "/read/cut": the cut bits of a bank. */
        virtual void pluginReadCut (juce::uint8 zone, juce::uint8 bank, juce::uint8 cutBits) = 0;

        /** "/read/objects": a strip's objects word, to be handed to the hardware unchanged. */
        virtual void pluginReadObjects (juce::uint8 channel, juce::uint16 objects) = 0;

        /** "/cmd/transport": play or stop. */
        virtual void pluginCommandTransport (bool play) = 0;

        /** "/cmd/config": write a configuration register. */
        virtual void pluginCommandConfig (juce::uint8 registerNumber, juce::uint32 value) = 0;

        /** The plug-in was first heard (true), or the pipe was lost or the plug-in fell silent (false). */
        virtual void oscConnectionChanged (bool connected) = 0;

        /** Messages to the present plug-in had to be dropped while it did not read, and it reads again:
            it needs the whole state, as after connecting. */
        virtual void pluginNeedsResync() = 0;
    };

    /** The pipe default name, used when BRISVANE_IPC_PIPE is unset or empty. */
    static constexpr const char* defaultPipeName = "ZOL_9K_IPC";

    /** Each frame's read and write gives up after this long; an idle read ends the connection. */
    static constexpr int pipeTimeoutMs = 5000;

    /** The largest frame payload accepted; every message of this link is far smaller. */
    static constexpr int maxFramePayloadBytes = 4096;

    /** The most messages that wait for a plug-in that does not read; more than one of each kind of state
        message for every zone, channel and register, so that only other messages can ever be refused. */
    static constexpr size_t maxWaitingMessages = 2048;

    /** The most places of the inbound backlog: frames read and not yet handled, together with the plug-in
        commands that wait for the hardware's wire (the listener hands them on with the backlog's places).
        A quarter of a second at the wire's pace of one message a millisecond: enough to keep the wire
        busy, while a command the plug-in sends behind a flood of its own waits no longer than that. */
    static constexpr int maxPluginBacklog = 256;

    /** @param clock  wall-clock milliseconds, used for every presence decision */
    explicit SimplifiedIPCServer (std::function<juce::int64()> clock = [] { return juce::Time::currentTimeMillis(); });

    /** Stops the timer, closes the pipe and waits for every thread the server started. */
    ~SimplifiedIPCServer() override;

    /** Sets the receiver of commands; call before startServer(). Null makes every callback a no-op. */
    void setListener (Listener* newListener);

    /** Starts the 1000 ms timer and opens the pipe on a thread of its own; returns at once. */
    void startServer();

    /** The absolute path of the pipe, without the FIFOs' "_in" and "_out" suffixes. */
    static juce::String getPipePath();

    /** True while the plug-in has been heard and its last frame is at most 4999 ms old, or the pipe is
        not being read because the program is behind. */
    bool isPluginAlive() const;

    /** True while an opening of the pipe is under way on its thread, until it has opened the pipe or found
        that it cannot. */
    bool isOpening() const;

    //==============================================================================
    /** Encodes the message and hands it to the writer as one frame, whether or not the plug-in is present;
        returns at once. Failures are ignored. */
    void sendOSCMessage (const juce::OSCMessage& message);

    /** "/state/mode"; sent only while the plug-in is alive, for zones up to 4 and channels up to 95. */
    void sendZoneModeState (juce::uint8 zone, juce::uint8 channel, juce::uint8 mode);

    /** "/state/fader"; sent only while the plug-in is alive, for zones 0 and 2 and channels below 96. */
    void sendZoneFaderState (juce::uint8 zone, juce::uint8 channel, juce::uint16 level);

    /** "/state/cut"; sent only while the plug-in is alive, for zones 1 and 3 and channels below 96. */
    void sendZoneCutState (juce::uint8 zone, juce::uint8 channel, bool cut);

    /** "/state/objects"; sent only while the plug-in is alive, for channels up to 95. */
    void sendObjectsState (juce::uint8 channel, juce::uint16 objects);

    /** "/state/config"; sent only while the plug-in is alive. */
    void sendConfigState (juce::uint8 registerNumber, juce::uint32 value);

    /** "/hb" with four values (system type, channel count, hardware connected, latch selected);
        sent without a presence test, which is the caller's. */
    void sendHeartbeatToPlugin (int systemType, int channelCount, bool hardwareConnected, bool latchMode);

    //==============================================================================
    /** The pipe was opened: greets whoever reads it with "/hb 0 0". */
    void connectionMade() override;

    /** The pipe failed: reports the plug-in gone if it was present and re-opens the pipe 100 ms later. */
    void connectionLost() override;

    /** The plug-in reads again after messages to it were dropped: asks the listener for a resync. */
    void deliveryResumed() override;

    /** The pipe is not read while the program is behind (true), or is read again (false): the time in
        between is not the plug-in's silence. Called on the pipe's reader thread. */
    void readingHeldBack (bool isHeldBack) override;

    /** One frame from the plug-in: counts as a sign of life, then is decoded and dispatched. */
    void messageReceived (const juce::MemoryBlock& payload) override;

    /** The 1000 ms tick: retries a pipe that could not be opened, sends "/hb 0 0" while the plug-in is
        present and reports it gone after more than 5000 ms of silence (time during which the pipe was
        not read does not count). Public so tests can drive it. */
    void timerCallback() override;

private:
    /** Runs a task on a short-lived thread that the destructor waits for. */
    void launchTask (std::function<void()> task);

    /** Waits up to the given time; true when the server is shutting down. */
    bool waitUnlessShuttingDown (int milliseconds);

    /** Checks or creates the two FIFOs, then opens the pipe on them; false when either step fails. */
    bool preparePipe();

    /** Opens the pipe on a task, after the delay, unless the server is shutting down. */
    void launchOpen (int delayMs, bool removeStaleFifos);

    void decodeAndDispatch (const juce::MemoryBlock& payload);
    void queueOSCMessage (const juce::OSCMessage& message, juce::uint64 replaceKey);
    void sendTwoZeroHeartbeat();
    void setConnected (bool isConnected);

    enum class PipeState { closed, opening, open, failed };

    Listener* listener = nullptr;
    std::atomic<juce::int64> lastMessageTime { 0 };
    std::atomic<bool> connected { false };

    const std::function<juce::int64()> clock;
    const juce::String pipePath;
    std::atomic<PipeState> pipeState { PipeState::closed };

    std::mutex openMutex;
    std::mutex taskMutex;
    std::condition_variable taskCondition;
    int runningTasks = 0;
    bool shuttingDown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimplifiedIPCServer)
};
