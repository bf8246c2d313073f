/*
 * Turns a monotonic nanosecond clock into a count of 1 ms ticks since start, and runs the core's
 * message-thread or high-resolution tick body once for every tick that has fallen due. It then
 * turns the core's count of ticks until the next one with work into a sleep time, clamped to
 * 1..idleWakeMs. The high-resolution half decides tick by tick whether a system size is known,
 * using the tick recorded by systemSizeChanging. start must run before either run method, because
 * it sets the origin and zeroes the counters.
 */
#include "core/CoreTicks.h"
#include "link/MonotonicClock.h"

namespace
{
    constexpr juce::int64 nanosPerTick = 1000000;
}

CoreTicks::CoreTicks (ConsoleCore& coreToTick, std::function<juce::int64()> nanosClock)
    : core (coreToTick),
      clock (nanosClock ? std::move (nanosClock) : [] { return MonotonicClock::nowNanos(); })
{
}

void CoreTicks::start()
{
    origin = clock();
    messageTicksRun = 0;
    hiResTicksRun = 0;
    sizeChangeTick = -1;
}

juce::int64 CoreTicks::ticksDue() const
{
    return (clock() - origin) / nanosPerTick;
}

int CoreTicks::msUntilTick (juce::int64 tick) const
{
    const auto nanos = origin + tick * nanosPerTick - clock();
    // Rounds up to whole milliseconds. For example, 1,500,000 ns left gives (1,500,000 + 999,999)
    // / 1,000,000 = 2 ms, while a tick already past gives 0 or less and is clamped to 1.
    return (int) juce::jlimit ((juce::int64) 1, (juce::int64) idleWakeMs, (nanos + nanosPerTick - 1) / nanosPerTick);
}

int CoreTicks::runMessageTicks()
{
    for (const auto due = ticksDue(); messageTicksRun < due; ++messageTicksRun)
        core.messageTick();

    return msUntilMessageWork();
}

int CoreTicks::msUntilMessageWork() const
{
    const auto ticks = core.messageTicksUntilWork();
    return ticks < 0 ? idleWakeMs : msUntilTick (messageTicksRun + ticks);
}

int CoreTicks::runHiResTicks()
{
    const auto changeTick = sizeChangeTick.load();
    const bool knownBefore = sizeKnownBefore.load();

    for (const auto due = ticksDue(); hiResTicksRun < due;)
    {
        const auto tick = ++hiResTicksRun;
        // Ticks at or before changeTick use the state from before the change; later ticks read the
        // core's current size.
        const bool sizeKnown = tick <= changeTick ? knownBefore : core.systemSize.load() != 0;

        if (sizeKnown)
            core.countHiResTick();
    }

    const auto ticks = core.hiResTicksUntilWork();
    return ticks < 0 ? idleWakeMs : msUntilTick (hiResTicksRun + ticks);
}

void CoreTicks::systemSizeChanging (int oldSize, int newSize)
{
    // Only a move between zero and non-zero is recorded. For example, 16 to 24 leaves the size
    // known and changes nothing here.
    if ((oldSize != 0) != (newSize != 0))
    {
        sizeKnownBefore = oldSize != 0;
        sizeChangeTick = ticksDue();
    }
}
