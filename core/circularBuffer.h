#pragma once

#include "link/OperatorMark.h"

#include <juce_core/juce_core.h>
#include <array>
#include <atomic>
#include <vector>

/**
    The configuration-register queue: a ring of 4096 register writes, filled by the pages on the
    message thread and drained by the high-resolution timer thread.

    One producer and one consumer, no lock: each side owns its index, and the shared count is raised
    (release) only after an entry is written and lowered (release) only after it has been read, so
    neither side ever sees a half-written entry. Values are kept whole (the wire frame carries 28 bits).
*/
class circularBuffer
{
public:
    /** The kind of every entry the core appends: a register write. */
    static constexpr int registerWriteKind = 32;

    /** One queued entry. */
    struct Entry
    {
        int kind = 0;
        int reg = 0;
        int reserved = 0;
        int value = 0;
        /** The operator's mark of the write, taken when the operator acted. */
        OperatorMark operatorMark = OperatorMark::now();
    };

    circularBuffer() = default;

    /** Appends a register write (producer side), with the operator's mark taken when the operator acted.
        Returns false, dropping it, when 4096 entries wait. */
    bool push (int reg, int value, OperatorMark operatorMark) noexcept;

    /** Takes the oldest entry (consumer side); false when the queue is empty. */
    bool pop (Entry& entry) noexcept;

    /** Entries waiting now. */
    int getNumQueued() const noexcept       { return (int) count.load (std::memory_order_acquire); }

    static constexpr juce::uint16 capacity = 4096;

private:
    std::array<int, capacity> kind {}, reg {}, reserved {}, value {};
    std::vector<OperatorMark> marks = std::vector<OperatorMark> (capacity, OperatorMark::now());
    juce::uint16 readIndex = 0, writeIndex = 0;
    std::atomic<juce::uint16> count { 0 };

    JUCE_DECLARE_NON_COPYABLE (circularBuffer)
};
