#include "FrameSendQueue.h"

FrameSendQueue::FrameSendQueue (size_t maxWaitingFrames)
    : capacity (maxWaitingFrames)
{
}

bool FrameSendQueue::push (juce::MemoryBlock frame, juce::uint64 replaceKey)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (closed)
            return false;

        if (replaceKey != 0)
        {
            if (const auto found = entryForKey.find (replaceKey); found != entryForKey.end())
            {
                entries.erase (found->second);
                entryForKey.erase (found);
            }
        }

        if (entries.size() >= capacity)
            return false;

        entries.push_back ({ std::move (frame), replaceKey });

        if (replaceKey != 0)
            entryForKey[replaceKey] = std::prev (entries.end());
    }

    frameArrived.notify_one();
    return true;
}

std::optional<juce::MemoryBlock> FrameSendQueue::pop (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (mutex);

    if (! frameArrived.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return closed || ! entries.empty(); })
         || closed)
        return std::nullopt;

    auto entry = std::move (entries.front());
    entries.pop_front();

    if (entry.key != 0)
        entryForKey.erase (entry.key);

    return std::move (entry.frame);
}

void FrameSendQueue::close()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        closed = true;
        entries.clear();
        entryForKey.clear();
    }

    frameArrived.notify_all();
}

void FrameSendQueue::reopen()
{
    const std::lock_guard<std::mutex> lock (mutex);
    closed = false;
}

size_t FrameSendQueue::size() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return entries.size();
}
