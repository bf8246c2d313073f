/*
 * Reads the monotonic clock in nanoseconds and sleeps to absolute deadlines on it, with
 * clock_gettime and clock_nanosleep on Linux and steady_clock elsewhere, where the timer-slack
 * call does nothing.
 */
#include "link/MonotonicClock.h"

#if JUCE_LINUX
 #include <cerrno>
 #include <ctime>
 #include <sys/prctl.h>
#else
 #include <chrono>
 #include <thread>
#endif

namespace
{
    constexpr juce::int64 nanosPerSecond = 1000000000;

   #if JUCE_LINUX
    // The default slack is 50 µs; a sleep of one millisecond should not overshoot by a twentieth of it.
    constexpr unsigned long fineTimerSlackNanos = 1000;
   #endif
}

juce::int64 MonotonicClock::nowNanos() noexcept
{
   #if JUCE_LINUX
    timespec t {};
    clock_gettime (CLOCK_MONOTONIC, &t);
    return (juce::int64) t.tv_sec * nanosPerSecond + t.tv_nsec;
   #else
    return (juce::int64) std::chrono::duration_cast<std::chrono::nanoseconds> (
               std::chrono::steady_clock::now().time_since_epoch()).count();
   #endif
}

void MonotonicClock::sleepUntilNanos (juce::int64 deadline) noexcept
{
   #if JUCE_LINUX
    timespec t {};
    t.tv_sec = (time_t) (deadline / nanosPerSecond);
    t.tv_nsec = (long) (deadline % nanosPerSecond);

    // clock_nanosleep returns its error number instead of setting errno; after a signal's EINTR,
    // retrying the same absolute deadline loses no time.
    while (clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR)
    {
    }
   #else
    // The deadline counts from steady_clock's epoch, as nowNanos does.
    std::this_thread::sleep_until (std::chrono::steady_clock::time_point (std::chrono::nanoseconds (deadline)));
   #endif
}

void MonotonicClock::useFineTimerSlack() noexcept
{
   #if JUCE_LINUX
    prctl (PR_SET_TIMERSLACK, fineTimerSlackNanos, 0, 0, 0);
   #endif
}
