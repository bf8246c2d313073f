#include "MidiControllerTestSupport.h"

#include <future>
#include <map>
#include <numeric>
#include <optional>
#include <thread>

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>

using namespace linktest;

namespace
{
    const juce::uint16 faderLevels[8]  { 1023, 100, 0, 16383, 0, 0, 0, 0 };
    const juce::uint32 wireWords[8]    { 4, 0x0FFFFFFF, 0, 0, 0, 0, 0, 0xFFFFFFFF };
    const bool cutsFirstAndLast[8]     { true, false, false, false, false, false, false, true };
    const bool allCut[8]               { true, true, true, true, true, true, true, true };
    const juce::uint16 switchWords[8]  { 0x7FF, 1, 0, 0, 0, 0, 0, 0x0400 };

    struct CommandCase
    {
        std::string name;
        std::function<void (MidiController&)> send;
        std::string expectedFrame;      // empty: the command is refused
    };

    std::ostream& operator<< (std::ostream& os, const CommandCase& c) { return os << c.name; }

    std::vector<CommandCase> commandCases()
    {
        return {
            { "ConfigRegister70Zero",  [] (MidiController& m) { m.sendConfigUpdate (70, 0); },  "F0 7D 04 46 00 00 00 00 F7" },
            { "ConfigMinusOne",        [] (MidiController& m) { m.sendConfigUpdate (5, -1); },  "F0 7D 04 05 7F 7F 7F 7F F7" },
            { "ConfigRegisterMasked",  [] (MidiController& m) { m.sendConfigUpdate (200, 0x1234567); }, "F0 7D 04 48 09 0D 0A 67 F7" },
            { "FaderLevels",           [] (MidiController& m) { m.sendFaderLevels (0, 1, faderLevels); },
                                       "F0 7D 01 00 01 07 7F 00 64 00 00 7F 7F 00 00 00 00 00 00 00 00 F7" },
            { "FaderLevelsBank12",     [] (MidiController& m) { m.sendFaderLevels (12, 1, faderLevels); }, "" },
            { "FaderLevelsNull",       [] (MidiController& m) { m.sendFaderLevels (0, 1, nullptr); }, "" },
            { "FaderKindAbove127",     [] (MidiController& m) { m.sendFaderLevels (0, 128, faderLevels); }, "" },
            { "ZoneModeGlobalMasked",  [] (MidiController& m) { m.sendZoneAutomationModeGlobal (0xFF, 0x1F); }, "F0 7D 0A 51 1F 0F F7" },
            { "AutomationObjects",     [] (MidiController& m) { m.sendAutomationObjects (20, wireWords); },
                                       "F0 7D 02 14 04 00 00 00 7F 7F 7F 7F "
                                       "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 7F 7F 7F 7F F7" },
            { "AutomationObjectsNull", [] (MidiController& m) { m.sendAutomationObjects (0, nullptr); }, "" },
            { "AutomationObjectsBank128", [] (MidiController& m) { m.sendAutomationObjects (128, wireWords); }, "" },
            { "CutsSmallFaders",       [] (MidiController& m) { m.sendCutStates (3, cutsFirstAndLast, true); }, "F0 7D 08 13 01 01 F7" },
            { "CutsAllLargeFaders",    [] (MidiController& m) { m.sendCutStates (11, allCut, false); }, "F0 7D 08 0B 7F 01 F7" },
            { "CutsBank12",            [] (MidiController& m) { m.sendCutStates (12, allCut, false); }, "" },
            { "CutsNull",              [] (MidiController& m) { m.sendCutStates (0, nullptr, false); }, "" },
            { "Snapshot",              [] (MidiController& m) { m.sendSnapshot (11, faderLevels, switchWords, 0x7F); },
                                       "F0 7D 07 7B 07 7F 00 64 00 00 7F 7F 00 00 00 00 00 00 00 00 "
                                       "0F 7F 00 01 00 00 00 00 00 00 00 00 00 00 08 00 F7" },
            { "SnapshotBank12",        [] (MidiController& m) { m.sendSnapshot (12, faderLevels, switchWords, 0x10); }, "" },
            { "SnapshotNullLevels",    [] (MidiController& m) { m.sendSnapshot (0, nullptr, switchWords, 0x10); }, "" },
            { "SnapshotNullSwitches",  [] (MidiController& m) { m.sendSnapshot (0, faderLevels, nullptr, 0x10); }, "" },
            { "RawEmpty",              [] (MidiController& m) { m.sendRawMessage ({}); }, "F0 7D F7" },
            { "RawPerBankZoneModes",   [] (MidiController& m) { m.sendRawMessage ({ 0x0A, 15, 0x10, 0x32, 0x54, 0x06, 0x08 }); },
                                       "F0 7D 0A 0F 10 32 54 06 08 F7" },
            { "RawWithAByteAbove127",  [] (MidiController& m) { m.sendRawMessage ({ 0x04, 0x01, 0x80, 0x00, 0x00, 0x00 }); }, "" },
        };
    }
}

class MidiControllerCommands : public ConnectedControllerTest,
                               public ::testing::WithParamInterface<CommandCase> {};

TEST_P (MidiControllerCommands, SendsTheExpectedFrameOrNothing)
{
    const auto& c = GetParam();
    connect();

    c.send (controller);
    controller.sendConfigUpdate (99, 1);        // a marker that always goes out after the command

    const std::string marker = "F0 7D 04 63 00 00 00 01 F7";
    ASSERT_TRUE (console.waitForReceived ([] (auto& r) { return ! r.empty() && hexBytes (r.back()) == "F0 7D 04 63 00 00 00 01 F7"; }, patientWaitMs));

    const auto expected = c.expectedFrame.empty() ? std::vector<std::string> { marker }
                                                  : std::vector<std::string> { c.expectedFrame, marker };
    EXPECT_EQ (receivedFrames(), expected);
}

