/*
 * Runs a watchdog thread that turns a passed deadline or a cancel into one cancel() call on the
 * stream under watch. beginTask arms the state and starts the thread on first use, while
 * setDeadline and cancelTask only change state and notify the thread. watch registers a stream,
 * and the Release deleter unregisters it before deleting it. run and setStream both take
 * cancelLock before lock, so a stream cannot be deleted while run cancels it, and lock is released
 * before cancel() is called.
 */
#include "firmware/RequestWatchdog.h"

#include <cmath>

RequestWatchdog::RequestWatchdog()
    : juce::Thread ("GiteaRequestWatchdog")
{
}

RequestWatchdog::~RequestWatchdog()
{
    // A timeout of -1 waits without limit, so destruction blocks until run has left any cancel()
    // it is in.
    stopThread (-1);
}

void RequestWatchdog::beginTask (double newDeadline)
{
    {
        const juce::ScopedLock sl (lock);
        taskUnderWay = true;
        taskEnded = false;
        expired = false;
        deadline = newDeadline;
    }

    // Started with the first task: a checker that never checks costs no thread.
    if (! isThreadRunning())
        startThread (juce::Thread::Priority::normal);

    // Wakes run so it reads the new deadline instead of sleeping on the old one or on no timeout
    // at all.
    notify();
}

void RequestWatchdog::setDeadline (double newDeadline)
{
    {
        const juce::ScopedLock sl (lock);
        deadline = newDeadline;
    }

    notify();
}

void RequestWatchdog::endTask()
{
    const juce::ScopedLock sl (lock);
    // There is no notify here. The thread finishes its current wait, and on its next pass, with
    // taskUnderWay false, it skips the deadline test and waits with no timeout.
    taskUnderWay = false;
}

void RequestWatchdog::cancelTask()
{
    {
        const juce::ScopedLock sl (lock);
        taskEnded = true;
    }

    notify();
}

bool RequestWatchdog::hasExpired() const
{
    const juce::ScopedLock sl (lock);
    return expired;
}

RequestWatchdog::WatchedStream RequestWatchdog::watch (std::unique_ptr<juce::WebInputStream> newStream)
{
    {
        const juce::ScopedLock sl (lock);

        // The stream in newStream is destroyed when it goes out of scope here, and nothing is put
        // under watch.
        if (taskEnded)
            return {};

        stream = newStream.get();
        streamCancelled = false;
    }

    // The deleter carries this pointer, so the watchdog must outlive every WatchedStream it hands
    // out.
    return WatchedStream (newStream.release(), Release { this });
}

void RequestWatchdog::Release::operator() (juce::WebInputStream* released) const
{
    // The stream is unwatched before delete. Because setStream takes cancelLock, a cancel() that
    // run has under way finishes before the stream is freed.
    watchdog->setStream (nullptr);
    delete released;
}

void RequestWatchdog::setStream (juce::WebInputStream* newStream)
{
    const juce::ScopedLock cl (cancelLock);
    const juce::ScopedLock sl (lock);
    stream = newStream;
    streamCancelled = false;
}

void RequestWatchdog::run()
{
    while (! threadShouldExit())
    {
        // -1 means sleep until notified, used whenever no task is being timed.
        int waitMs = -1;

        {
            const juce::ScopedLock cl (cancelLock);
            juce::WebInputStream* toCancel = nullptr;

            {
                const juce::ScopedLock sl (lock);

                if (taskUnderWay && ! taskEnded)
                {
                    const auto now = juce::Time::getMillisecondCounterHiRes();

                    // Expiry also marks the task ended, so later calls to watch refuse streams
                    // just as they do after cancelTask.
                    if (now >= deadline)
                        expired = taskEnded = true;
                    else
                        waitMs = juce::jmax (1, (int) std::ceil (deadline - now));
                }

                if (taskEnded && stream != nullptr && ! streamCancelled)
                {
                    toCancel = stream;
                    // streamCancelled stops the same stream from being cancelled again on later
                    // passes; setStream clears it for the next stream.
                    streamCancelled = true;
                }
            }

            if (toCancel != nullptr)
                toCancel->cancel();
        }

        wait (waitMs);
    }
}
