#include "InboundBacklog.h"

#include <sys/ioctl.h>
#include <unistd.h>

InboundBacklog::Place::Place (std::shared_ptr<InboundBacklog> owner)
    : backlog (std::move (owner))
{
}

InboundBacklog::Place::Place (Place&& other) noexcept
    : backlog (std::move (other.backlog))
{
}

InboundBacklog::Place& InboundBacklog::Place::operator= (Place&& other) noexcept
{
    if (this != &other)
    {
        release();
        backlog = std::move (other.backlog);
    }

    return *this;
}

InboundBacklog::Place::~Place()
{
    release();
}

void InboundBacklog::Place::release()
{
    if (auto owner = std::move (backlog))
        owner->giveBack();
}

//==============================================================================
InboundBacklog::InboundBacklog (int maxPlaces)
    : limit (maxPlaces)
{
}

InboundBacklog::Place InboundBacklog::take()
{
    ++held;
    return Place (shared_from_this());
}

bool InboundBacklog::hasRoom() const noexcept
{
    return held.load() < limit;
}

void InboundBacklog::giveBack() noexcept
{
    --held;

    // The waiter raises its flag before it looks for room, so either it sees this place given back or
    // this sees the flag and wakes it; a wake nobody waits for ends the next wait early, which only
    // costs that wait one more look.
    if (waiting.load())
        roomWakeup.wake();
}

void InboundBacklog::waitForRoom()
{
    waiting = true;

    if (! hasRoom())
        roomWakeup.wait (-1, 0, -1);

    waiting = false;
}

void InboundBacklog::interruptWait() noexcept
{
    roomWakeup.wake();
}

//==============================================================================
ssize_t InboundBacklog::readFromPipe (int descriptor, void* destination, size_t numBytes)
{
    // Held across the read, so a mark never sees bytes that have left the pipe and are not yet counted.
    const std::lock_guard<std::mutex> lock (positionLock);
    const auto n = ::read (descriptor, destination, numBytes);

    if (n > 0)
        bytesTaken += (juce::uint64) n;

    return n;
}

void InboundBacklog::watchPipe (int descriptor)
{
    const std::lock_guard<std::mutex> lock (positionLock);
    watchedDescriptor = descriptor;
}

juce::uint64 InboundBacklog::getStreamPosition() const
{
    const std::lock_guard<std::mutex> lock (positionLock);
    return bytesTaken + 1;
}

juce::uint64 InboundBacklog::markWritten() const
{
    const std::lock_guard<std::mutex> lock (positionLock);
    int waitingBytes = 0;

    if (watchedDescriptor < 0 || ioctl (watchedDescriptor, FIONREAD, &waitingBytes) != 0 || waitingBytes < 0)
        waitingBytes = 0;

    return bytesTaken + 1 + (juce::uint64) waitingBytes;
}
