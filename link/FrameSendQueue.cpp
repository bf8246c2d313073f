/*
 * A list keeps the waiting frames in order, and a map points each non-zero key at its newest
 * waiting entry. The mutex guards both, along with the closed flag. push appends and wakes the one
 * waiting pop, which blocks on the condition variable. close() empties the queue and refuses
 * pushes until reopen().
 */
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

        // A full queue means the reader is behind, whatever the writer has said so far.
        const auto full = entries.size() >= capacity;

        // With capacity 4 holding keys A,B,A,C, a push of B removes the waiting B and appends:
        // A,A,C,B. A push of D then finds no D waiting, so it drops the first A, which the second
        // supersedes.
        if (replaceKey != 0 && (replacing.load() || full))
        {
            if (const auto found = newestForKey.find (replaceKey); found != newestForKey.end())
            {
                entries.erase (found->second);
                newestForKey.erase (found);
            }
            else if (full)
            {
                dropOneSupersededFrame();
            }
        }

        // A full queue with no superseded frame, or an unkeyed frame, is refused here.
        if (entries.size() >= capacity)
            return false;

        entries.push_back ({ std::move (frame), replaceKey });

        if (replaceKey != 0)
            newestForKey[replaceKey] = std::prev (entries.end());
    }

    frameArrived.notify_one();
    return true;
}

std::optional<juce::MemoryBlock> FrameSendQueue::pop (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (mutex);

    // A time-out leaves the predicate false; a closed queue returns empty even when woken.
    if (! frameArrived.wait_for (lock, std::chrono::milliseconds (timeoutMs), [this] { return closed || ! entries.empty(); })
         || closed)
        return std::nullopt;

    // The key forgets this frame only if no newer frame of the key waits behind it.
    if (const auto found = newestForKey.find (entries.front().key); found != newestForKey.end() && found->second == entries.begin())
        newestForKey.erase (found);

    auto frame = std::move (entries.front().frame);
    entries.pop_front();
    return frame;
}

void FrameSendQueue::dropOneSupersededFrame()
{
    for (auto it = entries.begin(); it != entries.end(); ++it)
    {
        if (it->key == 0)
            continue;

        if (const auto newest = newestForKey.find (it->key); newest != newestForKey.end() && newest->second != it)
        {
            entries.erase (it);
            return;
        }
    }
}

void FrameSendQueue::setReplacing (bool shouldReplace)
{
    replacing = shouldReplace;
}

void FrameSendQueue::close()
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        closed = true;
        // Frames dropped here are gone for good: reopen() only accepts new pushes.
        entries.clear();
        newestForKey.clear();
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
