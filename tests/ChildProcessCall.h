#pragma once

#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

/**
    Runs a call that a fault could make hang for good (an open() of a FIFO) or eat memory without end (a
    read of /dev/zero) in a forked copy of the test process, on a copy of the calling thread, so the test
    can fail instead of hanging or taking the machine's memory with it. The copy is killed after the given
    seconds. True when the call returned in time and itself returned true.

    Only the calling thread is copied: the call must not wait for any other thread of the process.
*/
inline bool returnsInChildWithin (int seconds, const std::function<bool()>& call)
{
    const auto child = ::fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        ::alarm ((unsigned) seconds);
        ::_exit (call() ? 0 : 1);
    }

    int status = 0;

    while (::waitpid (child, &status, 0) < 0)
    {
        if (errno != EINTR)
            return false;
    }

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
