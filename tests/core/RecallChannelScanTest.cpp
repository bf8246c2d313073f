/*
 * Tests RecallChannelScan, which steps through the channels of a RecallDataModel one per tick,
 * reading each channel's stored values, and then builds a flat array of 136 values per channel
 * with makeValues. start takes the system size and refuses sizes that leave no channel to read.
 * tick returns the next channel it selects, or -1 once the scan has ended or been stopped.
 */
#include <gtest/gtest.h>

#include "core/RecallChannelScan.h"
#include "core/RecallSnapshotFile.h"

namespace
{
    /** Runs a scan to its end the way the page's timer does, recording the channels it selects. */
    std::vector<int> runToEnd (RecallChannelScan& scan, RecallDataModel& model)
    {
        // Starts with channel 0, which start selects before the first tick.
        std::vector<int> selected { 0 };

        for (int next; (next = scan.tick (model)) >= 0;)
            selected.push_back (next);

        return selected;
    }
}

TEST (RecallChannelScan, ReadsEveryTargetChannelOncePerTick)
{
    RecallDataModel model;
    model.storeReceived (0, 5, 64);
    model.storeReceived (3, 100, 127);
    model.storeReceived (87, 0, 1);
    model.storeReceived (90, 0, 100);  // a last-eight channel is never read

    RecallChannelScan scan;
    ASSERT_TRUE (scan.start (96));
    EXPECT_EQ (scan.getEndChannel(), 88);

    ASSERT_EQ (scan.tick (model), 1);
    // Progress is the channel reached over the end channel, computed in float: one tick gives 1.0f
    // / 88.0f.
    EXPECT_DOUBLE_EQ (scan.getProgress(), (double) (1.0f / 88.0f));
    ASSERT_EQ (scan.tick (model), 2);
    EXPECT_DOUBLE_EQ (scan.getProgress(), (double) (2.0f / 88.0f));

    const auto selected = runToEnd (scan, model);
    // Two ticks were taken by hand, so runToEnd records channel 0 and then 3 to 87: 1 + 85 = 86
    // entries.
    EXPECT_EQ (selected.size(), 86u);
    EXPECT_FALSE (scan.isRunning());
    EXPECT_DOUBLE_EQ (scan.getProgress(), 1.0);

    const auto values = scan.makeValues();
    // 96 channels of 136 values give 13056; channel c, object id sits at index c * 136 + id, and a
    // stored 127 reads back as 1.0.
    ASSERT_EQ (values.size(), 13056);
    EXPECT_EQ ((double) values[5], RecallSnapshotFile::storedValue (64.0f / 127.0f));
    EXPECT_EQ ((double) values[3 * 136 + 100], 1.0);
    EXPECT_EQ ((double) values[87 * 136], RecallSnapshotFile::storedValue (1.0f / 127.0f));
    EXPECT_EQ ((double) values[90 * 136], 0.0);
    EXPECT_TRUE (scan.wasCaptured (3));
    // Channel 4 was read, but the model held nothing for it, so it is not captured.
    EXPECT_FALSE (scan.wasCaptured (4));
}

TEST (RecallChannelScan, SystemSizesWithoutChannelsOrBeyondTheModel)
{
    struct Case { int size; bool starts; int end; int values; };
    // The end is the size less 8, capped at 96, and no scan starts when that leaves nothing: 9
    // gives 1 and 128 gives 96. The values still cover every channel of the size.
    const Case cases[] = {
        { 0,   false, 0,  0 },
        { 8,   false, 0,  0 },
        { 9,   true,  1,  9 * 136 },
        { 32,  true,  24, 32 * 136 },
        { 100, true,  92, 100 * 136 },
        { 104, true,  96, 104 * 136 },
        { 128, true,  96, 128 * 136 },
    };

    for (const auto& c : cases)
    {
        RecallDataModel model;

        for (int channel = 0; channel < RecallDataModel::numChannels; ++channel)
            model.storeReceived (channel, 1, 127);

        RecallChannelScan scan;
        EXPECT_EQ (scan.start (c.size), c.starts) << c.size;

        if (! c.starts)
        {
            EXPECT_FALSE (scan.isRunning());
            EXPECT_EQ (scan.tick (model), -1);
            continue;
        }

        EXPECT_EQ (scan.getEndChannel(), c.end) << c.size;
        const auto selected = runToEnd (scan, model);
        EXPECT_EQ ((int) selected.size(), c.end) << c.size;
        EXPECT_LT (selected.back(), RecallDataModel::numChannels) << c.size;

        const auto values = scan.makeValues();
        ASSERT_EQ (values.size(), c.values) << c.size;

        // Channels the scan read hold their values; the rest, those beyond the model included, hold 0.
        for (int channel = 0; channel < c.size; ++channel)
            EXPECT_EQ ((double) values[channel * 136 + 1], channel < c.end ? 1.0 : 0.0) << c.size << " " << channel;
    }
}

TEST (RecallChannelScan, StopKeepsTheValuesAndAStartClearsThem)
{
    RecallDataModel model;
    model.storeReceived (0, 0, 127);

    RecallChannelScan scan;
    ASSERT_TRUE (scan.start (16));
    scan.tick (model);
    scan.stop();
    EXPECT_EQ (scan.tick (model), -1);
    EXPECT_EQ ((double) scan.makeValues()[0], 1.0);

    ASSERT_TRUE (scan.start (16));
    EXPECT_EQ (scan.getChannel(), 0);
    EXPECT_FALSE (scan.wasCaptured (0));
    EXPECT_EQ ((double) scan.makeValues()[0], 0.0);
}
