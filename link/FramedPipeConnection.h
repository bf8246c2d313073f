#pragma once

#include "FrameSendQueue.h"
#include "InboundBacklog.h"
#include <juce_events/juce_events.h>
#include <atomic>
#include <memory>
#include <mutex>

/**
    The creating end of a named pipe of two FIFOs carrying framed messages: a reader thread takes the
    other end's frames from "<path>_in", and a writer thread owns "<path>_out" and writes the frames
    handed to it.

    The frames are JUCE's interprocess frames (a 32-bit little-endian magic number, a 32-bit
    little-endian payload length, then the payload), so a juce::InterprocessConnection at the other
    end talks to it unchanged. Unlike JUCE's own reader, this one refuses a frame whose header claims
    more than a fixed number of bytes without allocating it, drops a frame cut short instead of
    delivering it padded with zeros, and reports the connection lost on a wrong magic number rather
    than ending silently.

    What the other end sends is taken in only as fast as the program gets through it: each frame read
    holds a place in the inbound backlog until messageReceived() has returned, and the owner may let work
    that a frame hands on hold places too (getInboundBacklog()). While every place is held the reader
    reads nothing, so the pipe fills and holds the other end back; that time is reported through
    readingHeldBack(), so that the owner does not take it for silence.

    No caller ever waits on the other end: queueMessage() hands the frame to the writer and returns.
    The writer gives each frame up to the pipe's time-out to find a reader with room for it, then
    drops it; the first frame delivered after a drop is reported through deliveryResumed(), so that
    the owner can make good what was lost.

    The "_in" FIFO is held open, for reading and writing, from the first openPipe() to disconnect():
    when a reading session ends (a read that times out, a broken frame) the next openPipe() goes on
    with the same descriptor, so the other end never finds the pipe without a reader and nothing it
    writes in between is lost. After a broken frame, the next session skips bytes up to the next
    magic number.

    connectionMade, connectionLost, messageReceived and deliveryResumed are called on the message
    thread, in the order they arose, at most maxCallbacksPerTurn in each turn of the message loop, so that
    a peer that writes without pause never holds up the loop's other input (the operator's clicks and keys
    are read between two turns); readingHeldBack is called on the reader thread. None is called after
    disconnect() has returned. Make the connection on the message thread, as the message loop's own
    descriptors are.
*/
class PollWakeup;

class FramedPipeConnection
{
public:
    /** @param magicNumber       the first word of every frame header, in both directions
        @param maxPayloadBytes   the largest payload accepted from the other end
        @param maxWaitingFrames  the most frames that may wait for the writer at once
        @param maxInboundPlaces  the most places the inbound backlog holds before the reader waits */
    FramedPipeConnection (juce::uint32 magicNumber, int maxPayloadBytes, size_t maxWaitingFrames, int maxInboundPlaces);

    /** The most callbacks run in one turn of the message loop: a few tens of microseconds of work each. */
    static constexpr int maxCallbacksPerTurn = 16;

    /** Derived classes must call disconnect() in their destructors, as with juce::InterprocessConnection. */
    virtual ~FramedPipeConnection();

    /** Starts a reading session on the existing FIFOs "<path>_in" and "<path>_out", which must be FIFOs
        of this process's user, and starts the writer if it is not running. A session still running
        ends first. connectionMade follows on the message thread. Callable from any thread.
        @param readWriteTimeoutMs  bound on each frame's read and on each frame's write; a read that
                                   waits longer for a frame ends the session */
    bool openPipe (const juce::String& pipePath, int readWriteTimeoutMs);

    /** Ends the session and the writer, closes both FIFOs and drops the frames still waiting;
        callbacks still queued are discarded. The FIFOs themselves are left in place. */
    void disconnect();

    /** True while a reading session runs. */
    bool isConnected() const;

    /** Hands a frame to the writer and returns at once; frames leave in the order they were handed over.
        A frame still waiting with the same non-zero key is dropped in favour of this one. False when the
        frame was refused: too many frames wait (this counts as a drop), or it is larger than the pipe
        can take in one piece. */
    bool queueMessage (const juce::MemoryBlock& payload, juce::uint64 replaceKey = 0);

    /** Forgets the frames dropped so far, for an owner that makes good for them by other means; a
        delivery already under way then reports none of them either. */
    void forgetDroppedFrames();

    /** The number of frames waiting for the writer. */
    size_t getNumWaitingFrames() const;

    /** The places held by frames read and not yet handled, and by the work they handed on. */
    const std::shared_ptr<InboundBacklog>& getInboundBacklog() const noexcept    { return inboundBacklog; }

    /** The place in the other end's stream of the frame whose messageReceived() runs now (see
        InboundBacklog::markWritten()); 0 outside messageReceived(). Message thread. */
    juce::uint64 getPlaceOfFrameInHand() const noexcept                         { return placeInHand; }

    /** True while the reader waits for room in the inbound backlog instead of reading. */
    bool isReadingHeldBack() const noexcept                                     { return heldBack.load(); }

    /** A reading session has started. */
    virtual void connectionMade() = 0;

    /** The session ended: a read timed out or broke, or a frame header was not acceptable. */
    virtual void connectionLost() = 0;

    /** One frame's payload arrived. */
    virtual void messageReceived (const juce::MemoryBlock& payload) = 0;

    /** Frames were dropped since the last delivery and not forgotten, and now one has been delivered again. */
    virtual void deliveryResumed() = 0;

    /** The reader stops reading because the inbound backlog is full (true), or reads again (false);
        called on the reader thread, always in pairs. */
    virtual void readingHeldBack (bool isHeldBack) = 0;

private:
    class MessageThreadInbox;
    class CallbackGate;
    class ReaderThread;
    class WriterThread;

    void endSession();
    void stopWriter();
    void frameReadFromPlugin();
    void setHeldBack (bool isHeldBack);

    const juce::uint32 magic;
    const int maxPayload;

    std::mutex stateLock;
    juce::String path;
    int inputDescriptor = -1;
    int timeoutMs = -1;
    std::unique_ptr<ReaderThread> reader;
    const std::shared_ptr<MessageThreadInbox> inbox;
    std::shared_ptr<CallbackGate> sessionGate;
    const std::unique_ptr<PollWakeup> writerWakeup;
    std::atomic<bool> writerSeeksReader { false };
    std::unique_ptr<WriterThread> writer;
    std::shared_ptr<CallbackGate> writerGate;

    FrameSendQueue queue;
    const std::shared_ptr<InboundBacklog> inboundBacklog;
    std::atomic<bool> heldBack { false };
    juce::uint64 placeInHand = 0;
    /** Frames dropped since the connection was made, and how many of them the owner had made good for. */
    std::atomic<juce::uint64> framesDropped { 0 }, dropsMadeGoodFor { 0 };
    std::atomic<bool> seekMagic { false };
    std::atomic<bool> sessionRunning { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FramedPipeConnection)
};
