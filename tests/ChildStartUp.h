#pragma once

#include "PumpUntil.h"

#include <juce_core/juce_core.h>

#include <functional>

/**
    How a test waits for a process it started (a python server, an X server, the real program) to come up: the
    one patient wait of the tests (patientWaitMs) for them all. On two busy cores, beside other tests' processes
    and under a sanitizer, a child can take many seconds to reach the point where it answers; the deadline only ends a child that hangs, so it
    is long. A child that ends instead (it could not listen, it crashed) is seen at once.
*/
namespace ChildStartUp
{
    /** Checks every 10 ms until the child is up or has ended, for at most patientWaitMs; returns isUp(). */
    inline bool waitUntilUp (const std::function<bool()>& isUp, const std::function<bool()>& isRunning)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) patientWaitMs;

        // Waiting for another process to come up, not for a tick of our own.
        while (! isUp() && isRunning() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (10);

        return isUp();
    }
}
