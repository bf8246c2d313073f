#pragma once

#include "core/ConsoleCore.h"

#include <atomic>
#include <functional>

/**
    Runs the core's two 1 ms ticks on true time, without waking for ticks that have nothing to do.

    The n-th tick of each timer falls due n ms after start on the monotonic clock. A timer that wakes runs
    the body of every tick that has fallen due since its last wake, once each and in order, so every tick
    count, seed and order of the bodies holds as if it had woken every millisecond, a late tick is caught
    up rather than lost, and 1000 ticks take one second on average. Each run then says how long the timer
    may sleep: until the next tick that has work (see ConsoleCore::messageTicksUntilWork and
    hiResTicksUntilWork). Work that appears meanwhile is announced through the core's hooks, and its
    owner wakes the timer sooner.

    The message-thread half is used on the message thread, the high-resolution half on its timer's thread.
*/
class CoreTicks
{
public:
    /** How long a timer sleeps when no tick has work (no system size known). */
    static constexpr int idleWakeMs = 1000;

    /** @param nanosClock  nanoseconds on a monotonic clock; by default the system's */
    explicit CoreTicks (ConsoleCore& coreToTick, std::function<juce::int64()> nanosClock = {});

    /** Ticks fall due from now on; none has run. Call before either timer starts. */
    void start();

    /** Runs the message-thread ticks that have fallen due; returns the milliseconds until the next one
        with work (at least 1). Message thread. */
    int runMessageTicks();

    /** The milliseconds until the next message-thread tick with work, without running any. Message thread. */
    int msUntilMessageWork() const;

    /** Runs the high-resolution ticks that have fallen due; returns the milliseconds until the next
        one with work (at least 1). High-resolution timer thread. */
    int runHiResTicks();

    /** Message thread, just before the core's system size changes (after running the message ticks due
        so far): the high-resolution ticks due so far are counted under the old size. */
    void systemSizeChanging (int oldSize, int newSize);

    juce::int64 getMessageTicksRun() const noexcept     { return messageTicksRun; }
    juce::int64 getHiResTicksRun() const noexcept       { return hiResTicksRun; }

private:
    juce::int64 ticksDue() const;
    int msUntilTick (juce::int64 tick) const;

    ConsoleCore& core;
    std::function<juce::int64()> clock;
    juce::int64 origin = 0;
    juce::int64 messageTicksRun = 0, hiResTicksRun = 0;

    // The last change between a known and an unknown system size, as the high-resolution ticks must
    // see it: ticks up to sizeChangeTick ran while the size was known or not as sizeKnownBefore says.
    std::atomic<juce::int64> sizeChangeTick { -1 };
    std::atomic<bool> sizeKnownBefore { false };
};
