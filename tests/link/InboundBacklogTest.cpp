/*
 * Tests the counted backlog's Place tokens from take(). Each place is given back exactly once,
 * whether it is released, moved from, assigned over or destroyed. A place keeps its backlog alive.
 * take() never refuses, so the limit is only what hasRoom() reports. waitForRoom() returns when a
 * place is given back or interruptWait() is called.
 */
#include <gtest/gtest.h>
#include "link/InboundBacklog.h"

#include <thread>

TEST (InboundBacklog, PlacesAreGivenBackOnceWhetherReleasedMovedOrDestroyed)
{
    // A limit of 2, so the second take fills it.
    const auto backlog = std::make_shared<InboundBacklog> (2);
    EXPECT_TRUE (backlog->hasRoom());

    auto first = backlog->take();
    {
        auto second = backlog->take();
        EXPECT_FALSE (backlog->hasRoom());

        // Work handed on takes its place whatever the count; the limit only holds the reader back.
        auto third = backlog->take();
        // Three places are held against a limit of 2: take() hands out a place even when there is
        // no room.
        EXPECT_EQ (backlog->getNumHeld(), 3);
    }

    // Destroying second and third at the end of the scope gives back two places, so the count goes
    // from 3 to 1.
    EXPECT_EQ (backlog->getNumHeld(), 1);

    InboundBacklog::Place moved (std::move (first));
    // Releasing the moved-from place gives nothing back; only moved holds the place now.
    first.release();
    EXPECT_EQ (backlog->getNumHeld(), 1);

    moved.release();
    // A second release is a no-op, so the count goes to 0, not -1.
    moved.release();
    EXPECT_EQ (backlog->getNumHeld(), 0);

    // Assigning over a held place gives that one back.
    auto a = backlog->take();
    // The new take briefly makes 2; assigning it over a gives back a's old place, leaving 1.
    a = backlog->take();
    EXPECT_EQ (backlog->getNumHeld(), 1);
}

TEST (InboundBacklog, APlaceOutlivesTheOwnersThatTookIt)
{
    InboundBacklog::Place kept;
    std::weak_ptr<InboundBacklog> watched;
    {
        const auto backlog = std::make_shared<InboundBacklog> (1);
        watched = backlog;
        kept = backlog->take();
    }

    // The backlog's only shared_ptr is gone, yet kept still keeps it alive until it is released.
    EXPECT_FALSE (watched.expired());
    kept.release();
    EXPECT_TRUE (watched.expired());
}

TEST (InboundBacklog, AWaitingReaderWakesWhenAPlaceIsGivenBackOnAnotherThread)
{
    const auto backlog = std::make_shared<InboundBacklog> (1);

    // Even rounds sleep before giving the place back, so the reader is most likely already
    // waiting. Odd rounds give it back at once, so the place may be returned before the wait
    // begins. Both orders must wake the reader.
    for (int round = 0; round < 200; ++round)
    {
        auto held = std::make_unique<InboundBacklog::Place> (backlog->take());
        std::atomic<bool> gotRoom { false };

        std::thread reader ([&]
        {
            // hasRoom() is checked again after each wake, so a wake without room just waits again.
            while (! backlog->hasRoom())
                backlog->waitForRoom();

            gotRoom = true;
        });

        if (round % 2 == 0)
            std::this_thread::sleep_for (std::chrono::microseconds (200));

        held.reset();
        reader.join();
        EXPECT_TRUE (gotRoom.load());
    }
}

TEST (InboundBacklog, InterruptEndsAWaitWithoutRoom)
{
    const auto backlog = std::make_shared<InboundBacklog> (1);
    auto held = backlog->take();
    std::atomic<bool> stop { false };

    std::thread reader ([&]
    {
        while (! backlog->hasRoom() && ! stop)
            backlog->waitForRoom();
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (5));
    stop = true;
    // stop is set before the interrupt, so the woken reader sees it and leaves even though the
    // place is still held.
    backlog->interruptWait();
    reader.join();
    EXPECT_FALSE (backlog->hasRoom());
}
