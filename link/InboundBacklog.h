#pragma once

#include "PollWakeup.h"
#include <atomic>
#include <memory>

/**
    Counts what a pipe's reader has taken in and the program has not yet finished with, so that a peer
    that sends faster than the program can act only fills the pipe, which then holds it back.

    Each frame read holds a place until it has been handled; work it queued further on (a command waiting
    for the hardware's wire) holds a place of its own until it has left. The reader takes a frame only
    while fewer places than the limit are held, and otherwise waits, on its own thread, until one is
    given back: nothing read is ever dropped, and what waits never grows past the limit.

    Each frame read is also stamped with a number one above the frame read before it, so that a user can
    tell what was read before a given moment from what was read after it.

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

    /** Stamps a frame just read: one above the stamp of the frame read before it, the first being 1. */
    juce::uint64 stampFrameRead() noexcept          { return ++framesRead; }

    /** The stamp of the frame read last; 0 before the first. */
    juce::uint64 getLastStamp() const noexcept      { return framesRead.load(); }

    int getNumHeld() const noexcept       { return held.load(); }
    int getLimit() const noexcept         { return limit; }

private:
    void giveBack() noexcept;

    const int limit;
    std::atomic<int> held { 0 };
    std::atomic<juce::uint64> framesRead { 0 };
    std::atomic<bool> waiting { false };
    PollWakeup roomWakeup;

    JUCE_DECLARE_NON_COPYABLE (InboundBacklog)
};
