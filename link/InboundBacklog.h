#pragma once

#include "PollWakeup.h"
#include <juce_core/juce_core.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <sys/types.h>

/**
    Counts what a pipe's reader has taken in and the program has not yet finished with, so that a peer
    that sends faster than the program can act only fills the pipe, which then holds it back.

    Each frame read holds a place until it has been handled; work it queued further on (a command waiting
    for the hardware's wire) holds a place of its own until it has left. The reader takes a frame only
    while fewer places than the limit are held, and otherwise waits, on its own thread, until one is
    given back: nothing read is ever dropped, and what waits never grows past the limit.

    It also keeps the place of what the peer has written: every byte taken from the pipe goes through
    readFromPipe(), so the bytes taken plus those still waiting in the pipe's own buffer say how far the
    peer had written at a given moment (markWritten()). A frame's place is the position of its last
    byte; a frame whose place is at or below a mark was written whole before that mark was taken, however
    long it then waited in the pipe or in the program. Places and marks count from 1 and only grow, across
    sessions and pipes, so 0 never stands for one.

    Shared by its users through a shared_ptr, so that a place outlives whichever of them goes first.
    Every member function may be called from any thread.
*/
class InboundBacklog  : public std::enable_shared_from_this<InboundBacklog>
{
public:
    /** A held place: given back when released or destroyed, whichever comes first. */
    class Place
    {
    public:
        Place() = default;
        Place (Place&& other) noexcept;
        Place& operator= (Place&& other) noexcept;
        ~Place();

        /** Gives the place back; nothing when it was already given back. */
        void release();

    private:
        friend class InboundBacklog;
        explicit Place (std::shared_ptr<InboundBacklog> owner);

        std::shared_ptr<InboundBacklog> backlog;
    };

    /** @param maxPlaces  the most places that may be held before the reader waits */
    explicit InboundBacklog (int maxPlaces);

    /** Takes a place whether or not there is room: the reader has checked for room before it read the
        frame, and work that a held frame hands on takes its place while the frame still holds one. */
    Place take();

    /** True while fewer places than the limit are held. */
    bool hasRoom() const noexcept;

    /** Waits until a place is given back or interruptWait() is called; returns at once if either
        happened since the last wait. Callers check hasRoom() again afterwards. */
    void waitForRoom();

    /** Ends the current or next waitForRoom(). */
    void interruptWait() noexcept;

    /** The reader's read of the pipe: one non-blocking read(2) of the descriptor, whose bytes count as
        taken before a mark can see them leave the pipe's buffer. Returns what read(2) returned. */
    ssize_t readFromPipe (int descriptor, void* destination, size_t numBytes);

    /** The descriptor whose waiting bytes markWritten() counts, or -1 for none; set before the descriptor
        is read and cleared before it is closed. */
    void watchPipe (int descriptor);

    /** The place in the peer's stream of the byte read last: a frame just read completely has this place. */
    juce::uint64 getStreamPosition() const;

    /** How far the peer has written now: what has been read and what waits in the pipe. Never waits for
        more than one read(2) in progress. */
    juce::uint64 markWritten() const;

    int getNumHeld() const noexcept       { return held.load(); }
    int getLimit() const noexcept         { return limit; }

private:
    void giveBack() noexcept;

    const int limit;
    std::atomic<int> held { 0 };
    mutable std::mutex positionLock;
    juce::uint64 bytesTaken = 0;
    int watchedDescriptor = -1;
    std::atomic<bool> waiting { false };
    PollWakeup roomWakeup;

    JUCE_DECLARE_NON_COPYABLE (InboundBacklog)
};
