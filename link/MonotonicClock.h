#pragma once

#include <juce_core/juce_core.h>

/**
    Deadlines on the monotonic clock, for threads that must keep a steady pace.

    A relative sleep of one millisecond lasts noticeably longer than that once the wake-up latency and
    the kernel's timer slack are added, and the error adds up message after message. Sleeping to an
    absolute deadline on the monotonic clock, with the calling thread's timer slack made small, keeps
    each pause within a few microseconds of its deadline without spinning.
*/
class MonotonicClock
{
public:
    /** Nanoseconds on the monotonic clock. */
    static juce::int64 nowNanos() noexcept;

    /** Sleeps until the monotonic clock reaches the deadline; returns at once for a deadline passed. */
    static void sleepUntilNanos (juce::int64 deadline) noexcept;

    /** Makes the calling thread's timer slack small, so that its timed waits end close to their deadlines. */
    static void useFineTimerSlack() noexcept;
};
