/*
 * Builds marks: now() stores no count, so writtenBy yields the caller's present one.
 */
#include "link/OperatorMark.h"

OperatorMark OperatorMark::now() noexcept
{
    return { false, 0 };
}

OperatorMark OperatorMark::takenAt (juce::uint64 pluginWritten) noexcept
{
    return { true, pluginWritten };
}
