#include <gtest/gtest.h>

#include "link/PollWakeup.h"
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <chrono>
#include <thread>

namespace
{
    using Clock = std::chrono::steady_clock;

    double msSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    /** Both ends of a pipe, closed at the end. */
    struct Pipe
    {
        Pipe()   { EXPECT_EQ (pipe (ends), 0); }
        ~Pipe()  { close (ends[0]); close (ends[1]); }
        int ends[2] {};
    };
}

// A wait that should end early must end well before its long time-out; these bounds only tell a wait that
// ended from one that ran its course.
TEST (PollWakeup, AWakeEndsAWaitBeforeOrDuringIt)
{
    PollWakeup wakeup;
    Pipe idle;

    wakeup.wake();
    auto start = Clock::now();
    EXPECT_FALSE (wakeup.wait (idle.ends[0], POLLIN, 10000)) << "a wake is not the descriptor being ready";
    EXPECT_LT (msSince (start), 5000.0) << "a wake made before the wait ends it";

    std::thread waker ([&wakeup]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        wakeup.wake();
    });
    start = Clock::now();
    EXPECT_FALSE (wakeup.wait (-1, 0, 10000));
    EXPECT_LT (msSince (start), 5000.0) << "a wake from another thread ends a wait under way";
    waker.join();
}

TEST (PollWakeup, WakesAreNotCounted)
{
    PollWakeup wakeup;

    for (int i = 0; i < 3; ++i)
        wakeup.wake();

    EXPECT_FALSE (wakeup.wait (-1, 0, 10000));

    const auto start = Clock::now();
    EXPECT_FALSE (wakeup.wait (-1, 0, 50));
    EXPECT_GE (msSince (start), 40.0) << "three wakes before one wait end that wait only";
}

TEST (PollWakeup, AReadyDescriptorEndsTheWaitWithTrue)
{
    PollWakeup wakeup;
    Pipe pipe;

    EXPECT_FALSE (wakeup.wait (pipe.ends[0], POLLIN, 0)) << "nothing to read yet";
    EXPECT_TRUE (wakeup.wait (pipe.ends[1], POLLOUT, 10000)) << "room to write";

    ASSERT_EQ (write (pipe.ends[1], "x", 1), 1);
    EXPECT_TRUE (wakeup.wait (pipe.ends[0], POLLIN, 10000));

    close (pipe.ends[1]);
    pipe.ends[1] = open ("/dev/null", O_WRONLY);
    char byte;
    ASSERT_EQ (read (pipe.ends[0], &byte, 1), 1);
    EXPECT_TRUE (wakeup.wait (pipe.ends[0], POLLIN, 10000)) << "a closed writer counts as ready: the read then tells";
}
