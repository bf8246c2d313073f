/*
 * Moves register writes through the ring one slot at a time: each side copies the five fields at
 * its own index, steps that index, and only then changes the shared count.
 */
#include "circularBuffer.h"

bool circularBuffer::push (int registerNumber, int newValue, OperatorMark operatorMark) noexcept
{
    if (count.load (std::memory_order_acquire) >= capacity)
        return false;

    kind[writeIndex] = registerWriteKind;
    reg[writeIndex] = registerNumber;
    reserved[writeIndex] = 0;
    value[writeIndex] = newValue;
    marks[writeIndex] = operatorMark;

    // 4095 + 1 wraps to 0, so each index walks the 4096 slots in order.
    writeIndex = (juce::uint16) ((writeIndex + 1) % capacity);
    count.fetch_add (1, std::memory_order_release);
    return true;
}

bool circularBuffer::pop (Entry& entry) noexcept
{
    if (count.load (std::memory_order_acquire) == 0)
        return false;

    entry.kind = kind[readIndex];
    entry.reg = reg[readIndex];
    entry.reserved = reserved[readIndex];
    entry.value = value[readIndex];
    entry.operatorMark = marks[readIndex];

    readIndex = (juce::uint16) ((readIndex + 1) % capacity);
    count.fetch_sub (1, std::memory_order_release);
    return true;
}
