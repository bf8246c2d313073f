#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <atomic>

/** One console recall value: 0.0 to 1.0 (a 7-bit byte divided by 127) and whether it has arrived.
    Both parts are atomics because the hardware link writes them on its input thread while the recall
    page reads them on the message thread; they read and assign like a plain float and bool. */
struct RecallValue
{
    std::atomic<float> value { 0.0f };
    std::atomic<bool> received { false };
};

/**
    The console's live recall values: 96 channels of 136 objects, written by the core from the
    hardware's recall messages and read by the recall page.
*/
class RecallDataModel
{
public:
    static constexpr int numChannels = 96;
    static constexpr int numObjects = 136;

    RecallDataModel() = default;

    /** The entry of a channel's object; a channel outside 0..95 or an object outside 0..135 gives a
        shared entry that always reads {0.0, false}. */
    RecallValue& getObject (int channel, int object) noexcept;

    /** Stores a received 7-bit value (bit 7 ignored) for object id & 0x7F of a channel 0..95. */
    void storeReceived (int channel, juce::uint8 objectId, juce::uint8 value) noexcept;

private:
    std::array<std::array<RecallValue, numObjects>, numChannels> values;

    JUCE_DECLARE_NON_COPYABLE (RecallDataModel)
};
