#pragma once

#include <juce_core/juce_core.h>

/**
    An event descriptor that a thread polls beside the one it waits on, so that another thread can end
    the wait at once.

    A thread that would otherwise wake every few milliseconds only to see whether it must stop can then
    sleep for as long as its real deadline allows: stopping it, or handing it new work, is a wake().
    Wakes are not counted: any number of wake() calls before a wait end that one wait.
*/
class PollWakeup
{
public:
    PollWakeup();
    ~PollWakeup();

    /** Ends the current or next wait(); callable from any thread. */
    void wake() noexcept;

    /** Waits until the descriptor has one of the events, wake() is called, or the time-out passes.
        @param descriptor  the descriptor to watch, or -1 to wait only for a wake or the time-out
        @param events      poll() events of the descriptor (POLLIN, POLLOUT)
        @param timeoutMs   the longest wait; negative waits without limit
        @returns true when the descriptor is ready (or in error, which the next read or write reports) */
    bool wait (int descriptor, short events, int timeoutMs);

    /** Takes back the wakes given so far without waiting: a loop that polls the descriptor itself (the
        message loop) then no longer finds it ready. */
    void clear() noexcept;

    /** The descriptor that is ready to read while a wake is pending, for a loop that polls it itself;
        -1 when none could be made. */
    int getDescriptor() const noexcept      { return eventDescriptor; }

private:
    int eventDescriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (PollWakeup)
};
