/*
 * Drives a MidiController through discovery, watchdog loss, reconnection and shared-port use on
 * simulated MIDI ports, using a hand-moved clock and direct timerCallback calls instead of the
 * controller's own timer. Each test stops the timer right after construction, so every discovery
 * pass and every watchdog check happens exactly where the test calls timerCallback or tickAfter.
 * Listener events are compared as ordered text lines, so an extra or repeated status or info event
 * fails a test. Console messages arrive on another thread, so those checks wait on the listener
 * rather than reading it at once.
 */
#include "MidiControllerTestSupport.h"

using namespace linktest;
using Events = std::vector<std::string>;

namespace
{
    // The text RecordingListener records when a connection names the same port as both input and
    // output; statusDown is the text for a loss, with both names empty.
    std::string statusUp (const std::string& name) { return "status 1 [" + name + "] [" + name + "]"; }
    const std::string statusDown = "status 0 [] []";
}

//==============================================================================
struct SystemTypeCase
{
    // The only port name the console advertises, so discovery must derive expectedType from this
    // name alone.
    const char* portName;
    int expectedType;
};

class SystemTypeFromPortName : public ::testing::TestWithParam<SystemTypeCase> {};

TEST_P (SystemTypeFromPortName, DiscoveryConnectsAndDerivesTheType)
{
    const auto& c = GetParam();
    FakeClock clock;
    // The console reports 64 channels, yet the expected info event carries a count of 0, so
    // discovery alone does not announce a count.
    StandInConsole console (c.portName, 64);
    SimulatedMidiPortSystem ports;
    ports.addConsole (console);
    RecordingListener listener;
    MidiController controller (ports, clock.function());
    // With the timer stopped, the single timerCallback below is the only discovery pass.
    controller.stopTimer();
    controller.addListener (&listener);

    controller.timerCallback();

    EXPECT_TRUE (controller.connected.load());
    EXPECT_EQ (controller.systemType.load(), c.expectedType);
    EXPECT_TRUE (controller.isOutputOpen());
    // The system info is announced before the connection status, and the order is part of the
    // check.
    EXPECT_EQ (listener.events(), (Events { "info " + std::to_string (c.expectedType) + " 0", statusUp (c.portName) }));
    controller.removeListener (&listener);
}

// The cases show that matching ignores case and where the marker sits in the name: the first
// marker with 9K gives 7, the shorter marker gives 8 with or without 9K, and the first marker with
// the extra word, or without 9K, gives 9.
INSTANTIATE_TEST_SUITE_P (PortNames, SystemTypeFromPortName, ::testing::Values (
    SystemTypeCase { "Quorvella 9K", 7 },
    SystemTypeCase { "QUORVELLA AUTOMATION 9k Port 1", 7 },
    SystemTypeCase { "ROVA 9K", 8 },
    SystemTypeCase { "my rova box", 8 },
    SystemTypeCase { "Quorvella Slidebank 9K", 9 },
    SystemTypeCase { "quorvella", 9 },
    SystemTypeCase { "Port of the QuorVella", 9 }));

TEST (MidiControllerDiscovery, IgnoresPortsWithoutAMarker)
{
    StandInConsole console ("Other Synth 9K", 64);
    SimulatedMidiPortSystem ports;
    ports.addConsole (console);
    RecordingListener listener;
    MidiController controller (ports);
    controller.stopTimer();
    controller.addListener (&listener);

    controller.timerCallback();

    EXPECT_FALSE (controller.connected.load());
    EXPECT_FALSE (controller.isOutputOpen());
    // No port matched, so not even a down status is sent: a failed discovery pass is silent.
    EXPECT_TRUE (listener.events().empty());
    controller.removeListener (&listener);
}

