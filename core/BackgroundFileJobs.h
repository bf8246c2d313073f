#pragma once

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

/**
    Runs the pages' reads and writes of whole files on a thread of its own, and hands what each found back
    to the message thread.

    A snapshot may hold 8 MB and lie on a slow network share: reading or writing it on the message thread
    would freeze every page. A job is two parts: the work, run on the own thread, which must touch nothing
    but what it was given (files, texts), and what to do with its result, run on the message thread once the
    work is done, where it must check that the components it names still exist (SafePointer).

    One thread runs the jobs one at a time, in the order they came, so a read queued after a write sees
    what was written. It sleeps while there is nothing to do. The pages and the sweep of leftover temporary
    files (WriterLeftovers) share it through a juce::SharedResourcePointer; it is started when the first holder makes it. Its destructor lets the
    thread finish the jobs already queued (a note being saved is written, not lost at quit), but their
    results are no longer handed back.
*/
class BackgroundFileJobs : private juce::Thread,
                           private juce::AsyncUpdater
{
public:
    /** The most jobs that wait at once; a request beyond them is refused. The pages ask for one at a click. */
    static constexpr int maxWaitingJobs = 32;

    /** How much of the queue a job may wait in. */
    enum class Room
    {
        /** Up to maxWaitingJobs: reads and sweeps, which a page can simply ask for again. */
        ordinary,
        /** Up to twice maxWaitingJobs: a job that carries what the user typed (a saved note). Reads the pages
            asked for may fill the ordinary room, and a note must not be turned away for them. */
        typedText
    };

    BackgroundFileJobs();
    ~BackgroundFileJobs() override;

    /** Queues work for the own thread and returns at once; then is called with its result on the message
        thread, or failed, instead, when the work threw (an allocation that failed): the thread goes on with
        the next job either way. False, and nothing queued, when the room the job may use is full. Message
        thread only. */
    template <typename Result>
    bool post (std::function<Result()> work, std::function<void (Result)> then,
               std::function<void()> failed = {}, Room room = Room::ordinary)
    {
        auto result = std::make_shared<std::optional<Result>>();

        return postJob ([work = std::move (work), result] { result->emplace (work()); },
                        [then = std::move (then), failed = std::move (failed), result]
                        {
                            if (result->has_value())
                            {
                                if (then != nullptr)
                                    then (std::move (**result));
                            }
                            else if (failed != nullptr)
                            {
                                failed();
                            }
                        },
                        room);
    }

    /** Waits until every job queued so far has run and calls their results here, again until no job is
        left (a result may queue another); false when the time ran out first. For tests: the program itself
        never waits for its jobs. Message thread only. */
    bool finishAll (int timeoutMs);

private:
    struct Job
    {
        std::function<void()> work, then;
    };

    bool postJob (std::function<void()> work, std::function<void()> then, Room room);
    bool isIdle();
    void deliverResults();
    void handleAsyncUpdate() override;
    void run() override;

    std::mutex lock;
    std::deque<Job> waiting;
    std::vector<std::function<void()>> results;
    bool busy = false;
    juce::WaitableEvent jobDone;

    JUCE_DECLARE_NON_COPYABLE (BackgroundFileJobs)
};
