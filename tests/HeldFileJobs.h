#pragma once

#include "core/BackgroundFileJobs.h"
#include "PumpUntil.h"

#include <gtest/gtest.h>

#include <memory>

/**
    Holds the file jobs' thread on a job of its own, from the moment that job has begun until let go (at the
    latest when the test ends), so that every job posted meanwhile waits in the queue.
*/
struct HeldFileJobs
{
    HeldFileJobs()
    {
        jobs->post<bool> ([started = started, gate = gate]
                          {
                              started->signal();
                              gate->wait (-1);
                              return true;
                          },
                          [] (bool) {});
        EXPECT_TRUE (started->wait (patientWaitMs)) << "the jobs' thread took no job";
    }

    ~HeldFileJobs()     { letGo(); }

    void letGo()        { gate->signal(); }

    /** Queues jobs that do nothing until the room refuses one. */
    void fill (BackgroundFileJobs::Room room)
    {
        for (int i = 0; i <= 2 * BackgroundFileJobs::maxWaitingJobs; ++i)
            if (! jobs->post<bool> ([] { return true; }, [] (bool) {}, {}, room))
                return;

        ADD_FAILURE() << "the queue took every job";
    }

    juce::SharedResourcePointer<BackgroundFileJobs> jobs;
    std::shared_ptr<juce::WaitableEvent> started = std::make_shared<juce::WaitableEvent> (true),
                                         gate = std::make_shared<juce::WaitableEvent> (true);
};
