#pragma once

#include <csignal>
#include <sys/resource.h>

/** Files this process writes stop at the given size, as on a disk with that much room left: write(2)
    returns a short count across the limit and then fails (SIGXFSZ is ignored while the limit holds). */
struct ScopedFileSizeLimit
{
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit { bytes, saved.rlim_max };
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};
