/*
 * Runs the register read-back as a small state machine behind one mutex. start loads the fixed
 * list, sends the opening write and the first request. registerReported and checkTimeout both move
 * on through advance, which either asks for the next register through requestCurrent or sends the
 * closing write and goes idle. stop clears the state and sets a flag that start checks, so once
 * stopped no read-back begins again.
 */
#include "ConfigRequestSequence.h"

const std::array<juce::uint8, 9> ConfigRequestSequence::requestedRegisters { 10, 2, 3, 4, 5, 6, 7, 13, 23 };

namespace ReadBackRegisters
{
    constexpr juce::uint8 start = 70, request = 124, end = 123;
}

ConfigRequestSequence::ConfigRequestSequence (Sender sender, int timeout, int retryLimit)
    : send (std::move (sender)), timeoutMs (timeout), maxRetries (retryLimit)
{
}

void ConfigRequestSequence::start (juce::int64 nowMs)
{
    const std::lock_guard<std::mutex> sl (lock);

    if (stopped)
        return;

    if (send)
        send (ReadBackRegisters::start, 0);

    // Reloading the list and index drops a read-back already under way: a second start begins
    // again at register 10 and does not finish the old sequence.
    configRequestList.assign (requestedRegisters.begin(), requestedRegisters.end());
    configRequestIndex = 0;
    configRequestActive = true;
    requestCurrent (nowMs);
}

void ConfigRequestSequence::registerReported (int reg, juce::int64 nowMs)
{
    const std::lock_guard<std::mutex> sl (lock);

    // Reports of any other register are ignored, as are repeated reports of one already passed.
    // The index bound keeps the list access in range after stop has cleared the list.
    if (configRequestActive && configRequestIndex < configRequestList.size()
         && reg == (int) configRequestList[configRequestIndex])
        advance (nowMs);
}

void ConfigRequestSequence::checkTimeout (juce::int64 nowMs)
{
    const std::lock_guard<std::mutex> sl (lock);

    // With the defaults, a request sent at 1000 ms is repeated at 1200, 1400 and 1600. At 1800
    // retries has reached 3, so the register is skipped through advance.
    if (! configRequestActive || nowMs - lastRequestTime < timeoutMs)
        return;

    if (retries < maxRetries)
    {
        ++retries;
        lastRequestTime = nowMs;

        if (send)
            send (ReadBackRegisters::request, configRequestList[configRequestIndex]);
    }
    else
    {
        advance (nowMs);
    }
}

void ConfigRequestSequence::stop()
{
    const std::lock_guard<std::mutex> sl (lock);
    stopped = true;
    configRequestActive = false;
    configRequestList.clear();
    configRequestIndex = 0;
}

juce::int64 ConfigRequestSequence::getTimeoutDeadline() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return configRequestActive ? lastRequestTime + timeoutMs : -1;
}

bool ConfigRequestSequence::isActive() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return configRequestActive;
}

int ConfigRequestSequence::getAwaitedRegister() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return configRequestActive ? (int) configRequestList[configRequestIndex] : -1;
}

void ConfigRequestSequence::requestCurrent (juce::int64 nowMs)
{
    // Each register starts with its own retry count and its own time-out window, measured from
    // this send.
    retries = 0;
    lastRequestTime = nowMs;

    if (send)
        send (ReadBackRegisters::request, configRequestList[configRequestIndex]);
}

void ConfigRequestSequence::advance (juce::int64 nowMs)
{
    ++configRequestIndex;

    if (configRequestIndex >= configRequestList.size())
    {
        configRequestActive = false;
        configRequestList.clear();
        configRequestIndex = 0;

        if (send)
            send (ReadBackRegisters::end, 0);

        return;
    }

    requestCurrent (nowMs);
}
