#include <gtest/gtest.h>
#include "StandInCoreTest.h"
#include <atomic>

namespace
{
    /** A host-to-device frame as (type, payload after the type). */
    struct Frame
    {
        // Stays -1 when the message is not a system-exclusive frame or is too short, so no
        // type-based filter matches it.
        int type = -1;
        // Every byte after the type byte, each widened to int, so the 7-bit values compare
        // directly with the expected vectors.
        std::vector<int> payload;
    };

    Frame decode (const juce::MidiMessage& m)
    {
        // Empty result: type -1 and no payload.
        Frame f;
        // A frame needs at least the leading byte and the type byte; anything shorter or not
        // system-exclusive is returned as the empty frame.
        if (! m.isSysEx() || m.getSysExDataSize() < 2)
            return f;

        // The system-exclusive data here starts after the opening status byte; byte 0 is skipped
        // and byte 1 is the type.
        const auto* d = m.getSysExData();
        f.type = d[1];
        // Copies the rest of the frame, so the payload size is the data size minus two.
        for (int i = 2; i < m.getSysExDataSize(); ++i)
            f.payload.push_back (d[i]);
        return f;
    }

    /** (register, value) of every register write the console received, in order. */
    std::vector<std::pair<int, juce::uint32>> registerWrites (const std::vector<juce::MidiMessage>& received)
    {
        // Writes from non-register frames are left out, so the list holds only type 4 frames in
        // the order they arrived.
        std::vector<std::pair<int, juce::uint32>> writes;
        for (auto& m : received)
        {
            auto f = decode (m);
            // A register write is type 4 with exactly five payload bytes: the register, then the
            // value in four 7-bit groups, high group first. For example, bytes 0, 0, 1, 72 give 1
            // << 7 | 72 = 200.
            if (f.type == 4 && f.payload.size() == 5)
                writes.emplace_back (f.payload[0], (juce::uint32) ((f.payload[1] << 21) | (f.payload[2] << 14)
                                                                   | (f.payload[3] << 7) | f.payload[4]));
        }
        return writes;
    }

    std::vector<Frame> framesOfType (const std::vector<juce::MidiMessage>& received, int type)
    {
        // Keeps the arrival order, which the tests rely on when they index the first or last
        // frame.
        std::vector<Frame> frames;
        for (auto& m : received)
            if (auto f = decode (m); f.type == type)
                frames.push_back (f);
        return frames;
    }

    using Writes = std::vector<std::pair<int, juce::uint32>>;
}

/** The core between a stand-in console on simulated ports and the plug-in stand-in on a real pipe.

    The core's clock stands still: a read-back request is answered before it can time out and a plug-in
    mode stays pending until the console reports it, however long a loaded machine takes between two steps.
*/
class CoreEndToEnd  : public StandInCoreTest
{
protected:
    // The clock lambda always returns the same time, so nothing in the core that waits on elapsed
    // time can expire during these tests.
    CoreEndToEnd() : StandInCoreTest ("brisvane_core", 96, [] { return (juce::int64) 1000000; }) {}

    void setMixOn (bool on)
    {
        // Any nonzero value would report MIX ON (see the register table below, where 5 reaches the
        // plug-in as 1); this helper only uses 1 and 0.
        console.setRegister (10, on ? 1 : 0);
        console.sendRegisterReport (10);
        // Waits until the report has passed through the link into the core, so later steps see the
        // new mix state.
        ASSERT_TRUE (pumpUntil ([this, on] { return core.mixOn.load() == (on ? 1 : 0); }));
    }

    /** Waits until the console's received frames satisfy the predicate. */
    bool consoleGets (std::function<bool (const std::vector<juce::MidiMessage>&)> predicate)
    {
        // The predicate is captured by reference; pumpUntil runs and returns before this call
        // ends, so the reference never outlives it.
        return pumpUntil ([&] { return predicate (console.getReceived()); }, patientWaitMs);
    }

};

