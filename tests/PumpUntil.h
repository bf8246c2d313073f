#pragma once

#include <juce_events/juce_events.h>
#include <functional>

/** The ceiling of every wait in the tests that ends as soon as what it waits for happens: it only ends a test
    that hangs, so it is long. On two cores kept busy by other processes, and under a sanitizer, a thread or a
    child process can wait many seconds for a core before it runs at all. */
inline constexpr int patientWaitMs = 60000;

/** Runs the message loop in slices of the given length until the condition holds or the time runs out;
    returns whether it held. Each suite wraps it with the bound that suits its waits. */
inline bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMs, int sliceMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (sliceMs);
    }

    return true;
}
