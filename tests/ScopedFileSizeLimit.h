#pragma once

#include <sys/resource.h>

/** Files this process writes stop at the given size, as on a disk with that much room left: write(2)
    returns a short count across the limit and then fails with EFBIG (the test binaries catch SIGXFSZ from the
    start, as the program does). */
struct ScopedFileSizeLimit
{
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        rlimit limit { bytes, saved.rlim_max };
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

    rlimit saved {};
};
