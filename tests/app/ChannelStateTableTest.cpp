/*
 * Checks ChannelStateTable's per-channel fader levels, cut states, zone modes and dirty flags, and
 * the per-channel object store of RecallDataModel. The playback cases show that a hardware report
 * always updates the stored hardware value. It reaches the shown value and the dirty flag only
 * when the zone that governs that control is not in a playback mode for it. Out-of-range channels
 * are ignored instead of failing. A two-thread case checks that taking a flag before reading never
 * loses the latest write.
 */
#include <gtest/gtest.h>
#include "core/ChannelStateTable.h"
#include "core/RecallDataModel.h"
#include <thread>

// Only the low four bits decide: 0x12 acts as 2 (fader and cut), 0xF6 as 6 (fader only) and 0x35
// as 5 (neither). Modes 2 to 4 are both kinds, modes 6 to 8 are fader only, and the other listed
// values are neither.
TEST (ChannelStateTable, PlaybackModesFollowTheLowFourBits)
{
    struct Case { int mode; bool fader; bool cut; };
    const Case cases[] = {
        { 0, false, false }, { 1, false, false }, { 2, true, true }, { 3, true, true }, { 4, true, true },
        { 5, false, false }, { 6, true, false }, { 7, true, false }, { 8, true, false }, { 9, false, false },
        { 15, false, false }, { 0x12, true, true }, { 0xF6, true, false }, { 0x35, false, false } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ChannelStateTable::isFaderPlayback (c.mode), c.fader) << c.mode;
        EXPECT_EQ (ChannelStateTable::isCutPlayback (c.mode), c.cut) << c.mode;
    }
}

TEST (ChannelStateTable, StartsZeroedExceptChannelZeroLargeFader)
{
    ChannelStateTable t;
    // Channel 0's large fader starts at 1000, both its shown and its hardware level; the other
    // values checked start at 0, and no channel starts dirty.
    EXPECT_EQ (t.getLargeFaderLevel (0), 1000u);
    EXPECT_EQ (t.getLargeFaderHwLevel (0), 1000u);
    EXPECT_EQ (t.getSmallFaderLevel (0), 0u);
    EXPECT_EQ (t.getLargeFaderLevel (1), 0u);

    for (int c = 0; c < ChannelStateTable::numHardwareChannels; ++c)
        EXPECT_FALSE (t.isChannelDirty (c));
}

TEST (ChannelStateTable, LevelsAreClampedWhereStored)
{
    struct Case { juce::int64 in; juce::uint32 stored; };
    // Stored levels are clamped to 0..1023: 1024 and above become 1023 and -5 becomes 0. This
    // holds for kind 1 (large) and kind 2 (small), shown and hardware values alike.
    const Case cases[] = { { 0, 0 }, { 100, 100 }, { 1023, 1023 }, { 1024, 1023 }, { 0x3FFF, 1023 },
                           { 0xFFFF, 1023 }, { -5, 0 } };

    for (const auto& c : cases)
    {
        ChannelStateTable t;
        t.applyHardwareFader (3, 1, c.in);
        t.applyHardwareFader (3, 2, c.in);
        EXPECT_EQ (t.getLargeFaderLevel (3), c.stored) << c.in;
        EXPECT_EQ (t.getLargeFaderHwLevel (3), c.stored) << c.in;
        EXPECT_EQ (t.getSmallFaderLevel (3), c.stored) << c.in;
        EXPECT_EQ (t.getSmallFaderHwLevel (3), c.stored) << c.in;
    }
}