INSTANTIATE_TEST_SUITE_P (Commands, MidiControllerCommands, ::testing::ValuesIn (commandCases()),
                          [] (const auto& info) { return info.param.name; });

//==============================================================================
class MidiControllerSendQueue : public ConnectedControllerTest {};

TEST_F (MidiControllerSendQueue, WithoutAnOutputMessagesAreDropped)
{
    controller.sendConfigUpdate (1, 2);
    EXPECT_FALSE (controller.isOutputOpen());

    connect();
    controller.sendConfigUpdate (3, 4);

    ASSERT_TRUE (console.waitForReceived ([] (auto& r) { return ! r.empty(); }, patientWaitMs));
    juce::Thread::sleep (20);
    EXPECT_EQ (receivedFrames(), std::vector<std::string> { "F0 7D 04 03 00 00 00 04 F7" });
}

TEST_F (MidiControllerSendQueue, PacesMessagesAtOnePerMillisecondInOrder)
{
    connect();
    constexpr int count = 1000;
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (int i = 0; i < count; ++i)
        controller.sendConfigUpdate (20, i);

    ASSERT_TRUE (console.waitForReceived ([] (auto& r) { return r.size() >= (size_t) count; }, patientWaitMs));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_GE (elapsed, count - 1);

    const auto received = console.getReceived();
    ASSERT_EQ (received.size(), (size_t) count);

    for (int i = 0; i < count; ++i)
    {
        const auto* d = received[(size_t) i].getRawData();
        EXPECT_EQ ((d[6] << 7) | d[7], i) << "message " << i << " out of order";
    }

    const auto sendTimes = ports.getSendTimes();
    ASSERT_EQ (sendTimes.size(), (size_t) count);

    for (size_t i = 1; i < sendTimes.size(); ++i)
        EXPECT_GE (sendTimes[i] - sendTimes[i - 1], 0.9) << "sends " << i - 1 << " and " << i << " too close";
}

TEST_F (MidiControllerSendQueue, TheLastFlushKeepsThePauseBesideTheSenderThreadUpToTheLeaveNotice)
{
    connect();
    constexpr int count = 300;

    // The quit's flush sends on this thread while the sender thread drains the same queue; then the leave
    // notice follows, sent by the sender thread just after the flush's last frame.
    for (int i = 0; i < count; ++i)
        controller.sendConfigUpdate (20, i);

    controller.sendWaitingFramesNow();
    controller.sendConfigUpdate (70, 0);

    ASSERT_TRUE (console.waitForReceived ([] (auto& r) { return r.size() >= (size_t) count + 1; }, patientWaitMs));
    const auto received = receivedFrames();
    EXPECT_EQ (received.back(), "F0 7D 04 46 00 00 00 00 F7");

    // From the end of one send to the start of the next, whichever thread sent them.
    const auto spans = ports.getSendSpans();
    ASSERT_EQ (spans.size(), (size_t) count + 1);
    int tooClose = 0;

    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].start - spans[i - 1].end < 1000000)
            ++tooClose;

    EXPECT_EQ (tooClose, 0) << "of " << spans.size() - 1 << " pauses";
}

TEST_F (MidiControllerSendQueue, ResetStateDiscardsWaitingMessages)
{
    connect();
    ports.sendDurationMicroseconds = 20000;

    for (int i = 0; i < 50; ++i)
        controller.sendConfigUpdate (20, i);

    controller.resetState();
    const auto receivedAtReset = console.getReceived().size();
    ports.sendDurationMicroseconds = 0;
    controller.sendConfigUpdate (99, 1);

    // Whatever the sender had sent by then, only the frame in its hands may follow, then the new one: a count of
    // frames and not of milliseconds, so a loaded machine that reaches the reset late still tells the two apart.
    ASSERT_TRUE (console.waitForReceived ([] (auto& r) { return ! r.empty() && r.back().getRawData()[3] == 99; }, patientWaitMs));
    EXPECT_LE (console.getReceived().size(), receivedAtReset + 2);
    EXPECT_LT (receivedAtReset, (size_t) 48) << "the sender was too quick for the queue to hold anything";
}

TEST_F (MidiControllerSendQueue, ReopeningTheOutputDiscardsWaitingMessages)
{
    connect();
    ports.sendDurationMicroseconds = 20000;

    for (int i = 0; i < 50; ++i)
        controller.sendConfigUpdate (20, i);

    controller.openMidiOutputDevice (SimulatedMidiPortSystem::outputIdentifierFor ("Quorvella 9K"));
    const auto receivedAtReopen = console.getReceived().size();
    ports.sendDurationMicroseconds = 0;
    ASSERT_TRUE (controller.isOutputOpen());
    controller.sendConfigUpdate (99, 1);

    ASSERT_TRUE (console.waitForReceived ([] (auto& r) { return ! r.empty() && r.back().getRawData()[3] == 99; }, patientWaitMs));
    EXPECT_LE (console.getReceived().size(), receivedAtReopen + 2);
    EXPECT_LT (receivedAtReopen, (size_t) 48) << "the sender was too quick for the queue to hold anything";
}

