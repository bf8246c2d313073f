/*
 * Walks the channels in order, one per tick, copying each channel's values and received flags from
 * the data model into fixed tables, then flattens them into a snapshot's value list. start must
 * come first. tick then returns the next channel for the caller to select until it returns -1, and
 * makeValues reads what was captured.
 */
#include "core/RecallChannelScan.h"
#include "core/RecallSnapshotFile.h"

bool RecallChannelScan::start (int size)
{
    // The last eight channels are never a target; beyond the model's channels there is nothing to read.
    const auto end = juce::jmin (size - 8, maxChannels);

    if (end <= 0)
        return false;

    for (auto& channelValues : values)
        channelValues.fill (0.0f);

    captured.fill (false);
    // systemSize is clamped to the snapshot's limit, not to the tables. wasCaptured is false past
    // the tables, so makeValues writes those channels as 0.
    systemSize = juce::jlimit (0, RecallSnapshotFile::maxChannels, size);
    channel = 0;
    endChannel = end;
    progress = 0.0;
    running = true;
    return true;
}

int RecallChannelScan::tick (RecallDataModel& model)
{
    if (! running || ! juce::isPositiveAndBelow (channel, endChannel))
    {
        running = false;
        return -1;
    }

    const auto c = channel;
    bool any = false;

    for (int id = 0; id < objectsPerChannel; ++id)
    {
        auto& entry = model.getObject (c, id);
        values[(size_t) c][(size_t) id] = entry.value.load (std::memory_order_relaxed);
        any = entry.received.load (std::memory_order_acquire) || any;
    }

    captured[(size_t) c] = any;
    channel = c + 1;
    // Measured after the read: with 16 channels, reading channel 3 gives 4/16 = 0.25.
    progress = (double) ((float) (c + 1) / (float) endChannel);

    if (channel < endChannel)
        return channel;

    running = false;
    return -1;
}

bool RecallChannelScan::wasCaptured (int channelIndex) const noexcept
{
    return juce::isPositiveAndBelow (channelIndex, maxChannels) && captured[(size_t) channelIndex];
}

juce::Array<juce::var> RecallChannelScan::makeValues() const
{
    juce::Array<juce::var> list;
    list.ensureStorageAllocated (systemSize * objectsPerChannel);

    for (int c = 0; c < systemSize; ++c)
        for (int id = 0; id < objectsPerChannel; ++id)
            list.add (wasCaptured (c) ? RecallSnapshotFile::storedValue (values[(size_t) c][(size_t) id]) : 0.0);

    return list;
}