TEST (ChannelStateTable, IndexesOutsideTheTablesAreIgnored)
{
    ChannelStateTable t;
    // Channels below 0 or at 96 and above are refused by every hardware apply call, and marking or
    // taking their flags changes nothing.
    for (int c : { -1, 96, 127, 128, 255, 100000 })
    {
        EXPECT_FALSE (t.applyHardwareFader (c, 1, 5)) << c;
        EXPECT_FALSE (t.applyHardwareCut (c, true, false)) << c;
        EXPECT_FALSE (t.applyHardwareObjects (c, 1)) << c;
        EXPECT_FALSE (t.applyHardwareMode (c, 1, 0)) << c;
        t.markChannelDirty (c);
        t.markZoneModeDirty (c, 0);
        EXPECT_FALSE (t.takeChannelDirty (c)) << c;
        EXPECT_FALSE (t.takeZoneModeDirty (c, 0)) << c;
    }

    // The configuration may announce up to 128 channels: those entries exist but are never dirty.
    t.setLargeFaderLevel (127, 50);
    EXPECT_EQ (t.getLargeFaderLevel (127), 50u);
    EXPECT_EQ (t.getLargeFaderLevel (128), 0u);
    // Zone index 5 reads as 0 here.
    EXPECT_EQ (t.getZoneMode (3, 5), 0);
}

TEST (ChannelStateTable, FaderReportsRespectPlayback)
{
    struct Case { int kind; int zone; int mode; bool shown; };
    // Kind 1 follows zone 0's mode and kind 2 follows zone 2's. In fader playback the hardware
    // level is still stored, but the shown level stays 0, the channel is not marked and false is
    // returned. So kind 2 with zone 0 in mode 2 is still shown, because only zone 2 governs it.
    const Case cases[] = {
        { 1, 0, 0, true }, { 1, 0, 1, true }, { 1, 0, 2, false }, { 1, 0, 5, true }, { 1, 0, 6, false },
        { 2, 2, 3, false }, { 2, 2, 5, true }, { 2, 0, 2, true }, { 1, 2, 2, true } };

    for (const auto& c : cases)
    {
        ChannelStateTable t;
        t.setZoneMode (9, c.zone, (juce::uint8) c.mode);
        EXPECT_EQ (t.applyHardwareFader (9, c.kind, 321), c.shown);
        const bool large = c.kind == 1;
        EXPECT_EQ (large ? t.getLargeFaderHwLevel (9) : t.getSmallFaderHwLevel (9), 321u);
        EXPECT_EQ (large ? t.getLargeFaderLevel (9) : t.getSmallFaderLevel (9), c.shown ? 321u : 0u);
        EXPECT_EQ (t.isChannelDirty (9), c.shown);
    }

    ChannelStateTable t;
    // Any other kind is refused and stores nothing.
    EXPECT_FALSE (t.applyHardwareFader (9, 3, 321));
    EXPECT_EQ (t.getLargeFaderHwLevel (9), 0u);
}

TEST (ChannelStateTable, CutReportsAreStoredAlwaysAndMarkedOutsideCutPlayback)
{
    struct Case { bool small; int largeMode; int smallMode; bool marked; };
    // Large cuts check zone 0 and small cuts check zone 2, and a cut is marked only when that
    // zone's mode is not a cut playback mode. For example, a large cut with zone 0 in mode 6 is
    // marked because 6 is fader playback only, while mode 4 leaves it unmarked.
    const Case cases[] = {
        { false, 6, 0, true }, { false, 2, 0, false }, { false, 4, 3, false }, { false, 0, 3, true },
        { true, 0, 3, false }, { true, 3, 0, true }, { true, 0, 7, true } };

    for (const auto& c : cases)
    {
        ChannelStateTable t;
        t.setZoneMode (4, 0, (juce::uint8) c.largeMode);
        t.setZoneMode (4, 2, (juce::uint8) c.smallMode);
        // The cut state, and for small cuts the shown state, is stored whether the report is
        // marked or not.
        EXPECT_EQ (t.applyHardwareCut (4, true, c.small), c.marked);
        EXPECT_EQ (t.isChannelDirty (4), c.marked);
        EXPECT_EQ (t.getLargeCutState (4), ! c.small);
        EXPECT_EQ (t.getSmallCutState (4), c.small);
        EXPECT_EQ (t.getSmallCutShown (4), c.small);
    }
}

