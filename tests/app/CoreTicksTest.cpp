#include <gtest/gtest.h>
#include "core/CoreTicks.h"
#include "app/CountingPages.h"
#include "standin/SimulatedMidiPortSystem.h"

namespace
{
    constexpr juce::int64 nanosPerMs = 1000000;

    /** A console core with a hardware link, a 96-channel system and a clock the test moves. */
    struct IdleCore
    {
        IdleCore()
        {
            core.setPages (&pages);
            core.setLinks (&link, nullptr);
            core.applySystemInfo (9, 96);
            ticks.start();
        }

        ~IdleCore()
        {
            core.setLinks (nullptr, nullptr);
            core.setPages (nullptr);
        }

        SimulatedMidiPortSystem ports;
        MidiController link { ports };
        ConsoleCore core;
        CountingPages pages;
        juce::int64 nanos = 0;
        CoreTicks ticks { core, [this] { return nanos; } };
    };
}

/** Nothing moving: the message thread is woken only at the connection checks and the device-list scan,
    and every tick of the second is still counted. */
TEST (CoreTicks, AnIdleSecondWakesTheMessageThreadOnlyForItsScheduledChecks)
{
    IdleCore idle;
    std::vector<juce::int64> wakeTicks;

    for (auto ms = idle.ticks.runMessageTicks(); idle.nanos + ms * nanosPerMs <= 1000 * nanosPerMs;
         ms = idle.ticks.runMessageTicks())
    {
        idle.nanos += ms * nanosPerMs;
        wakeTicks.push_back (idle.nanos / nanosPerMs);
    }

    EXPECT_EQ (wakeTicks, (std::vector<juce::int64> { 167, 334, 501, 668, 835 }));
    EXPECT_EQ (idle.ticks.getMessageTicksRun(), 835);
    EXPECT_EQ (idle.pages.connectionChecks, 5);
    EXPECT_EQ (idle.pages.deviceListScans, 1);
    EXPECT_EQ (idle.pages.channelsShown, 0);

    // Nor does the high-resolution timer wake before the heartbeat of its 1000th counted tick, which with
    // the drain countdown's uncounted ticks is tick 1034.
    EXPECT_EQ (835 + idle.ticks.runHiResTicks(), 1034);
}

/** A changed channel is drawn at the next refresh tick of the cadence, not sooner and not later. */
TEST (CoreTicks, WorkArrivingIsScheduledAtItsOwnTick)
{
    IdleCore idle;
    idle.nanos = 170 * nanosPerMs;
    idle.ticks.runMessageTicks();
    idle.core.channels.markChannelDirty (5);

    // Refreshes fall on ticks 1, 12, 23, ...: the next after 170 is 177.
    EXPECT_EQ (idle.ticks.msUntilMessageWork(), 7);

    // A register write is drained at the next tick whose countdown is even.
    idle.core.queueConfigWrite (20, 1);
    EXPECT_LE (idle.core.hiResTicksUntilWork(), 2);
}

/** Ticks run late, in batches, leave every countdown exactly where a tick every millisecond leaves it. */
TEST (CoreTicks, CaughtUpTicksCountAsTicksEveryMillisecond)
{
    IdleCore batched;
    ConsoleCore everyTick;
    everyTick.applySystemInfo (9, 96);
    juce::Random random (7);

    for (juce::int64 ms = 0; ms < 60000;)
    {
        ms += 1 + random.nextInt (1500);
        batched.nanos = ms * nanosPerMs;
        batched.ticks.runMessageTicks();
        batched.ticks.runHiResTicks();
    }

    for (juce::int64 t = 0; t < batched.ticks.getMessageTicksRun(); ++t)
        everyTick.messageTick();

    for (juce::int64 t = 0; t < batched.ticks.getHiResTicksRun(); ++t)
        everyTick.hiResTick();

    EXPECT_EQ (batched.ticks.getMessageTicksRun(), batched.ticks.getHiResTicksRun());
    EXPECT_EQ (batched.core.refreshCountdown, everyTick.refreshCountdown);
    EXPECT_EQ (batched.core.connectionCountdown, everyTick.connectionCountdown);
    EXPECT_EQ (batched.core.deviceListCountdown, everyTick.deviceListCountdown);
    EXPECT_EQ (batched.core.flushPhase, everyTick.flushPhase);
    EXPECT_EQ (batched.core.sendCountdown, everyTick.sendCountdown);
    EXPECT_EQ (batched.core.heartbeatCounter, everyTick.heartbeatCounter);
}

/** The high-resolution ticks that fell due while no system size was known are not counted once one is. */
TEST (CoreTicks, TicksBeforeTheSystemSizeIsKnownDoNotCount)
{
    SimulatedMidiPortSystem ports;
    MidiController link (ports);
    ConsoleCore core;
    core.setLinks (&link, nullptr);
    juce::int64 nanos = 0;
    CoreTicks ticks (core, [&] { return nanos; });
    ticks.start();

    nanos = 700 * nanosPerMs;
    ticks.systemSizeChanging (0, 96);
    core.applySystemInfo (9, 96);
    nanos = 703 * nanosPerMs;
    ticks.runHiResTicks();

    // Three ticks with a size, from the seed 3: the countdown runs 3, 2, 1 and the counter counts them.
    EXPECT_EQ (core.sendCountdown, 0);
    EXPECT_EQ (core.heartbeatCounter, 3);
    core.setLinks (nullptr, nullptr);
}
