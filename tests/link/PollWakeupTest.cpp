#include <gtest/gtest.h>

#include "link/PollWakeup.h"
#include "PumpUntil.h"
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

    /** Makes a pipe readable unless told first that the wait on it has ended, so that a wait a wake fails to
        end still ends, with true, and the test fails instead of hanging. The time it gives is a hang check:
        a wake that works ends the wait long before. */
    class Backstop
    {
    public:
        explicit Backstop (int writeEnd)
            : thread ([this, writeEnd]
              {
                  std::unique_lock<std::mutex> lock (mutex);

                  if (! ended.wait_for (lock, std::chrono::seconds (10), [this] { return waitEnded; }))
                  {
                      [[maybe_unused]] const auto written = write (writeEnd, "x", 1);
                  }
              })
        {
        }

        ~Backstop()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                waitEnded = true;
            }

            ended.notify_one();
            thread.join();
        }

    private:
        std::mutex mutex;
        std::condition_variable ended;
        bool waitEnded = false;
        std::thread thread;
    };
}

// A wait without limit on a descriptor that nothing makes ready but the backstop: false tells that the wake
// ended it, true that only the backstop did.
TEST (PollWakeup, AWakeEndsAWaitBeforeOrDuringIt)
{
    PollWakeup wakeup;

    {
        Pipe idle;
        Backstop backstop (idle.ends[1]);
        wakeup.wake();
        EXPECT_FALSE (wakeup.wait (idle.ends[0], POLLIN, -1)) << "a wake made before the wait ends it";
    }

    {
        Pipe idle;
        Backstop backstop (idle.ends[1]);
        std::thread waker ([&wakeup]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            wakeup.wake();
        });
        EXPECT_FALSE (wakeup.wait (idle.ends[0], POLLIN, -1)) << "a wake from another thread ends a wait under way";
        waker.join();
    }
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
    EXPECT_TRUE (wakeup.wait (pipe.ends[1], POLLOUT, patientWaitMs)) << "room to write";

    ASSERT_EQ (write (pipe.ends[1], "x", 1), 1);
    EXPECT_TRUE (wakeup.wait (pipe.ends[0], POLLIN, patientWaitMs));

    close (pipe.ends[1]);
    pipe.ends[1] = open ("/dev/null", O_WRONLY);
    char byte;
    ASSERT_EQ (read (pipe.ends[0], &byte, 1), 1);
    EXPECT_TRUE (wakeup.wait (pipe.ends[0], POLLIN, patientWaitMs)) << "a closed writer counts as ready: the read then tells";
}
