#include "core/BackgroundFileJobs.h"

BackgroundFileJobs::BackgroundFileJobs()
    : juce::Thread ("BackgroundFileJobs")
{
    // Started here rather than at the first job: a job may be asked for in a forked copy of the process
    // (the tests run calls that could hang in one), where a new thread cannot be started safely.
    startThread (juce::Thread::Priority::low);
}

BackgroundFileJobs::~BackgroundFileJobs()
{
    signalThreadShouldExit();
    notify();
    stopThread (-1);
    cancelPendingUpdate();
}

bool BackgroundFileJobs::postJob (std::function<void()> work, std::function<void()> then, Room room)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto limit = room == Room::typedText ? 2 * maxWaitingJobs : maxWaitingJobs;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if ((int) waiting.size() >= limit)
            return false;

        waiting.push_back ({ std::move (work), std::move (then) });
    }

    notify();
    return true;
}

bool BackgroundFileJobs::isIdle()
{
    const std::lock_guard<std::mutex> guard (lock);
    return waiting.empty() && ! busy;
}

void BackgroundFileJobs::deliverResults()
{
    std::vector<std::function<void()>> ready;

    {
        const std::lock_guard<std::mutex> guard (lock);
        ready.swap (results);
    }

    for (auto& then : ready)
        then();
}

void BackgroundFileJobs::handleAsyncUpdate()
{
    deliverResults();
}

bool BackgroundFileJobs::finishAll (int timeoutMs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        while (! isIdle())
        {
            const auto now = juce::Time::getMillisecondCounter();

            if (now >= deadline)
                return false;

            jobDone.wait ((int) (deadline - now));
        }

        cancelPendingUpdate();
        deliverResults();

        if (isIdle())
            return true;
    }
}

void BackgroundFileJobs::run()
{
    for (;;)
    {
        std::optional<Job> job;

        {
            const std::lock_guard<std::mutex> guard (lock);

            if (! waiting.empty())
            {
                job = std::move (waiting.front());
                waiting.pop_front();
                busy = true;
            }
        }

        if (! job)
        {
            if (threadShouldExit())
                return;

            // Asleep until the next job: no wake-ups while there is nothing to do.
            wait (-1);
            continue;
        }

        // A job that throws (memory for an 8 MB file not to be had) has failed, not the thread: its result
        // stays empty, which tells its caller, and the next job runs.
        try
        {
            job->work();
        }
        catch (...)
        {
        }

        job->work = nullptr;

        {
            const std::lock_guard<std::mutex> guard (lock);
            results.push_back (std::move (job->then));
            busy = false;
        }

        triggerAsyncUpdate();
        jobDone.signal();
    }
}