TEST_F (MidiControllerSendQueue, PortsClosedAndReplacedWhileSendingAreNeverInUse)
{
    connect();
    ports.sendDurationMicroseconds = 300;
    std::atomic<bool> stop { false };

    std::thread producer ([&]
    {
        while (! stop)
        {
            controller.sendConfigUpdate (21, 1);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    const auto outputId = SimulatedMidiPortSystem::outputIdentifierFor ("Quorvella 9K");

    for (int i = 0; i < 100; ++i)
    {
        console.setPresent (false);
        tickAfter (1000);
        console.setPresent (true);
        tickAfter (1000);
        controller.openMidiOutputDevice (outputId);
        juce::Thread::sleep (1);
    }

    stop = true;
    producer.join();

    EXPECT_TRUE (controller.connected.load());
    EXPECT_EQ (ports.sendsOverlappingClose.load(), 0);
}

namespace
{
    sem_t heldThreadRelease;
    std::atomic<bool> threadHeld { false };

    /** A signal handler that keeps the thread it runs on from going on until the test releases it, wherever the
        thread was: as a busy machine that does not run the thread for a while would. */
    void holdThisThread (int)
    {
        const auto savedErrno = errno;
        threadHeld = true;

        while (sem_wait (&heldThreadRelease) != 0) {}

        errno = savedErrno;
    }
}

TEST_F (MidiControllerSendQueue, ReplacingTheOutputWaitsForASenderTheMachineDoesNotRunAndNeverKillsIt)
{
    std::promise<pthread_t> senderThread;
    std::atomic<bool> senderKnown { false };

    ports.beforeSend = [&] (const juce::MidiMessage&)
    {
        if (! senderKnown.exchange (true))
            senderThread.set_value (pthread_self());
    };

    connect();
    controller.sendConfigUpdate (99, 1);
    auto sender = senderThread.get_future();
    ASSERT_EQ (sender.wait_for (std::chrono::seconds (20)), std::future_status::ready);
    ASSERT_TRUE (console.waitForReceived ([] (auto& r) { return r.size() == 1; }, 20000));

    // The sender, idle now, is held where it waits.
    ASSERT_EQ (sem_init (&heldThreadRelease, 0, 0), 0);
    struct sigaction hold {}, previous {};
    hold.sa_handler = holdThisThread;
    sigemptyset (&hold.sa_mask);
    ASSERT_EQ (sigaction (SIGUSR2, &hold, &previous), 0);
    threadHeld = false;
    ASSERT_EQ (pthread_kill (sender.get(), SIGUSR2), 0);

    for (int i = 0; i < 20000 && ! threadHeld; ++i)
        juce::Thread::sleep (1);

    ASSERT_TRUE (threadHeld.load());

    // Replacing the output stops the sender, which the machine does not run for longer than a stop could allow
    // for: the stop waits for it rather than kill it, which would end the process or leave its locks held.
    std::atomic<bool> replaced { false };
    std::thread replacer ([&]
    {
        controller.openMidiOutputDevice (SimulatedMidiPortSystem::outputIdentifierFor ("Quorvella 9K"));
        replaced = true;
    });

    std::this_thread::sleep_for (std::chrono::milliseconds (1500));
    EXPECT_FALSE (replaced.load()) << "the stop returned while the sender was still held";

    sem_post (&heldThreadRelease);
    replacer.join();
    sigaction (SIGUSR2, &previous, nullptr);
    sem_destroy (&heldThreadRelease);

    // The new output's sender sends.
    controller.sendConfigUpdate (98, 1);
    ASSERT_TRUE (console.waitForReceived ([] (auto& r) { return r.size() == 2; }, 20000));
    EXPECT_EQ (receivedFrames().back(), "F0 7D 04 62 00 00 00 01 F7");
}

TEST_F (MidiControllerSendQueue, OperatorFramesGoFirstAndThePluginsPlaybackAndCommandsTakeTurnsEachInOrder)
{
    using Source = MidiController::FrameSource;
    constexpr int perSource = 100;
    constexpr int gateRegister = 99;

    // Everything is queued while the sender is in the middle of sending the gate, so all of it waits together
    // however the threads are scheduled: a hundred of the plug-in's commands, then a hundred playback frames,
    // then two of the operator's.
    ports.beforeSend = [this] (const juce::MidiMessage& message)
    {
        if (message.getRawDataSize() < 4 || message.getRawData()[2] != 0x04 || message.getRawData()[3] != gateRegister)
            return;

        for (int i = 0; i < perSource; ++i)
            controller.sendConfigUpdate (21, i, Source::pluginCommand);

        for (int i = 0; i < perSource; ++i)
        {
            const juce::uint16 levels[8] { (juce::uint16) i, 0, 0, 0, 0, 0, 0, 0 };
            controller.sendFaderLevels ((juce::uint8) (i % 12), 1, levels, Source::pluginPlayback);
        }

        controller.sendConfigUpdate (22, 0);
        controller.sendConfigUpdate (22, 1);
    };

    connect();
    controller.sendConfigUpdate (gateRegister, 1);

    ASSERT_TRUE (console.waitForReceived ([] (auto& r) { return r.size() >= 2 * perSource + 3; }, patientWaitMs));

    // Source and number of each frame after the gate: 'c' a plug-in command, 'p' a playback frame, 'o' the operator's.
    std::vector<std::pair<char, int>> order;
    const auto received = console.getReceived();
    ASSERT_EQ (received.front().getRawData()[3], gateRegister);

    for (auto m = received.begin() + 1; m != received.end(); ++m)
    {
        const auto* d = m->getRawData();
        order.emplace_back (d[2] == 0x01 ? 'p' : (d[3] == 21 ? 'c' : 'o'), d[2] == 0x01 ? (d[5] << 7 | d[6]) : d[7]);
    }

    // Each source keeps its own order.
    std::map<char, std::vector<int>> bySource;

    for (auto [source, number] : order)
        bySource[source].push_back (number);

    std::vector<int> hundred (perSource);
    std::iota (hundred.begin(), hundred.end(), 0);
    EXPECT_EQ (bySource['c'], hundred);
    EXPECT_EQ (bySource['p'], hundred);
    EXPECT_EQ (bySource['o'], (std::vector<int> { 0, 1 }));

    // The operator's frames, queued last, overtook all two hundred of the plug-in's that waited with them.
    const auto lastOperator = std::find (order.begin(), order.end(), std::pair<char, int> ('o', 1)) - order.begin();
    EXPECT_EQ (lastOperator, 1);

    // From then on the plug-in's two kinds take turns until one of them has run out.
    std::string after;

    for (auto i = (size_t) lastOperator + 1; i < order.size(); ++i)
        after += order[i].first;

    const auto endOfTurns = std::adjacent_find (after.begin(), after.end()) - after.begin();
    const auto tail = after.substr ((size_t) endOfTurns);
    EXPECT_TRUE (tail.empty() || tail.find_first_not_of (tail[0]) == std::string::npos) << after;
}

TEST_F (MidiControllerSendQueue, PluginCommandsHoldTheirBacklogPlacesUntilTheyLeaveOrTheOutputCloses)
{
    connect();
    const auto backlog = std::make_shared<InboundBacklog> (8);
    controller.setPluginCommandBacklog (backlog);

    // Each send takes long enough that the later commands wait while the first goes out (the sender holds
    // the queue while it sends, so a command is queued only between two sends).
    ports.sendDurationMicroseconds = 300000;

    for (int i = 0; i < 3; ++i)
        controller.sendConfigUpdate (21, i, MidiController::FrameSource::pluginCommand);

    controller.sendConfigUpdate (22, 0);
    EXPECT_GE (backlog->getNumHeld(), 1);
    ports.sendDurationMicroseconds = 0;

    // A command gives its place back once its send is over, just after the console has it.
    ASSERT_TRUE (console.waitForReceived ([] (auto& r) { return r.size() >= 4; }, patientWaitMs));

    for (int i = 0; i < 5000 && backlog->getNumHeld() > 0; ++i)
        juce::Thread::sleep (1);

    EXPECT_EQ (backlog->getNumHeld(), 0);

    // Commands still waiting when the output closes would never be sent: their places are given back at once.
    ports.sendDurationMicroseconds = 300000;

    for (int i = 0; i < 3; ++i)
        controller.sendConfigUpdate (21, i, MidiController::FrameSource::pluginCommand);

    EXPECT_GE (controller.getNumPluginCommandsQueued(), 1);
    console.setPresent (false);
    tickAfter (1000);
    ASSERT_FALSE (controller.isOutputOpen());
    EXPECT_EQ (backlog->getNumHeld(), 0);
    EXPECT_EQ (controller.getNumPluginCommandsQueued(), 0);
}

//==============================================================================
namespace
{
    using Source = MidiController::FrameSource;
    using Bytes = std::vector<juce::uint8>;

    Bytes registerWrite (int reg, int value)            { return { 0x04, (juce::uint8) reg, 0, 0, (juce::uint8) (value >> 7), (juce::uint8) (value & 0x7F) }; }
    Bytes cutsOf (int bank, bool small, int bits)       { return { 0x08, (juce::uint8) ((small ? 0x10 : 0) | bank), (juce::uint8) (bits & 0x7F), (juce::uint8) ((bits >> 7) & 1) }; }
    Bytes modeForZones (int zoneMask, int mode)         { return { 0x0A, 0x51, (juce::uint8) zoneMask, (juce::uint8) mode }; }

    Bytes levelsOf (int bank, int kind, int level)
    {
        Bytes message { 0x01, (juce::uint8) bank, (juce::uint8) kind };

        for (int strip = 0; strip < 8; ++strip)
            message.insert (message.end(), { (juce::uint8) (level >> 7), (juce::uint8) (level & 0x7F) });

        return message;
    }

    /** The per-bank zone-mode command with every strip of the bank in one mode (0 to 7). */
    Bytes bankModes (int zone, int bank, int mode)
    {
        const auto pair = (juce::uint8) (mode | (mode << 4));
        return { 0x0A, (juce::uint8) (zone * 12 + bank), pair, pair, pair, pair, 0 };
    }

    /** One bank of a mix scene, every level 100 and every switch word 0, applying the parts the flags name. */
    Bytes sceneBank (int bank, int flags)
    {
        Bytes message { 0x07, (juce::uint8) (flags | bank) };

        for (int strip = 0; strip < 8; ++strip)
            message.insert (message.end(), { 0, 100 });

        message.resize (message.size() + 16, 0);
        return message;
    }

    /** A press of switch 0 on one strip of a bank. */
    Bytes switchPress (int bank, int strip)
    {
        Bytes message { 0x02, (juce::uint8) bank };
        message.resize (34, 0);
        message[(size_t) (2 + 4 * strip)] = 4;
        return message;
    }

    std::string frameOf (const Bytes& message)
    {
        Bytes frame { 0xF0, 0x7D };
        frame.insert (frame.end(), message.begin(), message.end());
        frame.push_back (0xF7);
        return hexBytes (frame.data(), frame.size());
    }

    struct PluginFrame
    {
        Source source;
        Bytes message;
        bool sameTarget;    // sets nothing the operator's frame does not set
    };

    struct NewestCommandCase
    {
        std::string name;
        std::vector<PluginFrame> plugin;    // waiting, in this order, when the operator's frame is queued
        Bytes operatorFrame;
    };

    std::ostream& operator<< (std::ostream& os, const NewestCommandCase& c) { return os << c.name; }

    std::vector<NewestCommandCase> newestCommandCases()
    {
        const auto command = Source::pluginCommand, playback = Source::pluginPlayback;

        return {
            { "RegisterWrite",
              { { command, registerWrite (21, 1), true }, { command, registerWrite (22, 7), false },
                { command, registerWrite (21, 2), true } },
              registerWrite (21, 9) },
            { "ModeForAZoneOverItsBanksAndTheZone",
              { { command, bankModes (0, 2, 2), true }, { command, bankModes (1, 2, 3), false },
                { command, modeForZones (0x01, 2), true }, { command, modeForZones (0x04, 3), false },
                { command, bankModes (0, 11, 4), true } },
              modeForZones (0x01, 1) },
            { "ModeForTwoZonesOverABankInEach",
              { { command, bankModes (1, 5, 2), true }, { command, bankModes (2, 5, 2), false },
                { command, bankModes (3, 5, 2), true } },
              modeForZones (0x0A, 1) },
            { "UnityLevelsOverTheSameBankAndKind",
              { { playback, levelsOf (1, 1, 500), true }, { playback, levelsOf (1, 2, 300), false },
                { playback, levelsOf (2, 1, 500), false }, { playback, cutsOf (1, false, 0xFF), false } },
              levelsOf (1, 1, 100) },
            { "SceneFadersOverTheBanksLargeLevels",
              { { playback, levelsOf (1, 1, 500), true }, { playback, levelsOf (1, 2, 300), false },
                { playback, cutsOf (1, false, 0xFF), false } },
              sceneBank (1, 0x10) },
            { "SceneCutsOverBothCutsOfTheBank",
              { { playback, cutsOf (1, false, 0xFF), true }, { playback, cutsOf (1, true, 0x81), true },
                { playback, levelsOf (1, 1, 500), false }, { playback, cutsOf (2, false, 0xFF), false } },
              sceneBank (1, 0x20) },
            { "SceneSwitchesOnlyOverNoLevelsOrCuts",
              { { playback, levelsOf (1, 1, 500), false }, { playback, cutsOf (1, false, 0xFF), false },
                { command, switchPress (1, 0), false } },
              sceneBank (1, 0x40) },
            // 49 sets the RECALL page's channel and 51 its mode; 71 (strip mode) and 72 (bank mode) set both with
            // the channel, so each overtakes whole every older write that sets either part it sets.
            { "RecallTabOverEveryRecallRegister",
              { { command, registerWrite (72, 5), true }, { command, registerWrite (49, 6), true },
                { command, registerWrite (51, 1), true }, { command, registerWrite (71, 7), true },
                { command, registerWrite (52, 2), false } },
              registerWrite (71, 0) },
            { "RecallChannelOverTheTabs",
              { { command, registerWrite (71, 5), true }, { command, registerWrite (72, 6), true },
                { command, registerWrite (51, 1), false }, { command, registerWrite (49, 7), true } },
              registerWrite (49, 3) },
            { "RecallModeOverTheTabs",
              { { command, registerWrite (72, 5), true }, { command, registerWrite (49, 6), false },
                { command, registerWrite (71, 7), true }, { command, registerWrite (51, 0), true } },
              registerWrite (51, 1) },
            { "SwitchPressesAreEventsNotState",
              { { command, switchPress (3, 2), false } },
              switchPress (3, 5) },
            { "MixPressedByBoth",
              { { command, registerWrite (33, 1), false } },
              registerWrite (33, 1) },
            { "CalibrationOfAnotherBank",
              { { command, registerWrite (126, 5), false }, { command, registerWrite (21, 3), false } },
              registerWrite (126, 0) },
        };
    }
}

class MidiControllerNewestCommand : public ConnectedControllerTest,
                                    public ::testing::WithParamInterface<NewestCommandCase> {};

TEST_P (MidiControllerNewestCommand, TheOperatorsFrameIsTheLastOfItsTargetAndNothingElseIsLost)
{
    const auto& c = GetParam();
    const auto backlog = std::make_shared<InboundBacklog> (64);
    const auto gate = registerWrite (99, 1);

    // Everything is queued while the sender is in the middle of sending the gate, so all of it waits
    // together, the plug-in's first and the operator's last.
    ports.beforeSend = [this, &c, gate] (const juce::MidiMessage& message)
    {
        if (hexBytes (message) != frameOf (gate))
            return;

        for (auto& frame : c.plugin)
            controller.sendRawMessage (frame.message, frame.source);

        controller.sendRawMessage (c.operatorFrame);
    };

    connect();
    controller.setPluginCommandBacklog (backlog);
    controller.sendRawMessage (gate);

    const auto operatorFrame = frameOf (c.operatorFrame);
    std::vector<std::string> others;

    for (auto& frame : c.plugin)
        if (! frame.sameTarget)
            others.push_back (frameOf (frame.message));

    ASSERT_TRUE (console.waitForReceived ([&] (auto& r) { return r.size() >= others.size() + 2; }, patientWaitMs));

    for (int i = 0; i < 10000 && controller.getNumQueued() > 0; ++i)
        juce::Thread::sleep (1);

    // Queued once the queue is empty, a last frame arrives after everything else.
    const auto last = registerWrite (98, 1);
    controller.sendRawMessage (last);
    ASSERT_TRUE (console.waitForReceived ([&] (auto& r) { return ! r.empty() && hexBytes (r.back()) == frameOf (last); }, patientWaitMs));
    auto received = receivedFrames();
    received.pop_back();

    // The operator's frame arrived, before the plug-in's presses of the same bytes, and none of the
    // plug-in's older frames of its target after it.
    const auto at = std::find (received.begin(), received.end(), operatorFrame);
    ASSERT_NE (at, received.end());
    const auto samePresses = std::count_if (c.plugin.begin(), c.plugin.end(), [&] (const PluginFrame& frame)
    {
        return ! frame.sameTarget && frameOf (frame.message) == operatorFrame;
    });
    EXPECT_EQ (std::count (received.begin(), received.end(), operatorFrame), 1 + samePresses);

    for (auto& frame : c.plugin)
        if (frame.sameTarget)
            EXPECT_EQ (std::find (at + 1, received.end(), frameOf (frame.message)), received.end())
                << frameOf (frame.message) << " arrived after the operator's frame";

    received.erase (at);

    // Every frame of the plug-in's for anything else arrived, once each and in the order of its source.
    for (auto source : { Source::pluginCommand, Source::pluginPlayback })
    {
        std::vector<std::string> expected, arrived;

        for (auto& frame : c.plugin)
            if (! frame.sameTarget && frame.source == source)
                expected.push_back (frameOf (frame.message));

        for (auto& frame : received)
            if (std::find (expected.begin(), expected.end(), frame) != expected.end())
                arrived.push_back (frame);

        EXPECT_EQ (arrived, expected);
    }

    // What was dropped is forgotten: nothing counts as waiting, and every backlog place is back.
    EXPECT_EQ (controller.getNumPluginCommandsQueued(), 0);
    EXPECT_EQ (backlog->getNumHeld(), 0);

    for (int bank = 0; bank < 12; ++bank)
    {
        EXPECT_EQ (controller.countWaitingFaderLevels (bank, 1) + controller.countWaitingFaderLevels (bank, 2)
                     + controller.countWaitingCutStates (bank, false) + controller.countWaitingCutStates (bank, true), 0);

        for (int zone = 0; zone < 5; ++zone)
            EXPECT_EQ (controller.countWaitingZoneModes (zone, bank), 0);
    }
}

INSTANTIATE_TEST_SUITE_P (Targets, MidiControllerNewestCommand, ::testing::ValuesIn (newestCommandCases()),
                          [] (const auto& info) { return info.param.name; });

//==============================================================================
TEST_F (MidiControllerSendQueue, EveryWriteOfARegisterThatActsArrivesWhileASettingTakesTheOperatorsNewestValue)
{
    // The registers the program and the plug-in write: those that hold a setting, and those that act.
    const int settings[] = { 1, 34, 35, 36, 37, 49, 51, 52, 71, 72, 80, 81, 83, 84, 86, 87, 91, 95, 109, 110, 111, 119 };
    const int actions[] = { 33, 38, 48, 70, 73, 74, 123, 124, 126, 127 };
    std::vector<int> registers (std::begin (settings), std::end (settings));
    registers.insert (registers.end(), std::begin (actions), std::end (actions));

    const auto gate = registerWrite (99, 1);

    // While the gate is being sent, the plug-in writes each register twice, then the operator once.
    ports.beforeSend = [this, &registers, gate] (const juce::MidiMessage& message)
    {
        if (hexBytes (message) != frameOf (gate))
            return;

        for (auto reg : registers)
            for (auto value : { 1, 2 })
                controller.sendRawMessage (registerWrite (reg, value), Source::pluginCommand);

        for (auto reg : registers)
            controller.sendRawMessage (registerWrite (reg, 3));
    };

    connect();
    controller.sendRawMessage (gate);
    ASSERT_TRUE (console.waitForReceived ([] (auto& r) { return ! r.empty(); }, patientWaitMs));

    for (int i = 0; i < 10000 && controller.getNumQueued() > 0; ++i)
        juce::Thread::sleep (1);

    const auto last = registerWrite (98, 1);
    controller.sendRawMessage (last);
    ASSERT_TRUE (console.waitForReceived ([&] (auto& r) { return ! r.empty() && hexBytes (r.back()) == frameOf (last); }, patientWaitMs));

    // The operator's writes first; then of the plug-in's only the writes that act, every one in its order.
    std::vector<std::string> expected { frameOf (gate) };

    for (auto reg : registers)
        expected.push_back (frameOf (registerWrite (reg, 3)));

    for (auto reg : actions)
        for (auto value : { 1, 2 })
            expected.push_back (frameOf (registerWrite (reg, value)));

    expected.push_back (frameOf (last));
    EXPECT_EQ (receivedFrames(), expected);

    for (auto reg : registers)
        EXPECT_EQ (MidiController::registerWriteActs (reg),
                   std::find (std::begin (actions), std::end (actions), reg) != std::end (actions)) << reg;
}

TEST_F (MidiControllerSendQueue, TheOperatorsZoneModesAreToldBankByBankWhenTheyAreQueued)
{
    std::vector<std::string> told;
    controller.setOperatorModesObserver ([&told] (int zone, int bank, const std::array<juce::uint8, 8>& modes)
    {
        std::string line = std::to_string (zone) + " " + std::to_string (bank) + ":";

        for (auto m : modes)
            line += " " + std::to_string (m);

        told.push_back (line);
    });

    // Without an output nothing is queued, so nothing is told.
    controller.sendZoneAutomationModeGlobal (0x01, 2);
    EXPECT_TRUE (told.empty());

    connect();

    struct Case { std::function<void()> send; std::vector<std::string> expected; };
    std::vector<std::string> everyBankOfZones0And2;

    for (int zone : { 0, 2 })
        for (int bank = 0; bank < 12; ++bank)
            everyBankOfZones0And2.push_back (std::to_string (zone) + " " + std::to_string (bank) + ": 3 3 3 3 3 3 3 3");

    const Case cases[] = {
        { [this] { controller.sendZoneAutomationModeGlobal (0x05, 0x13); }, everyBankOfZones0And2 },
        { [this] { controller.sendRawMessage ({ 0x0A, 15, 0x10, 0x32, 0x54, 0x06, 0x08 }); }, { "1 3: 0 1 2 3 4 5 6 8" } },
        { [this] { controller.sendRawMessage ({ 0x0A, 59, 0x7F, 0, 0, 0, 0x01 }); }, { "4 11: 15 15 0 0 0 0 0 0" } },
        { [this] { controller.sendZoneAutomationModeGlobal (0x01, 2, Source::pluginCommand); }, {} },
        { [this] { controller.sendRawMessage ({ 0x0A, 15, 0x10, 0x32, 0x54, 0x06, 0x08 }, Source::pluginCommand); }, {} },
        { [this] { controller.sendRawMessage ({ 0x0A, 60, 0, 0, 0, 0, 0 }); }, {} },
        { [this] { controller.sendConfigUpdate (10, 1); }, {} },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        told.clear();
        cases[i].send();
        EXPECT_EQ (told, cases[i].expected) << "case " << i;
    }

    told.clear();
    controller.setOperatorModesObserver ({});
    controller.sendZoneAutomationModeGlobal (0x01, 2);
    EXPECT_TRUE (told.empty());
}

//==============================================================================
namespace
{
    using Levels = std::array<juce::uint16, 8>;

    /** A frame of the plug-in's levels for bank 1's large faders, with the place of each strip's level in its
        stream (0 for a strip it did not name). */
    struct PluginLevels
    {
        Levels levels;
        std::array<juce::uint64, 8> places;
        bool waiting;       // still waiting for the wire when the operator's frame is queued; sent before otherwise
    };

    struct StripAgeCase
    {
        std::string name;
        std::vector<PluginLevels> plugin;
        bool sceneBank;     // the operator sends a scene bank that applies its levels rather than fader levels
        Levels expected;    // the console's large faders of bank 1 at the end
    };

    std::ostream& operator<< (std::ostream& os, const StripAgeCase& c) { return os << c.name; }

    constexpr juce::uint64 operatorsMark = 20;

    std::vector<StripAgeCase> stripAgeCases()
    {
        const Levels old { 500, 644, 409, 500, 500, 500, 500, 500 };
        const Levels newer { 500, 609, 400, 500, 500, 500, 500, 500 };

        return {
            { "AWaitingFrameWithStripsWrittenBeforeAndAfter", { { newer, { 10, 30, 0, 0, 0, 0, 0, 0 }, true } }, false,
              { 100, 609, 100, 100, 100, 100, 100, 100 } },
            { "ASentFrameWithAStripWrittenAfter", { { newer, { 10, 30, 0, 0, 0, 0, 0, 0 }, false } }, false,
              { 100, 609, 100, 100, 100, 100, 100, 100 } },
            { "ASceneBankOverAWaitingFrameWithStripsOfBothAges", { { newer, { 10, 30, 0, 0, 0, 0, 0, 0 }, true } }, true,
              { 100, 609, 100, 100, 100, 100, 100, 100 } },
            { "TwoWaitingFramesEachWithOneStripWrittenAfter",
              { { old, { 21, 5, 0, 0, 0, 0, 0, 0 }, true }, { newer, { 0, 0, 22, 0, 0, 0, 0, 0 }, true } }, false,
              { 500, 100, 400, 100, 100, 100, 100, 100 } },
            { "AWaitingFrameWrittenBefore", { { old, { 10, 10, 0, 0, 0, 0, 0, 0 }, true } }, false,
              { 100, 100, 100, 100, 100, 100, 100, 100 } },
            { "AWaitingFrameWithEveryStripWrittenAfter", { { newer, { 30, 30, 30, 30, 30, 30, 30, 30 }, true } }, false,
              newer },
        };
    }

    /** The large-fader levels of bank 1 a frame sets (fader levels, or a scene bank applying them), if it sets them. */
    std::optional<Levels> bankOneLargeLevels (const juce::MidiMessage& m)
    {
        const auto* data = m.getRawData();
        const auto size = m.getRawDataSize();
        int offset = -1;

        if (size >= 22 && data[2] == 0x01 && data[3] == 1 && data[4] == 1)
            offset = 5;
        else if (size >= 21 && data[2] == 0x07 && (data[3] & 0x0F) == 1 && (data[3] & 0x10) != 0)
            offset = 4;

        if (offset < 0)
            return std::nullopt;

        Levels levels;

        for (int s = 0; s < 8; ++s)
            levels[(size_t) s] = (juce::uint16) ((data[offset + 2 * s] << 7) | data[offset + 2 * s + 1]);

        return levels;
    }
}

class MidiControllerStripAges : public ConnectedControllerTest,
                                public ::testing::WithParamInterface<StripAgeCase> {};

TEST_P (MidiControllerStripAges, EveryFrameAfterTheOperatorsCarriesTheNewestLevelOfEachStrip)
{
    const auto& c = GetParam();
    const auto gate = registerWrite (99, 1);
    const Levels hundred { 100, 100, 100, 100, 100, 100, 100, 100 };
    const juce::uint16 noSwitches[8] {};

    auto sendPluginLevels = [this] (const PluginLevels& frame)
    {
        controller.sendFaderLevels (1, 1, frame.levels.data(), { Source::pluginPlayback, frame.places });
    };

    // The waiting frames and then the operator's are queued while the sender is in the middle of sending the gate.
    ports.beforeSend = [&] (const juce::MidiMessage& message)
    {
        if (hexBytes (message) != frameOf (gate))
            return;

        for (auto& frame : c.plugin)
            if (frame.waiting)
                sendPluginLevels (frame);

        if (c.sceneBank)
            controller.sendSnapshot (1, hundred.data(), noSwitches, 0x10, OperatorMark::takenAt (operatorsMark));
        else
            controller.sendFaderLevels (1, 1, hundred.data(), OperatorMark::takenAt (operatorsMark));
    };

    connect();
    controller.setPluginCommandBacklog (std::make_shared<InboundBacklog> (64));

    const auto sentBefore = (size_t) std::count_if (c.plugin.begin(), c.plugin.end(), [] (auto& f) { return ! f.waiting; });

    for (auto& frame : c.plugin)
        if (! frame.waiting)
            sendPluginLevels (frame);

    ASSERT_TRUE (console.waitForReceived ([&] (auto& r) { return r.size() >= sentBefore; }, patientWaitMs));
    controller.sendRawMessage (gate);

    // Queued once nothing waits, a marker register write reaches the console after everything queued before it,
    // and the console takes it after them, then reports it. The first may be queued while the gate is between
    // leaving the queue and the frames it lets in, so a second follows once those have left.
    for (int value : { 1, 2 })
    {
        for (int i = 0; i < patientWaitMs && controller.getNumQueued() > 0; ++i)
            juce::Thread::sleep (1);

        ASSERT_EQ (controller.getNumQueued(), 0);
        controller.sendRawMessage (registerWrite (98, value));
        ASSERT_TRUE (listener.waitFor ("config 98 " + std::to_string (value), patientWaitMs));
    }

    for (int s = 0; s < 8; ++s)
        EXPECT_EQ (console.getFaderLevel (8 + s, 1), c.expected[(size_t) s]) << "strip " << s;

    const auto received = console.getReceived();
    const auto gateAt = std::find_if (received.begin(), received.end(), [&] (auto& m) { return hexBytes (m) == frameOf (gate); });
    ASSERT_NE (gateAt, received.end());

    for (auto m = gateAt; m != received.end(); ++m)
        if (const auto levels = bankOneLargeLevels (*m))
            EXPECT_EQ (*levels, c.expected) << "a frame after the operator's carries an older level";

    EXPECT_EQ (controller.countWaitingFaderLevels (1, 1), 0);
}

INSTANTIATE_TEST_SUITE_P (Orders, MidiControllerStripAges, ::testing::ValuesIn (stripAgeCases()),
                          [] (const auto& info) { return info.param.name; });

//==============================================================================
namespace
{
    /** The operator's scene bank for bank 1 after the plug-in's frames, and what of it reaches the console. */
    struct ScenePartsCase
    {
        std::string name;
        std::vector<Bytes> plugin;      // the plug-in's frames for bank 1, sent before the operator's frame is handed on
        juce::uint64 pluginPlace;       // their place in the plug-in's stream, against the operator's mark of 20
        int sceneFlags;
        int flagsSent;                  // the flags of the scene bank that reaches the console; -1 for none
    };

    std::ostream& operator<< (std::ostream& os, const ScenePartsCase& c) { return os << c.name; }

    std::vector<ScenePartsCase> scenePartsCases()
    {
        const auto levels = levelsOf (1, 1, 500), largeCuts = cutsOf (1, false, 0x81), smallCuts = cutsOf (1, true, 0x03);
        constexpr juce::uint64 after = 30, before = 10;

        return {
            { "EveryLevelAndCutWrittenSinceLeavesTheSwitchWords", { levels, largeCuts, smallCuts }, after, 0x70, 0x40 },
            { "EveryLevelWrittenSinceLeavesCutsAndSwitchWords", { levels }, after, 0x70, 0x60 },
            { "EveryLevelWrittenSinceLeavesTheSwitchWords", { levels }, after, 0x50, 0x40 },
            { "BothCutsWrittenSinceLeaveLevelsAndSwitchWords", { largeCuts, smallCuts }, after, 0x70, 0x50 },
            { "OneKindOfCutsWrittenSinceKeepsTheCuts", { largeCuts }, after, 0x70, 0x70 },
            { "EveryLevelAndCutWrittenBeforeOvertaken", { levels, largeCuts, smallCuts }, before, 0x70, 0x70 },
            { "NothingButLevelsAndCutsAllWrittenSinceIsNotSent", { levels, largeCuts, smallCuts }, after, 0x30, -1 },
        };
    }
}

class MidiControllerSceneParts : public ConnectedControllerTest,
                                 public ::testing::WithParamInterface<ScenePartsCase> {};

TEST_P (MidiControllerSceneParts, TheOperatorsSceneBankSendsEverythingThePluginHasNotSetSince)
{
    const auto& c = GetParam();
    const juce::uint16 hundred[8] { 100, 100, 100, 100, 100, 100, 100, 100 };
    const juce::uint16 switchWords[8] { 0x7FF, 0x12, 0, 0, 0, 0, 0, 0x400 };
    constexpr juce::uint64 operatorsMark = 20;

    connect();
    controller.setPluginCommandBacklog (std::make_shared<InboundBacklog> (64));

    // A levels frame names every strip.
    std::array<juce::uint64, 8> stripPlaces;
    stripPlaces.fill (c.pluginPlace);

    for (auto& frame : c.plugin)
    {
        if (frame[0] == 0x01)
            controller.sendRawMessage (frame, { Source::pluginPlayback, stripPlaces });
        else
            controller.sendRawMessage (frame, { Source::pluginPlayback, c.pluginPlace });
    }

    ASSERT_TRUE (console.waitForReceived ([&] (auto& r) { return r.size() >= c.plugin.size(); }, patientWaitMs));

    controller.sendSnapshot (1, hundred, switchWords, (juce::uint8) c.sceneFlags, OperatorMark::takenAt (operatorsMark));
    const auto marker = registerWrite (98, 1);
    controller.sendRawMessage (marker);
    ASSERT_TRUE (console.waitForReceived ([&] (auto& r) { return ! r.empty() && hexBytes (r.back()) == frameOf (marker); }, patientWaitMs));

    std::vector<std::string> expected;

    for (auto& frame : c.plugin)
        expected.push_back (frameOf (frame));

    if (c.flagsSent >= 0)
    {
        Bytes scene { 0x07, (juce::uint8) (c.flagsSent | 1) };

        for (auto level : hundred)
            scene.insert (scene.end(), { (juce::uint8) (level >> 7), (juce::uint8) (level & 0x7F) });

        for (auto word : switchWords)
            scene.insert (scene.end(), { (juce::uint8) ((word >> 7) & 0x7F), (juce::uint8) (word & 0x7F) });

        expected.push_back (frameOf (scene));
    }

    expected.push_back (frameOf (marker));
    EXPECT_EQ (receivedFrames(), expected);
}

INSTANTIATE_TEST_SUITE_P (Parts, MidiControllerSceneParts, ::testing::ValuesIn (scenePartsCases()),
                          [] (const auto& info) { return info.param.name; });
