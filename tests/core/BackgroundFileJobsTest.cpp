/*
 * Tests the shared background file-job queue: a job that throws is reported through its failure
 * callback while later jobs still run, and typed-text jobs have a room of their own that ordinary
 * jobs cannot fill. Jobs are posted while a HeldFileJobs object exists, so, as the test notes, all
 * are queued before the first runs; finishAll then waits up to patientWaitMs for every job to
 * complete.
 */
#include <gtest/gtest.h>

#include "HeldFileJobs.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

TEST (BackgroundFileJobs, AJobThatThrowsIsReportedAsFailedAndTheJobsAfterItStillRun)
{
    // Both tests reach the same queue through the shared pointer, so a job left behind by one test
    // would show in the other.
    juce::SharedResourcePointer<BackgroundFileJobs> jobs;
    std::vector<juce::String> events;

    struct Case
    {
        const char* name;
        std::function<int()> work;
    };

    // An allocation that fails on a large file, and whatever else a library call may throw.
    const Case cases[] = {
        { "returns 1",   [] { return 1; } },
        { "out of memory", []() -> int { throw std::bad_alloc(); } },
        { "returns 2",   [] { return 2; } },
        { "throws an int", []() -> int { throw 42; } },
        { "returns 3",   [] { return 3; } },
    };

    {
        // All are queued before the first runs: a failed job must not end the thread under the others.
        HeldFileJobs held;

        // Each job gets a result callback and a failure callback that log into events; post
        // returns false when the queue refuses the job.
        for (const auto& c : cases)
            ASSERT_TRUE (jobs->post<int> (c.work,
                                          [&events, name = juce::String (c.name)] (int result) { events.push_back (name + ": " + juce::String (result)); },
                                          [&events, name = juce::String (c.name)] { events.push_back (name + ": failed"); }));
    }

    ASSERT_TRUE (jobs->finishAll (patientWaitMs)) << "the jobs' thread stopped";

    // Events arrive in posting order with each failure in its place, so the throwing jobs neither
    // stop nor reorder the ones after them.
    const std::vector<juce::String> expected { "returns 1: 1", "out of memory: failed", "returns 2: 2",
                                               "throws an int: failed", "returns 3: 3" };
    EXPECT_EQ (events, expected);

    // A job posted later runs as well.
    auto ran = false;
    ASSERT_TRUE (jobs->post<bool> ([] { return true; }, [&ran] (bool) { ran = true; }));
    ASSERT_TRUE (jobs->finishAll (patientWaitMs));
    EXPECT_TRUE (ran);
}

TEST (BackgroundFileJobs, TypedTextHasRoomOfItsOwnBeyondTheOrdinaryJobs)
{
    juce::SharedResourcePointer<BackgroundFileJobs> jobs;
    auto ran = 0;
    auto countRun = [&ran] (bool) { ++ran; };

    {
        HeldFileJobs held;
        auto ordinary = 0, typed = 0;

        // The loop tries at most maxWaitingJobs plus one posts and stops at the first refusal, so
        // the count equals how many the room holds.
        while (ordinary <= BackgroundFileJobs::maxWaitingJobs && jobs->post<bool> ([] { return true; }, countRun))
            ++ordinary;

        // The empty braces stand for no failure callback; the job goes to the typed-text room.
        while (typed <= BackgroundFileJobs::maxWaitingJobs
               && jobs->post<bool> ([] { return true; }, countRun, {}, BackgroundFileJobs::Room::typedText))
            ++typed;

        EXPECT_EQ (ordinary, BackgroundFileJobs::maxWaitingJobs);
        EXPECT_EQ (typed, BackgroundFileJobs::maxWaitingJobs);
        // After both rooms are full, an ordinary post is still refused, though the typed-text room
        // was filled separately.
        EXPECT_FALSE (jobs->post<bool> ([] { return true; }, countRun)) << "ordinary jobs never take the typed text's room";
    }

    ASSERT_TRUE (jobs->finishAll (patientWaitMs));
    // Every accepted job runs: two full rooms give twice maxWaitingJobs callbacks.
    EXPECT_EQ (ran, 2 * BackgroundFileJobs::maxWaitingJobs);
}
