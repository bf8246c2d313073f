#include "RecallDataModel.h"

RecallValue& RecallDataModel::getObject (int channel, int object) noexcept
{
    // A fresh default each time, so a caller that wrote into it cannot change what the next one reads.
    thread_local RecallValue safeDefault;

    if (channel < 0 || channel >= numChannels || object < 0 || object >= numObjects)
    {
        safeDefault.value.store (0.0f, std::memory_order_relaxed);
        safeDefault.received.store (false, std::memory_order_relaxed);
        return safeDefault;
    }

    return values[(size_t) channel][(size_t) object];
}

void RecallDataModel::storeReceived (int channel, juce::uint8 objectId, juce::uint8 value) noexcept
{
    if (channel < 0 || channel >= numChannels)
        return;

    auto& entry = values[(size_t) channel][(size_t) (objectId & 0x7F)];
    entry.value.store ((float) (value & 0x7F) / 127.0f, std::memory_order_relaxed);
    entry.received.store (true, std::memory_order_release);
}