// The first heartbeat after connecting starts a read-back of the console's registers.
TEST_F (CoreEndToEnd, FirstHeartbeatReadsTheRegistersBack)
{
    connectHardware();

    // Register 124 is written once for each register to read back, in this order, between a write
    // to register 70 and a closing write to register 123: eleven writes in all.
    const Writes expected { { 70, 0 }, { 124, 10 }, { 124, 2 }, { 124, 3 }, { 124, 4 }, { 124, 5 },
                            { 124, 6 }, { 124, 7 }, { 124, 13 }, { 124, 23 }, { 123, 0 } };

    // Waits for at least eleven writes, so a sequence that sent too few fails here instead of in
    // the comparison.
    ASSERT_TRUE (consoleGets ([&] (auto& r) { return registerWrites (r).size() >= expected.size(); }));
    EXPECT_EQ (registerWrites (console.getReceived()), expected);

    // A second heartbeat does not start it again.
    console.clearReceived();
    console.sendHeartbeat();
    // Gives a restarted sequence 50 ms to show up before checking that none did.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (registerWrites (console.getReceived()).empty());
}

// Uses its own core with a clock the test moves by hand, in place of the fixture's frozen one, so
// read-back timeouts can expire.
TEST_F (CoreEndToEnd, UnansweredReadBackGoesOnAfterRetries)
{
    // Read on the link's delivery thread as well as here.
    std::atomic<juce::int64> now { 0 };
    // The atomic clock is read from the link's delivery thread as well as from this one.
    ConsoleCore timedCore ([&now] { return now.load(); });
    // Swaps which listener the link delivers to, so console frames reach only the timed core. The
    // fixture's core is attached again at the end, before the local core is destroyed.
    link->removeListener (&core);
    link->addListener (&timedCore);
    timedCore.setLinks (link.get(), nullptr);
    // Gives the timed core the system info that the fixture's core gets elsewhere.
    timedCore.applySystemInfo (7, 96);

    link->timerCallback();
    console.sendHeartbeat();
    ASSERT_TRUE (pumpUntil ([&] { return timedCore.hardwareAlive.load(); }));
    // Eleven writes is one full read-back, as in the test above; it is cleared before the timed
    // run starts.
    ASSERT_TRUE (consoleGets ([&] (auto& r) { return registerWrites (r).size() >= 11; }));

    // From now on the console stays silent: the read-back must neither stall nor loop for ever.
    console.setSilent (true);
    console.clearReceived();
    timedCore.startConfigRequestSequence();

    // Each tick jumps one full timeout. Two hundred ticks cover far more timeouts than the retry
    // limit allows, so an endless retry loop would show up as too many writes of register 10.
    for (int i = 0; i < 200; ++i)
    {
        now += ConfigRequestSequence::defaultTimeoutMs;
        timedCore.messageTick();
    }

    ASSERT_TRUE (consoleGets ([&] (auto& r) { auto w = registerWrites (r); return ! w.empty() && w.back().first == 123; }));
    const auto writes = registerWrites (console.getReceived());
    EXPECT_EQ (writes.front(), (std::pair<int, juce::uint32> (70, 0)));
    // Register 10's read-back request is sent once and then repeated once per retry, after which
    // the sequence moves on and ends with register 123.
    EXPECT_EQ (std::count (writes.begin(), writes.end(), std::pair<int, juce::uint32> (124, 10)),
               1 + ConfigRequestSequence::defaultMaxRetries);
    link->removeListener (&timedCore);
    link->addListener (&core);
}