TEST (ChannelStateTable, ModeReportsMarkZoneAndChannel)
{
    ChannelStateTable t;
    // The arguments are channel, mode and zone. Mode 3 lands in zone 2, whose flag can be taken
    // only once, and the channel is marked too.
    EXPECT_TRUE (t.applyHardwareMode (12, 3, 2));
    EXPECT_EQ (t.getZoneMode (12, 2), 3);
    EXPECT_TRUE (t.takeZoneModeDirty (12, 2));
    EXPECT_FALSE (t.takeZoneModeDirty (12, 2));
    EXPECT_TRUE (t.takeChannelDirty (12));

    // Zone 7 still marks the channel, but no zone below numZones ends up dirty.
    EXPECT_TRUE (t.applyHardwareMode (12, 3, 7));
    EXPECT_TRUE (t.takeChannelDirty (12));
    for (int z = 0; z < ChannelStateTable::numZones; ++z)
        EXPECT_FALSE (t.isZoneModeDirty (12, z));
}

TEST (ChannelStateTable, NoChangeIsLostAcrossThreads)
{
    // The writer raises a channel's level and marks it; the reader takes the flag before reading. The
    // reader must end having seen the writer's last value for every channel.
    ChannelStateTable t;
    constexpr int rounds = 2000;
    std::atomic<bool> done { false };
    std::array<juce::uint32, 96> seen {};

    std::thread writer ([&]
    {
        // Each round writes every channel, and the last round writes 2000 % 1024 = 976.
        for (int r = 1; r <= rounds; ++r)
            for (int c = 0; c < 96; ++c)
                t.applyHardwareFader (c, 1, r % 1024);
        done = true;
    });

    auto drain = [&]
    {
        for (int c = 0; c < 96; ++c)
            if (t.takeChannelDirty (c))
                seen[(size_t) c] = t.getLargeFaderLevel (c);
    };

    // The reader drains while the writer runs; one more drain after join picks up flags raised
    // after the reader's last check of done.
    while (! done)
        drain();

    writer.join();
    drain();

    for (int c = 0; c < 96; ++c)
        EXPECT_EQ (seen[(size_t) c], (juce::uint32) (rounds % 1024)) << c;
}

TEST (ChannelRecallDataModel, StoresSevenBitValuesAndGuardsItsRange)
{
    RecallDataModel model;
    struct Case { juce::uint8 id; juce::uint8 value; int object; float expected; };
    // Values keep only their low 7 bits and are divided by 127, so 0xFF reads 1.0 and 0x80 reads
    // 0.0. Id 130 lands on object 2. Every store also sets the received flag.
    const Case cases[] = { { 5, 0x7F, 5, 1.0f }, { 6, 0xFF, 6, 1.0f }, { 7, 0x80, 7, 0.0f }, { 130, 0x40, 2, 64.0f / 127.0f } };

    for (const auto& c : cases)
    {
        model.storeReceived (20, c.id, c.value);
        float v = model.getObject (20, c.object).value;
        bool received = model.getObject (20, c.object).received;
        EXPECT_FLOAT_EQ (v, c.expected);
        EXPECT_TRUE (received);
    }

    // Object 0 was never stored, so it is not received.
    EXPECT_FALSE (model.getObject (20, 0).received);
    // Channel 96 lies outside the model, so this store is dropped.
    model.storeReceived (96, 1, 0x7F);
    // Out-of-range channels get an object that reads as never received and does not keep a value
    // written to it; object 136 on channel 0 is likewise out of range.
    for (int c : { -1, 96, 200 })
    {
        auto& d = model.getObject (c, 1);
        EXPECT_FALSE (d.received.load());
        d.value = 0.5f;
        EXPECT_FLOAT_EQ (model.getObject (c, 1).value.load(), 0.0f);
    }
    EXPECT_FALSE (model.getObject (0, 136).received.load());
}
