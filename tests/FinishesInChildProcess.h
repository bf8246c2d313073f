#pragma once

#include "ChildProcessCall.h"

#include <chrono>
#include <thread>

/**
    Runs the body in a child process and tells whether it came back: a call that blocks for good (a FIFO
    opened for reading) or reads without end (/dev/zero) fails the check instead of hanging or exhausting
    the test run. The child's memory is capped (capMemoryOfChildProcess()), and a child still running
    after the time given is killed. The ceiling is a hang check, not a speed measurement: a call that
    returns at all returns well within it.

    ThreadSanitizer ends every child forked from a process with threads, so there the body runs in the
    test's own process: a hang then shows as a test that does not end.
*/
inline bool finishesInChildProcess (const std::function<void()>& body, int timeoutMs = 30000)
{
   #if defined (BRISVANE_TEST_THREAD_SANITIZER)
    (void) timeoutMs;
    body();
    return true;
   #else
    const auto child = ::fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        capMemoryOfChildProcess();
        body();
        ::_exit (0);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
    int status = 0;

    for (;;)
    {
        const auto done = ::waitpid (child, &status, WNOHANG);

        if (done == child)
            return WIFEXITED (status) && WEXITSTATUS (status) == 0;

        if (done < 0 || std::chrono::steady_clock::now() > deadline)
        {
            ::kill (child, SIGKILL);
            ::waitpid (child, &status, 0);
            return false;
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
   #endif
}
