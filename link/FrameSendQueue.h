#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

/**
    The frames waiting for a pipe's one writer, in the order they were handed over.

    Any thread may push; the writer pops. What waits is bounded even when nothing is taken out for a
    long time: while the writer says its reader is behind, a frame pushed with a non-zero key removes
    the newest waiting frame with the same key (the new one goes to the back, so the frames that leave
    are always a subsequence of those handed over, in their order). A full queue replaces as well, and
    makes room for a keyed frame by dropping a frame that a newer one of its own key supersedes, so a
    keyed frame is refused only when every waiting frame is the last of its kind. While the reader keeps
    up and the queue has room, every frame is kept.
*/
class FrameSendQueue
{
public:
    /** @param maxWaitingFrames  the most frames that may wait at once */
    explicit FrameSendQueue (size_t maxWaitingFrames);

    /** Appends a frame; while replacing, first removes the newest waiting frame with the same key unless
        the key is 0. Returns false when the frame was refused because the queue is full or closed. */
    bool push (juce::MemoryBlock frame, juce::uint64 replaceKey = 0);

    /** Set by the writer: true while its reader is behind, so that newer frames replace waiting ones. */
    void setReplacing (bool shouldReplace);

    /** Takes the oldest frame, waiting up to the given time for one; empty after the time-out or once closed. */
    std::optional<juce::MemoryBlock> pop (int timeoutMs);

    /** Refuses every later push and wakes a waiting pop; the frames still waiting are dropped. */
    void close();

    /** Accepts pushes again after close(). */
    void reopen();

    /** The number of frames waiting. */
    size_t size() const;

private:
    /** Removes the oldest waiting frame whose key has a newer frame waiting behind it, if there is one. */
    void dropOneSupersededFrame();

    struct Entry
    {
        juce::MemoryBlock frame;
        juce::uint64 key;
    };

    const size_t capacity;
    mutable std::mutex mutex;
    std::condition_variable frameArrived;
    std::list<Entry> entries;
    std::unordered_map<juce::uint64, std::list<Entry>::iterator> newestForKey;
    std::atomic<bool> replacing { false };
    bool closed = false;

    JUCE_DECLARE_NON_COPYABLE (FrameSendQueue)
};