TEST (MidiControllerDiscovery, UsesTheFirstListedMatchingPort)
{
    StandInConsole first ("Quorvella A", 64), second ("Quorvella B", 64);
    SimulatedMidiPortSystem ports;
    // Both consoles keep what they receive, so the test can see which one the config update
    // reached.
    first.setKeepsReceived (true);
    ports.addConsole (first);
    second.setKeepsReceived (true);
    ports.addConsole (second);
    // Guards the premise that the list order, not anything in the names, decides which console is
    // picked.
    ASSERT_EQ (ports.getAvailableInputs()[0].name, "Quorvella A");
    RecordingListener listener;
    MidiController controller (ports);
    controller.stopTimer();
    controller.addListener (&listener);

    controller.timerCallback();

    // Read before anything is sent: the console's echo of the write below reaches the listener from the input
    // thread, whenever the machine runs it.
    EXPECT_EQ (listener.events().back(), statusUp ("Quorvella A"));

    controller.sendConfigUpdate (1, 2);
    // The update must reach only the console whose input was chosen; patientWaitMs allows for
    // delivery on another thread.
    EXPECT_TRUE (first.waitForReceived ([] (auto& r) { return ! r.empty(); }, patientWaitMs));
    EXPECT_TRUE (second.getReceived().empty());
    controller.removeListener (&listener);
}

class MidiControllerLink : public ConnectedControllerTest {};

TEST_F (MidiControllerLink, InputWithoutOutputDoesNotConnect)
{
    // The input is still listed but no output is, so discovery must neither connect on an input
    // alone nor announce anything.
    ports.hideOutputs = true;
    controller.timerCallback();

    EXPECT_FALSE (controller.connected.load());
    EXPECT_TRUE (listener.events().empty());
}