// Fader moves on the console are forwarded to the plug-in except on strips whose zone-0 mode is
// READ (mode 2).
TEST_F (CoreEndToEnd, FaderMovesReachThePluginOnlyOutsidePlayback)
{
    connectHardware();
    connectPlugin();

    // Bank 1 strips 0..7 in zone 0: strip 2 (channel 10) is in READ, the others in WRITE or T.WR.
    console.sendZoneModes (0, 1, { 1, 5, 2, 1, 1, 1, 1, 1 });
    // Waits for the mode table to hold READ for channel 10 before the levels arrive, so the filter
    // is in place.
    ASSERT_TRUE (pumpUntil ([this] { return core.channels.getZoneMode (10, 0) == 2; }));

    console.sendFaderLevels (1, 1, { 11, 22, 33, 44, 55, 66, 77, 0x3FFF });
    // Reads plug-in output up to channel 15's fader, the last one expected.
    const auto lines = plugin->collectMessagesUntil ("/state/fader i:0 i:15");
    ASSERT_FALSE (lines.isEmpty());

    juce::StringArray faders;
    for (auto& l : lines)
        if (auto m = PluginClientProcess::describedMessage (l); m.startsWith ("/state/fader"))
            faders.add (m);

    // Channel 10 is missing. 0x3FFF reaches the plug-in as 1023, the same ceiling that 60000 meets
    // in the pending-bank tests.
    EXPECT_EQ (faders, (juce::StringArray { "/state/fader i:0 i:8 i:11", "/state/fader i:0 i:9 i:22",
                                            "/state/fader i:0 i:11 i:44", "/state/fader i:0 i:12 i:55",
                                            "/state/fader i:0 i:13 i:66", "/state/fader i:0 i:14 i:77",
                                            "/state/fader i:0 i:15 i:1023" }));
    // A fader on a READ strip updates only the hardware copy; the level kept for the plug-in stays
    // 0.
    EXPECT_EQ (core.channels.getLargeFaderLevel (10), 0u);
    EXPECT_EQ (core.channels.getLargeFaderHwLevel (10), 33u);
}

// With MIX OFF, fader levels from the plug-in are dropped; with MIX ON, they leave for the console
// after two message ticks.
TEST_F (CoreEndToEnd, PluginFaderLevelsReachTheConsoleWithinTwoTicksOnlyWithMixOn)
{
    connectHardware();
    connectPlugin();

    // MIX OFF: dropped.
    ASSERT_TRUE (plugin->command ("send /read/fader 0 3 255 1 2 3 4 5 6 7 8"));
    // The config command goes out as a write to register 127; seeing it at the console shows the
    // earlier fader command has been handled too.
    ASSERT_TRUE (plugin->command ("send /cmd/config 127 7"));
    ASSERT_TRUE (consoleGets ([] (auto& r) { return ! registerWrites (r).empty() && registerWrites (r).back().first == 127; }));
    core.messageTick();
    core.messageTick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_TRUE (framesOfType (console.getReceived(), 1).empty());

    setMixOn (true);
    // The same report is sent eight times; the wait below only needs the last one to be stored.
    for (int s = 0; s < 8; ++s)
        console.sendFaderLevels (3, 1, { 500, 501, 502, 503, 504, 505, 506, 507 });

    // Channel 31 is strip 7 of bank 3; its level of 507 shows the core holds the console's bank-3
    // levels.
    ASSERT_TRUE (pumpUntil ([this] { return core.channels.getLargeFaderHwLevel (31) == 507; }));
    console.clearReceived();

    ASSERT_TRUE (plugin->command ("send /read/fader 0 3 3 10 20 0 0 0 0 0 0"));
    // Mask 130 is 0x82: strips 1 and 7. Merged with mask 3 (strips 0 and 1), that gives 0x83, and
    // strip 1 takes the later 25.
    ASSERT_TRUE (plugin->command ("send /read/fader 0 3 130 0 25 0 0 0 0 0 40"));
    ASSERT_TRUE (pumpUntil ([this] { return core.pending.getFaderBank (false, 3).mask == 0x83; }));
    // Channel 24, strip 0 of bank 3, is marked for redraw as soon as the plug-in's level is
    // pending.
    EXPECT_TRUE (core.channels.isChannelDirty (24));

    core.messageTick();
    core.messageTick();

    ASSERT_TRUE (consoleGets ([] (auto& r) { return ! framesOfType (r, 1).empty(); }));
    const auto frames = framesOfType (console.getReceived(), 1);
    ASSERT_EQ (frames.size(), 1u);
    // Bank 3, kind 1, then each strip's level as a high and a low 7-bit byte. Strips the plug-in
    // did not name take the console's report: 3 * 128 + 118 = 502 for strip 2, up to 506 for strip
    // 6.
    const std::vector<int> expected { 3, 1, 0, 10, 0, 25, 3, 118, 3, 119, 3, 120, 3, 121, 3, 122, 0, 40 };
    EXPECT_EQ (frames[0].payload, expected);
}

