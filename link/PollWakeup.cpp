#include "PollWakeup.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

PollWakeup::PollWakeup()
    : eventDescriptor (eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    // Without an event descriptor the process is out of descriptors; waits then end only on their time-out.
    jassert (eventDescriptor >= 0);
}

PollWakeup::~PollWakeup()
{
    if (eventDescriptor >= 0)
        ::close (eventDescriptor);
}

void PollWakeup::wake() noexcept
{
    if (eventDescriptor < 0)
        return;

    const uint64_t one = 1;

    // Fails only when the counter is already at its maximum, which leaves it signalled anyway.
    [[maybe_unused]] const auto written = ::write (eventDescriptor, &one, sizeof (one));
}

bool PollWakeup::wait (int descriptor, short events, int timeoutMs)
{
    pollfd watched[2] = { { eventDescriptor, POLLIN, 0 }, { descriptor, events, 0 } };
    const int count = descriptor >= 0 ? 2 : 1;

    if (poll (watched, (nfds_t) count, timeoutMs < 0 ? -1 : timeoutMs) <= 0)
        return false;

    if ((watched[0].revents & POLLIN) != 0)
        clear();

    return count == 2 && watched[1].revents != 0;
}

void PollWakeup::clear() noexcept
{
    if (eventDescriptor < 0)
        return;

    // Non-blocking: fails with EAGAIN when no wake is pending, which is what is wanted anyway.
    uint64_t value = 0;
    [[maybe_unused]] const auto read = ::read (eventDescriptor, &value, sizeof (value));
}
