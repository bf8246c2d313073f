#include <gtest/gtest.h>
#include "core/ConsoleCore.h"
#include "app/CountingPages.h"
#include "standin/SimulatedMidiPortSystem.h"

namespace
{
    /** The ticks (1-based) in 1..lastTick on which something happens: first, then every period ticks. */
    std::vector<int> expectedTicks (int first, int period, int lastTick)
    {
        std::vector<int> ticks;

        for (int t = first; t <= lastTick; t += period)
            ticks.push_back (t);

        return ticks;
    }
}

/** The message-thread tick's seeds and periods, counted tick by tick. */
TEST (CoreTimerCadence, MessageTickRefreshesChecksScansAndFlushesOnItsOwnTicks)
{
    SimulatedMidiPortSystem ports;
    MidiController link (ports);
    ConsoleCore core;
    CountingPages pages;
    core.setPages (&pages);
    core.setLinks (&link, nullptr);
    core.applySystemInfo (9, 8);

    constexpr int lastTick = 2600;
    std::vector<int> refreshTicks, checkTicks, scanTicks, flushTicks;

    for (int tick = 1; tick <= lastTick; ++tick)
    {
        const juce::uint16 levels[8] {};
        core.channels.markChannelDirty (3);
        core.pending.putFaderLevels (0, 0, 0, levels, core.channels);

        const auto before = pages;
        core.messageTick();

        if (pages.channelsShown != before.channelsShown)       refreshTicks.push_back (tick);
        if (pages.connectionChecks != before.connectionChecks) checkTicks.push_back (tick);
        if (pages.deviceListScans != before.deviceListScans)   scanTicks.push_back (tick);
        if (core.pending.getFaderBank (false, 0).dirty == 0)   flushTicks.push_back (tick);
    }

    struct Case { const char* what; const std::vector<int>& ticks; int first, period; };

    for (const auto& c : { Case { "refresh",     refreshTicks, 1,   11 },
                           Case { "connection",  checkTicks,   167, 167 },
                           Case { "device list", scanTicks,    501, 1001 },
                           Case { "flush",       flushTicks,   2,   2 } })
        EXPECT_EQ (c.ticks, expectedTicks (c.first, c.period, lastTick)) << c.what;

    core.setLinks (nullptr, nullptr);
    core.setPages (nullptr);
}

/** Without a system size the tick does nothing and moves no countdown. */
TEST (CoreTimerCadence, NoSystemSizeNoWork)
{
    ConsoleCore core;
    CountingPages pages;
    core.setPages (&pages);
    core.channels.markChannelDirty (0);

    for (int tick = 0; tick < 1200; ++tick)
    {
        core.messageTick();
        core.hiResTick();
    }

    EXPECT_EQ (pages.channelsShown + pages.connectionChecks + pages.deviceListScans, 0);
    EXPECT_EQ (core.refreshCountdown, 0);
    EXPECT_EQ (core.connectionCountdown, 166);
    EXPECT_EQ (core.deviceListCountdown, 500);
    EXPECT_EQ (core.sendCountdown, 3);
    EXPECT_EQ (core.heartbeatCounter, 0);
    core.setPages (nullptr);
}

/** The high-resolution tick drains the register queue on 16 of every 31 ticks and counts 30 of them. */
TEST (CoreTimerCadence, HighResolutionTickDrainsSixteenOfThirtyOne)
{
    SimulatedMidiPortSystem ports;
    MidiController link (ports);
    ConsoleCore core;
    core.setLinks (&link, nullptr);
    core.applySystemInfo (9, 8);

    std::vector<int> drainTicks;

    for (int tick = 1; tick <= 4 + 31 * 3; ++tick)
    {
        core.queueConfigWrite (1, 0);
        core.hiResTick();

        if (core.configQueue.getNumQueued() == 0)
            drainTicks.push_back (tick);
    }

    // From the seed 3 the countdown runs 3, 2, 1, 0 and then 30 down to 0: even countdowns drain.
    std::vector<int> expected { 2, 4 };

    for (int cycle = 0; cycle < 3; ++cycle)
        for (int step = 0; step <= 30; step += 2)
            expected.push_back (5 + cycle * 31 + step);

    EXPECT_EQ (drainTicks, expected);

    // The tick whose countdown reaches 0 is not counted for the plug-in heartbeat: 3 of the first 4,
    // then 30 of each 31.
    EXPECT_EQ (core.heartbeatCounter, 3 + 30 * 3);

    core.setLinks (nullptr, nullptr);
}