// Checks both large faders (zone 0, kind 1) and small faders (zone 2, kind 2) of bank 3.
TEST_F (CoreEndToEnd, OneStripFromThePluginLeavesTheOtherFadersWhereTheConsoleHasThem)
{
    connectHardware();
    connectPlugin();
    setMixOn (true);

    struct Case { int zone, kind; };

    for (const auto& c : { Case { 0, 1 }, Case { 2, 2 } })
    {
        const auto zone = juce::String (c.zone);
        const auto reported = [this, c] (int channel)
        {
            return c.kind == 1 ? core.channels.getLargeFaderHwLevel (channel) : core.channels.getSmallFaderHwLevel (channel);
        };

        // Waits until the plug-in's levels are pending with exactly the given mask, then ticks
        // twice so the bank leaves for the console.
        const auto flushWhenPending = [this, c] (int mask)
        {
            ASSERT_TRUE (pumpUntil ([this, c, mask] { return core.pending.getFaderBank (c.zone == 2, 3).mask == mask; }));
            core.messageTick();
            core.messageTick();
        };

        // A heartbeat keeps the link's watchdog quiet for the bounded wait below, should the report not come.
        console.sendHeartbeat();
        ASSERT_TRUE (plugin->command ("send /read/fader " + zone + " 3 255 500 500 500 500 500 500 500 500"));
        flushWhenPending (0xFF);
        // The core must learn the console's new levels before the single-strip write, because the
        // bank it sends fills unnamed strips from these reports.
        EXPECT_TRUE (pumpUntil ([&] { return reported (31) == 500; }, patientWaitMs)) << "zone " << c.zone << ": the console reports where its faders went";

        ASSERT_TRUE (plugin->command ("send /read/fader " + zone + " 3 1 200 0 0 0 0 0 0 0"));
        flushWhenPending (0x01);
        ASSERT_TRUE (pumpUntil ([this, c] { return console.getFaderLevel (24, c.kind) == 200; })) << "zone " << c.zone;

        // Strips 1 to 7 were not named in the last write, so they keep the 500 the console
        // reported instead of going to 0.
        for (int channel = 25; channel < 32; ++channel)
            EXPECT_EQ (console.getFaderLevel (channel, c.kind), 500) << "zone " << c.zone << ", channel " << channel;
    }
}

