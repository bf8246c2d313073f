#pragma once

#include <juce_events/juce_events.h>
#include <memory>

/**
    The creating end of a JUCE named pipe that carries framed messages, read by its own thread.

    The frames are JUCE's interprocess frames (a 32-bit little-endian magic number, a 32-bit
    little-endian payload length, then the payload), so a juce::InterprocessConnection at the other
    end talks to it unchanged. Unlike JUCE's own reader, this one refuses a frame whose header claims
    more than a fixed number of bytes without allocating it, drops a frame cut short instead of
    delivering it padded with zeros, and reports the connection lost on a wrong magic number rather
    than ending silently: in all three cases the stream can no longer be trusted to be in step.

    connectionMade, connectionLost and messageReceived are called on the message thread, never after
    disconnect() has returned.
*/
class FramedPipeConnection
{
public:
    /** @param magicNumber      the first word of every frame header, in both directions
        @param maxPayloadBytes  the largest payload accepted from the other end */
    FramedPipeConnection (juce::uint32 magicNumber, int maxPayloadBytes);

    /** Derived classes must call disconnect() in their destructors, as with juce::InterprocessConnection. */
    virtual ~FramedPipeConnection();

    /** Closes any open pipe, then creates the pipe's two FIFOs (or reuses existing ones unless mustNotExist)
        and starts reading. connectionMade follows on the message thread. Callable from any thread.
        @param readWriteTimeoutMs  bound on each frame's read and write; a read that waits longer ends the connection */
    bool createPipe (const juce::String& pipeName, int readWriteTimeoutMs, bool mustNotExist);

    /** Closes the pipe and waits for the reader thread to end; callbacks still queued are discarded. */
    void disconnect();

    /** True while a pipe is open and its reader is running. */
    bool isConnected() const;

    /** Writes one frame; false when there is no pipe or the write fails or times out. Callable from any thread. */
    bool sendMessage (const juce::MemoryBlock& payload);

    /** The pipe has been created. */
    virtual void connectionMade() = 0;

    /** The pipe failed: a read timed out or broke, or a frame header was not acceptable. */
    virtual void connectionLost() = 0;

    /** One frame's payload arrived. */
    virtual void messageReceived (const juce::MemoryBlock& payload) = 0;

private:
    class CallbackGate;
    class ReaderThread;

    const juce::uint32 magic;
    const int maxPayload;

    juce::ReadWriteLock pipeLock;
    std::unique_ptr<juce::NamedPipe> pipe;
    std::unique_ptr<ReaderThread> reader;
    std::shared_ptr<CallbackGate> gate;
    int timeoutMs = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FramedPipeConnection)
};
