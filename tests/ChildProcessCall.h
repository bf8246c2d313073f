#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined (__SANITIZE_THREAD__)
 #define BRISVANE_TEST_THREAD_SANITIZER 1
#elif defined (__SANITIZE_ADDRESS__)
 #define BRISVANE_TEST_ADDRESS_SANITIZER 1
#elif defined (__has_feature)
 #if __has_feature (thread_sanitizer)
  #define BRISVANE_TEST_THREAD_SANITIZER 1
 #elif __has_feature (address_sanitizer)
  #define BRISVANE_TEST_ADDRESS_SANITIZER 1
 #endif
#endif

/**
    Caps a forked child's address space at what the process already maps and one gigabyte more, so a
    read without end (/dev/zero) fails the child at once instead of taking the machine's memory. Not
    under AddressSanitizer, which reserves far more address space than it uses.
*/
inline void capMemoryOfChildProcess()
{
   #if ! defined (BRISVANE_TEST_ADDRESS_SANITIZER)
    unsigned long pages = 0;

    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%lu", &pages) != 1)
            pages = 0;

        std::fclose (statm);
    }

    const auto cap = (rlim_t) pages * (rlim_t) ::sysconf (_SC_PAGESIZE) + ((rlim_t) 1 << 30);
    const rlimit memory { cap, cap };
    ::setrlimit (RLIMIT_AS, &memory);
   #endif
}

/**
    Runs a call that a fault could make hang for good (an open() of a FIFO, a read of a terminal) or eat
    memory without end (a read of /dev/zero) in a forked copy of the test process, on a copy of the calling
    thread, so the test can fail instead of hanging or taking the machine's memory with it. The copy is
    killed after the given seconds, and its memory is capped (capMemoryOfChildProcess()). True when the
    call returned in time and itself returned true.

    Only the calling thread is copied: the call must not wait for any other thread of the process.
*/
inline bool returnsInChildWithin (int seconds, const std::function<bool()>& call)
{
    const auto child = ::fork();

    if (child < 0)
        return false;

    if (child == 0)
    {
        capMemoryOfChildProcess();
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