// A plug-in that connects gets a heartbeat and the current config, then a full resync spread over
// message ticks.
TEST_F (CoreEndToEnd, ConnectingPluginIsGreetedAndResynchronised)
{
    connectHardware();
    setMixOn (true);
    console.sendFaderLevels (11, 1, { 1, 2, 3, 4, 5, 6, 7, 99 });
    ASSERT_TRUE (pumpUntil ([this] { return core.channels.getLargeFaderLevel (95) == 99; }));

    connectPlugin();
    // The resync is still pending right after connecting; the ticks below finish it.
    EXPECT_TRUE (core.pluginResyncPending);
    EXPECT_FALSE (plugin->waitForMessage ("/hb i:7 i:96 i:1 i:1").isEmpty());
    EXPECT_FALSE (plugin->waitForMessage ("/state/config i:10 i:1").isEmpty());

    // Forty-eight ticks are enough here to send all 96 channels' state.
    for (int tick = 0; tick < 48; ++tick)
        core.messageTick();

    EXPECT_FALSE (core.pluginResyncPending);

    const auto lines = plugin->collectMessagesUntil ("/state/objects i:95");
    int objects = 0, modes = 0;
    bool sawLast = false;
    for (auto& l : lines)
    {
        const auto m = PluginClientProcess::describedMessage (l);
        objects += m.startsWith ("/state/objects") ? 1 : 0;
        modes += m.startsWith ("/state/mode") ? 1 : 0;
        // Channel 95's fader of 99 came from the console before the plug-in connected, so seeing
        // it proves the resync carries the stored levels.
        sawLast = sawLast || m == "/state/fader i:0 i:95 i:99";
    }

    EXPECT_EQ (objects, 96);
    // At least five mode messages per channel.
    EXPECT_GE (modes, 96 * 5);
    EXPECT_TRUE (sawLast);
}

// Each register report either produces a given config message for the plug-in, or none, or only
// updates the core's stored copy of the register.
TEST_F (CoreEndToEnd, RegisterReportsTellThePluginWhatEachRegisterMeans)
{
    connectHardware();
    ASSERT_TRUE (consoleGets ([&] (auto& r) { return registerWrites (r).size() >= 11; }));
    connectPlugin();
    // Drops the greeting and resync messages, so only what the reports cause is collected.
    plugin->takeMessages();

    struct Row
    {
        int reg;
        juce::uint32 value;
        juce::StringArray toPlugin;
        // Value expected in core.registerValues after the report, or -1 when the row does not
        // check it.
        int registerCopy;   ///< the copy the setup page reads, -1 when the register has none
    };

    const std::vector<Row> rows {
        { 2,  7,     { "/state/config i:2 i:7" },  -1 },
        { 3,  0x105, { "/state/config i:3 i:5" },  -1 },
        { 4,  0x100, { "/state/config i:4 i:1" },  -1 },
        { 5,  0,     { "/state/config i:5 i:0" },  -1 },
        { 10, 5,     { "/state/config i:10 i:1" }, -1 },
        { 10, 0,     { "/state/config i:10 i:0" }, -1 },
        { 6,  2,     {},                            -1 },
        { 13, 40,    {},                            -1 },
        { 7,  0x103, {},                            3 },
        { 23, 1,     {},                            1 },
        { 35, 2,     {},                            -1 },
        { 40, 9,     {},                            -1 },
    };

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE ("register " + juce::String (row.reg));

        console.setRegister (row.reg, row.value);
        console.sendRegisterReport (row.reg);

        // A report of register 3 with a value of its own marks where this row's messages end.
        const auto marker = "/state/config i:3 i:" + juce::String (100 + (int) i);
        console.setRegister (3, (juce::uint32) (100 + i));
        console.sendRegisterReport (3);

        juce::StringArray configs;

        // The marker itself is a config message, so it is left out of what the row is compared
        // with.
        for (auto& line : plugin->collectMessagesUntil (marker))
            if (auto m = PluginClientProcess::describedMessage (line); m.startsWith ("/state/config") && m != marker)
                configs.add (m);

        EXPECT_EQ (configs, row.toPlugin);

        if (row.registerCopy >= 0)
            EXPECT_EQ ((int) core.registerValues[(size_t) row.reg].load(), row.registerCopy);
    }

    EXPECT_EQ (core.mixOn.load(), 0);
}

