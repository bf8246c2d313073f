#pragma once

#include "core/RecallDataModel.h"

#include <array>

/**
    The software channel scan of the RECALL page without its window: it walks the console's channels one
    per tick, copies each channel's recall values from the data model once the hardware has had a tick to
    report them, and at the end builds the list of values a recall snapshot stores.

    It reads and writes only its own 96-channel tables, whatever the system size: channels beyond them are
    never selected and are stored as 0. With no channel to scan (a system of eight channels or fewer) it
    does not start. Used on the message thread; the data model is read one value and flag at a time.
*/
class RecallChannelScan
{
public:
    static constexpr int maxChannels = RecallDataModel::numChannels;
    static constexpr int objectsPerChannel = RecallDataModel::numObjects;

    RecallChannelScan() = default;

    /** Starts a scan of the channels 0 to systemSize - 9 (those the model holds); clears every value.
        False, leaving everything as it was, when there is no channel to scan. */
    bool start (int systemSize);

    /** Ends the scan; its values stay until the next start. */
    void stop() noexcept                    { running = false; }

    bool isRunning() const noexcept         { return running; }

    /** The channel the next tick reads. */
    int getChannel() const noexcept         { return channel; }

    /** The number of channels the scan reads. */
    int getEndChannel() const noexcept      { return endChannel; }

    /** The fraction of channels read, 0 to 1. */
    double getProgress() const noexcept     { return progress; }

    /** Reads the current channel from the model and moves on. Returns the channel to select next, or -1
        when the scan has read its last channel (or is not running). */
    int tick (RecallDataModel& model);

    /** The snapshot's values: systemSize * 136 numbers in channel order; a channel that reported nothing
        before its tick, or that the scan did not read, holds 0 throughout. */
    juce::Array<juce::var> makeValues() const;

    /** Whether a channel had reported any value when it was read. */
    bool wasCaptured (int channelIndex) const noexcept;

private:
    std::array<std::array<float, objectsPerChannel>, maxChannels> values {};
    std::array<bool, maxChannels> captured {};
    int systemSize = 0;
    int channel = 0;
    int endChannel = 0;
    double progress = 0.0;
    bool running = false;
};