TEST_F (MidiControllerLink, OutputThatFailsToOpenClosesTheInputQuietly)
{
    // The output stays listed, but openOutput returns null for it.
    ports.refuseOutputs = true;
    controller.timerCallback();

    EXPECT_FALSE (controller.connected.load());
    EXPECT_FALSE (controller.isOutputOpen());
    EXPECT_TRUE (listener.events().empty());

    // The input was closed again: nothing the console sends reaches the listener.
    console.sendHeartbeat();
    console.sendRawBytes (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // Neither the heartbeat nor the note turns up within 200 ms, which shows the input opened by
    // the failed pass was closed again.
    EXPECT_FALSE (listener.waitForCount (1, 200));

    // Once outputs open again, the very next tick connects, so the failed pass left nothing that
    // blocks a retry.
    ports.refuseOutputs = false;
    controller.timerCallback();
    EXPECT_TRUE (controller.connected.load());
}

//==============================================================================
TEST_F (MidiControllerLink, WatchdogFiresAt5001MsOfSilence)
{
    connect();
    ports.refuseOutputs = true;         // still listed, but discovery cannot bring it straight back

    // Exactly 5000 ms of silence is still within the limit; the link drops only once the silence
    // exceeds it.
    tickAfter (5000);
    EXPECT_TRUE (controller.connected.load());
    EXPECT_TRUE (listener.events().empty());

    tickAfter (1);
    EXPECT_FALSE (controller.connected.load());
    EXPECT_FALSE (controller.isOutputOpen());
    // A loss also clears the derived system type back to 0.
    EXPECT_EQ (controller.systemType.load(), 0);
    EXPECT_EQ (listener.events(), Events { statusDown });
}

TEST_F (MidiControllerLink, AcceptedMessagesHoldTheLinkOpen)
{
    connect();
    ports.refuseOutputs = true;

    for (int i = 0; i < 5; ++i)
    {
        // The gaps add up to 15000 ms, well past the 5000 ms limit, so only the heartbeats keep
        // the link up; deliver waits until each heartbeat is handled, so the tick sees the fresh
        // timestamp.
        clock.advance (3000);
        deliver ([this] { console.sendHeartbeat(); });
        controller.timerCallback();
        EXPECT_TRUE (controller.connected.load());
    }

    // lastMessageTime holds the clock value at the moment the last heartbeat was handled.
    EXPECT_EQ (controller.lastMessageTime.load(), clock.nowMs.load());
}

TEST_F (MidiControllerLink, LinkFoundLongAfterTheLastMessageDoesNotFlap)
{
    // lastMessageTime starts at 0 while the fake clock starts at 100000, so unless connect stamps
    // the current time, the first tick would see 100000 ms of silence and drop the new link.
    ASSERT_EQ (controller.lastMessageTime.load(), 0);
    connect();
    EXPECT_EQ (controller.lastMessageTime.load(), clock.nowMs.load());

    for (int i = 0; i < 5; ++i)
        tickAfter (1000);

    EXPECT_TRUE (controller.connected.load());
    EXPECT_TRUE (listener.events().empty());
}

TEST_F (MidiControllerLink, SilentButListedHardwareIsDroppedAndFoundAgainInOneTick)
{
    connect();
    // The console is silent but still listed, and its output still opens, so the same tick that
    // detects the silence also rediscovers it: loss, fresh info and a new up status all come from
    // one call.
    tickAfter (5001);

    EXPECT_TRUE (controller.connected.load());
    EXPECT_EQ (listener.events(), (Events { statusDown, "info 7 0", statusUp ("Quorvella 9K") }));

    listener.clear();
    // The reconnection restarted the silence count, so another second passes without a loss.
    tickAfter (1000);
    EXPECT_TRUE (listener.events().empty());
}

TEST_F (MidiControllerLink, SuppressedWatchdogIgnoresSilenceButNotVanishing)
{
    connect();
    // Suppression is a plain field set between ticks; after it is set, an hour of silence changes
    // nothing.
    controller.watchdogSuppressed = true;

    tickAfter (3600 * 1000);
    EXPECT_TRUE (controller.connected.load());
    EXPECT_TRUE (listener.events().empty());

    // A console that is no longer listed is still dropped on the next tick, suppression or not.
    console.setPresent (false);
    tickAfter (1000);
    EXPECT_FALSE (controller.connected.load());
    EXPECT_EQ (listener.events(), Events { statusDown });
}

TEST_F (MidiControllerLink, PortsThatVanishAndReturnReconnectWithoutNewSystemInfo)
{
    connect();

    console.setPresent (false);
    tickAfter (1000);
    EXPECT_FALSE (controller.connected.load());
    EXPECT_FALSE (controller.isOutputOpen());
    EXPECT_EQ (listener.events(), Events { statusDown });

    listener.clear();
    // While the ports stay missing, later ticks announce nothing more, so each loss is reported
    // once.
    tickAfter (1000);
    EXPECT_TRUE (listener.events().empty());

    console.setPresent (true);
    tickAfter (1000);
    EXPECT_TRUE (controller.connected.load());
    EXPECT_EQ (controller.systemType.load(), 7);
    // The type is derived again, but unlike the first connect, this reconnection sends no info
    // event.
    EXPECT_EQ (listener.events(), Events { statusUp ("Quorvella 9K") });
}

TEST_F (MidiControllerLink, ReconnectionBacksOffThenGivesUp)
{
    connect();
    console.setPresent (false);
    ports.hideAll = true;
    // The loss happens on the tick 5001 ms from now, so attempt times are measured from that tick;
    // opensBefore skips the input opens made by connect.
    const auto lossTime = clock.nowMs.load() + 5001;
    const auto opensBefore = ports.getInputOpenTimes().size();

    tickAfter (5001);
    ASSERT_FALSE (controller.connected.load());

    for (int second = 1; second <= 300; ++second)
        tickAfter (1000);

    std::vector<juce::int64> attemptSeconds;
    const auto opens = ports.getInputOpenTimes();

    for (auto i = opensBefore; i < opens.size(); ++i)
        attemptSeconds.push_back ((opens[i] - lossTime) / 1000);

    // Attempts at 1, 3, 7, 15 and 31 s leave gaps of 2, 4, 8 and 16 s. From 31 s on, the gap stays
    // at 30 s, and after the tenth attempt at 181 s no more opens happen in the last two minutes.
    EXPECT_EQ (attemptSeconds, (std::vector<juce::int64> { 1, 3, 7, 15, 31, 61, 91, 121, 151, 181 }));
    EXPECT_FALSE (controller.connected.load());
}

TEST_F (MidiControllerLink, HeartbeatOnPortsReopenedByAnAttemptBringsTheLinkUp)
{
    connect();
    ports.hideAll = true;               // listed nowhere, but the stored identifiers still open
    tickAfter (5001);
    tickAfter (1000);                   // the first attempt reopens the ports; it counts as failed
    ASSERT_FALSE (controller.connected.load());
    listener.clear();

    // The heartbeat arrives on the input reopened by that failed attempt, and this alone brings
    // the link back up.
    console.sendHeartbeat();

    ASSERT_TRUE (listener.waitFor ("heartbeat"));
    EXPECT_TRUE (controller.connected.load());
    // The up status comes first, then info with type 0 because the loss cleared it, then the
    // heartbeat's own events.
    EXPECT_EQ (listener.events(), (Events { statusUp ("Quorvella 9K"), "info 0 96", "config 10 0", "heartbeat" }));

    listener.clear();
    // Once the ports are listed again the link already exists, so the tick neither reconnects nor
    // announces anything.
    ports.hideAll = false;
    tickAfter (1000);
    EXPECT_TRUE (controller.connected.load());
    EXPECT_TRUE (listener.events().empty());
}

TEST_F (MidiControllerLink, ChannelCountOnlyGrowsUntilAWatchdogLoss)
{
    connect();

    // This raw frame is a heartbeat carrying a count of 64; a count larger than the stored one is
    // announced together with the type.
    EXPECT_EQ (deliver ([this] { console.sendRawSysEx ({ 0x7D, 0x00, 0x00, 0x00, 64 }); }),
               (Events { "info 7 64", "heartbeat" }));
    // A smaller count of 48 is neither announced nor stored.
    EXPECT_EQ (deliver ([this] { console.sendRawSysEx ({ 0x7D, 0x00, 0x00, 0x00, 48 }); }),
               (Events { "heartbeat" }));
    EXPECT_EQ (controller.channelCount.load(), 64);

    ports.hideAll = true;
    tickAfter (5001);
    // Only the watchdog loss sets the count back to 0.
    EXPECT_EQ (controller.channelCount.load(), 0);
}

//==============================================================================
TEST_F (MidiControllerLink, TwoControllersOnTheSamePortsBothReceiveEverything)
{
    RecordingListener secondListener;
    // A second controller shares the same simulated ports and clock; its timer is stopped too, so
    // only explicit calls drive it.
    MidiController second (ports, clock.function());
    second.stopTimer();
    second.addListener (&secondListener);

    connect();
    second.timerCallback();
    ASSERT_TRUE (second.connected.load());
    // Clears what the second controller got during its own connect, so the index checks below
    // count only the console's two reports.
    secondListener.clear();

    console.sendFaderLevels (2, 1, { 1, 2, 3, 4, 5, 6, 7, 8 });
    console.sendCuts (1, false, { true, false, false, false, false, false, false, true });

    for (auto* l : { &listener, &secondListener })
    {
        // Eight fader events, one bank event and eight cut events make 17: index 8 is the bank
        // event and index 16 is the last cut, channel 15 of bank 1.
        ASSERT_TRUE (l->waitForCount (17));
        EXPECT_EQ (l->events()[0], "fader 16 1 1");
        EXPECT_EQ (l->events()[8], "bank 2 1");
        EXPECT_EQ (l->events()[16], "cut 15 1 0");
    }

    controller.sendConfigUpdate (30, 1);
    second.sendConfigUpdate (31, 2);
    // The writes of both controllers must reach the one console, hence at least two received
    // frames.
    EXPECT_TRUE (console.waitForReceived ([] (auto& r) { return r.size() >= 2; }, patientWaitMs));
    second.removeListener (&secondListener);
}