// Register 10 is reported with every heartbeat, and the plug-in gets a message for each report,
// even when the value repeats.
TEST_F (CoreEndToEnd, EveryHeartbeatCarryingMixOnTellsThePluginOnce)
{
    connectHardware();
    ASSERT_TRUE (consoleGets ([&] (auto& r) { return registerWrites (r).size() >= 11; }));
    connectPlugin();
    ASSERT_FALSE (plugin->waitForMessage ("/state/config i:10 i:0").isEmpty());

    // Each heartbeat reports register 10 as well; a report of register 3 marks the end.
    console.setRegister (10, 1);

    // Three heartbeats must give three identical messages.
    for (int i = 0; i < 3; ++i)
        console.sendHeartbeat();

    console.setRegister (3, 4);
    console.sendRegisterReport (3);

    juce::StringArray configs;

    for (auto& line : plugin->collectMessagesUntil ("/state/config i:3 i:4"))
        if (auto m = PluginClientProcess::describedMessage (line); m.startsWith ("/state/config i:10"))
            configs.add (m);

    EXPECT_EQ (configs, juce::StringArray ({ "/state/config i:10 i:1", "/state/config i:10 i:1", "/state/config i:10 i:1" }));
}

// Register writes queued from the core leave at a high-resolution tick, in queue order and with
// values over 127 kept whole.
TEST_F (CoreEndToEnd, QueuedRegisterWritesLeaveInOrderWithWholeValues)
{
    connectHardware();
    ASSERT_TRUE (consoleGets ([&] (auto& r) { return registerWrites (r).size() >= 11; }));
    console.clearReceived();

    const Writes queued { { 126, 255 }, { 71, 200 }, { 38, 0 }, { 38, 1 }, { 38, 16 }, { 127, 0 }, { 74, 3 } };
    for (auto [r, v] : queued)
        ASSERT_TRUE (core.queueConfigWrite (r, (int) v));

    // From the seed the first tick drains (countdown 3 is odd, so tick two does).
    core.hiResTick();
    EXPECT_EQ (core.configQueue.getNumQueued(), (int) queued.size());
    // Starting from the seed, the first tick leaves the queue full and the second drains all seven
    // writes.
    core.hiResTick();
    EXPECT_EQ (core.configQueue.getNumQueued(), 0);

    ASSERT_TRUE (consoleGets ([&] (auto& r) { return registerWrites (r).size() >= queued.size(); }));
    // Values such as 255 and 200 need more than one 7-bit group, so a match shows the value was
    // not cut down.
    EXPECT_EQ (registerWrites (console.getReceived()), queued);
}

// Two mode commands for the same bank in zone 1: the second frame must still carry the first
// channel's new mode.
TEST_F (CoreEndToEnd, SecondModeCommandOfABankKeepsTheFirstChannelsNewMode)
{
    connectHardware();
    setMixOn (true);
    connectPlugin();
    console.clearReceived();

    ASSERT_TRUE (plugin->command ("send /cmd/mode 1 17 3"));
    ASSERT_TRUE (plugin->command ("send /cmd/mode 1 20 4"));
    ASSERT_TRUE (consoleGets ([] (auto& r) { return framesOfType (r, 10).size() >= 2; }));

    const auto frames = framesOfType (console.getReceived(), 10);
    // Channel 17 is strip 1 of bank 2; its mode 3 is the 3 in 0x30.
    EXPECT_EQ (frames[0].payload, (std::vector<int> { 14, 0x30, 0, 0, 0, 0 }));
    // The second frame keeps 0x30 for channel 17 and adds channel 20's mode 4.
    EXPECT_EQ (frames[1].payload, (std::vector<int> { 14, 0x30, 0, 4, 0, 0 }));
}

TEST_F (CoreEndToEnd, PluginCutsAreMarkedForRedraw)
{
    connectHardware();
    setMixOn (true);
    connectPlugin();

    // Zone 1, bank 2, mask 5: strips 0 and 2, which are channels 16 and 18.
    ASSERT_TRUE (plugin->command ("send /read/cut 1 2 5"));
    ASSERT_TRUE (pumpUntil ([this] { return core.channels.getLargeCutState (16); }));
    // takeChannelDirty clears each flag as it reads it, and all eight strips of the bank are
    // marked, not only the cut ones.
    for (int c = 16; c < 24; ++c)
        EXPECT_TRUE (core.channels.takeChannelDirty (c)) << c;

    core.messageTick();
    core.messageTick();
    ASSERT_TRUE (consoleGets ([] (auto& r) { return ! framesOfType (r, 8).empty(); }));
    // A cut frame carries the bank, the cut mask and a third byte of 0.
    EXPECT_EQ (framesOfType (console.getReceived(), 8).back().payload, (std::vector<int> { 2, 5, 0 }));
}

TEST_F (CoreEndToEnd, PageActionsSendWhatTheirCodesMean)
{
    connectHardware();
    ASSERT_TRUE (consoleGets ([&] (auto& r) { return registerWrites (r).size() >= 11; }));

    struct Case
    {
        const char* name;
        std::function<void()> act;
        std::function<bool (const std::vector<juce::MidiMessage>&)> done;
        std::function<void (const std::vector<juce::MidiMessage>&)> check;
    };

    // Each case performs one action, waits for its sign of arrival at the console, then checks
    // exactly what was received.
    const Case cases[] = {
        { "switch FX 6 of channel 13", [&] { core.pressAutomationSwitch (13, 8); },
          [] (auto& r) { return ! framesOfType (r, 2).empty(); },
          [] (auto& r) { auto p = framesOfType (r, 2)[0].payload;
                         EXPECT_EQ (p[0], 1);
                         EXPECT_EQ (std::vector<int> (p.begin() + 21, p.begin() + 25), (std::vector<int> { 0, 0x08, 0, 0 })); } },
        { "switch of bank 12 sends nothing", [&] { core.pressAutomationSwitch (96, 0); core.sendDirect (33, 1); },
          [] (auto& r) { return ! registerWrites (r).empty(); },
          [] (auto& r) { EXPECT_TRUE (framesOfType (r, 2).empty()); EXPECT_EQ (registerWrites (r), (Writes { { 33, 1 } })); } },
        { "console unity", [&] { core.applySystemInfo (7, 20); core.consoleUnity(); },
          [] (auto& r) { return ! registerWrites (r).empty(); },
          [] (auto& r) { auto f = framesOfType (r, 1);
                         ASSERT_EQ (f.size(), 3u);
                         for (int b = 0; b < 3; ++b) { EXPECT_EQ (f[(size_t) b].payload[0], b); EXPECT_EQ (f[(size_t) b].payload[3], 100); }
                         EXPECT_EQ (registerWrites (r), (Writes { { 48, 1 } })); } },
        { "groups list step -2", [&] { core.queueGroupEvent (0, -2, 0); core.hiResTick(); core.hiResTick(); },
          [] (auto& r) { return registerWrites (r).size() >= 4; },
          [] (auto& r) { EXPECT_EQ (registerWrites (r), (Writes { { 38, 0 }, { 38, 1 }, { 38, 16 }, { 38, 16 } })); } },
        { "links list step 1, trash and save", [&] { core.queueGroupEvent (1, 0, 1); core.queueGroupEvent (5, 0, 0);
                                                     core.queueGroupEvent (4, 0, 0); core.queueGroupEvent (6, 0, 0);
                                                     core.queueGroupEvent (3, 0, 0); core.midiSendScan(); },
          [] (auto& r) { return registerWrites (r).size() >= 6; },
          [] (auto& r) { EXPECT_EQ (registerWrites (r), (Writes { { 38, 0 }, { 38, 2 }, { 38, 32 }, { 38, 53 }, { 38, 50 }, { 38, 48 } })); } } };

    // The received list is cleared before each case, so every check sees only that case's frames.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        console.clearReceived();
        c.act();
        ASSERT_TRUE (consoleGets (c.done));
        // Runs the loop a little longer, so frames that arrive just after the wait condition holds
        // are still seen by the check.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        c.check (console.getReceived());
    }
}
