#include <gtest/gtest.h>
#include "HeldPluginReader.h"
#include "StandInCoreTest.h"
#include "core/MixSceneEngine.h"

namespace
{
    constexpr int wireFillerRegister = 21;

    std::vector<int> payloadOf (const juce::MidiMessage& m)
    {
        std::vector<int> payload;

        if (m.isSysEx())
            for (int i = 2; i < m.getSysExDataSize(); ++i)
                payload.push_back (m.getSysExData()[i]);

        return payload;
    }

    int typeOf (const juce::MidiMessage& m)
    {
        return m.isSysEx() && m.getSysExDataSize() >= 2 ? m.getSysExData()[1] : -1;
    }

    /** (register, value) of a register write; register -1 for any other frame. */
    std::pair<int, int> registerWriteOf (const juce::MidiMessage& m)
    {
        const auto p = payloadOf (m);

        if (typeOf (m) != 0x04 || p.size() != 5)
            return { -1, 0 };

        return { p[0], (p[1] << 21) | (p[2] << 14) | (p[3] << 7) | p[4] };
    }

    /** How many register writes of this register and value the console received. */
    long countWrites (const std::vector<juce::MidiMessage>& received, int reg, int value)
    {
        return std::count_if (received.begin(), received.end(), [=] (auto& m) { return registerWriteOf (m) == std::pair<int, int> (reg, value); });
    }

    /** Index of the last received frame that satisfies the predicate; -1 for none. */
    int lastIndexOf (const std::vector<juce::MidiMessage>& received, const std::function<bool (const juce::MidiMessage&)>& isIt)
    {
        for (auto i = (int) received.size() - 1; i >= 0; --i)
            if (isIt (received[(size_t) i]))
                return i;

        return -1;
    }

    bool isSceneBank (const juce::MidiMessage& m, int bank)    { return typeOf (m) == 0x07 && (payloadOf (m)[0] & 0x0F) == bank; }
    bool isLevels (const juce::MidiMessage& m, int bank, int kind)
    {
        return typeOf (m) == 0x01 && payloadOf (m)[0] == bank && payloadOf (m)[1] == kind;
    }
    bool isCuts (const juce::MidiMessage& m, int bank)           { return typeOf (m) == 0x08 && (payloadOf (m)[0] & 0x0F) == bank; }

    /** The operator's modes for one bank of a zone, sent through the link as a per-bank command. */
    void sendOperatorBankModes (MidiController& link, int zone, int bank, juce::uint8 mode)
    {
        std::array<juce::uint8, 8> modes;
        modes.fill (mode);
        link.sendRawMessage (PendingCommandBanks::makeZoneModePayload (zone, bank, modes));
    }

    /** Every channel of bank 1 in zone 0 has the operator's mode 1, every other channel the plug-in's 2. */
    void expectOperatorsBankInThePluginsZone (const StandInConsole& console)
    {
        for (int channel = 0; channel < 96; ++channel)
            EXPECT_EQ (console.getZoneMode (channel, 0), channel / 8 == 1 ? 1 : 2) << channel;
    }

    /** What the page does: through the core, the scene engine or, as the zone panels do, the link. */
    struct PageSide
    {
        ConsoleCore& core;
        MidiController& link;
        MixSceneEngine& scenes;
    };

    struct NewestCase
    {
        std::string name;
        bool fillTheWireFirst;                  // the plug-in's commands wait behind 200 of its register writes
        juce::StringArray pluginSends;          // the plug-in's commands, given before the page acts
        std::function<void (PageSide&)> page;
        std::function<void (const StandInConsole&, const std::vector<juce::MidiMessage>&)> check;
        juce::StringArray pluginSendsAfter {};  // the plug-in's commands, given once the page has acted
    };

    std::ostream& operator<< (std::ostream& os, const NewestCase& c) { return os << c.name; }

    const juce::String levels500 = " 255 500 500 500 500 500 500 500 500";
    const juce::String levels300 = " 255 300 300 300 300 300 300 300 300";

    std::vector<NewestCase> newestCases()
    {
        return {
            { "RegisterWrite", true,
              { "/cmd/config 22 7" },
              [] (PageSide& p) { p.core.sendDirect (wireFillerRegister, 1000); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>& received)
              {
                  EXPECT_EQ (console.getRegister (wireFillerRegister), 1000u);
                  const auto last = lastIndexOf (received, [] (auto& m) { return registerWriteOf (m).first == wireFillerRegister; });
                  ASSERT_GE (last, 0);
                  EXPECT_EQ (registerWriteOf (received[(size_t) last]).second, 1000);

                  // The plug-in's writes that left before the page's kept their order.
                  int previous = -1;

                  for (int i = 0; i < last; ++i)
                      if (const auto [reg, value] = registerWriteOf (received[(size_t) i]); reg == wireFillerRegister)
                          EXPECT_EQ (value, ++previous);

                  EXPECT_EQ (console.getRegister (22), 7u);
              } },
            { "ModeForAZone", true,
              { "/cmd/mode 0 16 2", "/cmd/mode 0 -1 2", "/cmd/mode 1 16 3", "/cmd/mode 0 95 4" },
              [] (PageSide& p) { p.link.sendZoneAutomationModeGlobal (1, 1); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>&)
              {
                  for (int channel = 0; channel < 96; ++channel)
                      EXPECT_EQ (console.getZoneMode (channel, 0), 1) << channel;

                  EXPECT_EQ (console.getZoneMode (16, 1), 3);
              } },
            { "ModeForAllChannelsThenThePluginsNextModeInABank", true,
              { "/cmd/mode 0 16 2", "/cmd/mode 0 17 2" },
              [] (PageSide& p) { p.link.sendZoneAutomationModeGlobal (1, 1); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>&)
              {
                  for (int channel = 0; channel < 96; ++channel)
                      EXPECT_EQ (console.getZoneMode (channel, 0), channel == 18 ? 3 : 1) << channel;
              },
              { "/cmd/mode 0 18 3" } },
            { "ModeForTheZoneUnderTheOperatorsModeOfABank", true,
              { "/cmd/mode 0 -1 2" },
              [] (PageSide& p) { sendOperatorBankModes (p.link, 0, 1, 1); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>&)
              {
                  expectOperatorsBankInThePluginsZone (console);
              } },
            { "SettingOfBoth", true,
              { "/cmd/config 34 2", "/cmd/config 34 4" },
              [] (PageSide& p) { p.link.sendConfigUpdate (34, 5); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>& received)
              {
                  EXPECT_EQ (console.getRegister (34), 5u);
                  EXPECT_EQ (console.getRegister (2), 5u);
                  EXPECT_EQ (countWrites (received, 34, 5), 1);
              } },
            { "MixPressedByBoth", true,
              { "/cmd/config 33 1" },
              [] (PageSide& p) { p.core.sendDirect (33, 1); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>& received)
              {
                  // Two presses leave MIX where it was.
                  EXPECT_EQ (countWrites (received, 33, 1), 2);
                  EXPECT_EQ (console.getRegister (10), 1u);
              } },
            { "CalibrationOfTwoBanks", true,
              { "/cmd/config 126 5" },
              [] (PageSide& p) { p.core.sendDirect (126, 0); },
              [] (const StandInConsole&, const std::vector<juce::MidiMessage>& received)
              {
                  EXPECT_EQ (countWrites (received, 126, 5), 1);
                  EXPECT_EQ (countWrites (received, 126, 0), 1);
              } },
            { "GroupCommandsOfBoth", true,
              { "/cmd/config 38 53" },
              [] (PageSide& p) { p.core.queueGroupEvent (4, 0, 0); p.core.midiSendScan(); },
              [] (const StandInConsole&, const std::vector<juce::MidiMessage>& received)
              {
                  EXPECT_EQ (countWrites (received, 38, 53), 1);
                  EXPECT_EQ (countWrites (received, 38, 50), 1);
              } },
            { "ReadBackRequestsOfBoth", true,
              { "/cmd/config 124 40" },
              [] (PageSide& p) { p.core.startConfigRequestSequence(); },
              [] (const StandInConsole&, const std::vector<juce::MidiMessage>& received)
              {
                  EXPECT_EQ (countWrites (received, 124, 40), 1);
                  EXPECT_EQ (countWrites (received, 124, 10), 1);
              } },
            { "ConsoleUnity", false,
              { "/read/fader 0 1" + levels500, "/read/fader 2 1" + levels300, "/read/cut 1 1 255" },
              [] (PageSide& p) { p.core.consoleUnity(); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>&)
              {
                  for (int channel = 8; channel < 16; ++channel)
                      EXPECT_EQ (console.getFaderLevel (channel, 1), 100) << channel;

                  EXPECT_EQ (console.getFaderLevel (8, 2), 300);
                  EXPECT_TRUE (console.getCut (8, false));
              } },
            { "ZeroDecibelScene", false,
              { "/read/fader 0 1" + levels500, "/read/fader 2 1" + levels300, "/read/cut 1 1 255" },
              [] (PageSide& p) { p.scenes.loadUtility (MixSceneEngine::zeroDecibels); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>& received)
              {
                  const auto scene = lastIndexOf (received, [] (auto& m) { return isSceneBank (m, 1); });
                  ASSERT_GE (scene, 0);
                  EXPECT_LT (lastIndexOf (received, [] (auto& m) { return isLevels (m, 1, 1); }), scene);
                  EXPECT_EQ (console.getFaderLevel (8, 2), 300);
                  EXPECT_TRUE (console.getCut (8, false));
              } },
            { "ClearCutsScene", false,
              { "/read/cut 1 1 255", "/read/cut 3 1 129", "/read/fader 0 1" + levels500 },
              [] (PageSide& p) { p.scenes.loadUtility (MixSceneEngine::clearCuts); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>& received)
              {
                  const auto scene = lastIndexOf (received, [] (auto& m) { return isSceneBank (m, 1); });
                  ASSERT_GE (scene, 0);
                  EXPECT_LT (lastIndexOf (received, [] (auto& m) { return isCuts (m, 1); }), scene);
                  EXPECT_EQ (console.getFaderLevel (8, 1), 500);
              } },
        };
    }
}

/** The core between a stand-in console with MIX ON and the plug-in stand-in over the real pipe. */
class ConsoleAndPlugin  : public StandInCoreTest
{
protected:
    // The core's clock stands still, so a mode the plug-in sent stays pending until the console reports
    // it, however slowly the test runs.
    explicit ConsoleAndPlugin (int consoleChannels = 96)
        : StandInCoreTest ("brisvane_newest", consoleChannels, [] { return (juce::int64) 0; }) {}

    void SetUp() override
    {
        StandInCoreTest::SetUp();
        link->stopTimer();

        ASSERT_NO_FATAL_FAILURE (connectWithMixOnAndPlugin());
    }

    /** Lets the ticks flush whatever is pending, each bank once its frame before it has left, then queues a
        register write once nothing is pending or waiting, and waits until it reaches the console after
        everything else. */
    void settle()
    {
        ASSERT_TRUE (pumpUntil ([this]
        {
            core.messageTick();
            return ! core.pending.hasPendingBanks() && link->getNumQueued() == 0;
        }, patientWaitMs));
        core.sendDirect (98, 1);
        ASSERT_TRUE (pumpUntil ([this] { return console.getRegister (98) == 1; }));
    }

    /** Waits, without running the message loop, until the pipe's reader has read this many frames that
        the message thread has not yet handled. */
    bool waitUntilReadAndHeld (int frames)
    {
        const auto& backlog = server->getInboundBacklog();

        for (int i = 0; i < 10000 && backlog->getNumHeld() < frames; ++i)
            juce::Thread::sleep (1);

        return backlog->getNumHeld() == frames;
    }

    MixSceneEngine scenes { core };
};

/** The plug-in gives commands, then the page gives one for the same target, and the console must end with
    the page's, while every press and request of either reaches it. */
class NewestCommand  : public ConsoleAndPlugin,
                       public ::testing::WithParamInterface<NewestCase>
{
};

TEST_P (NewestCommand, ThePagesCommandArrivesLastAndNothingElseIsLost)
{
    const auto& c = GetParam();

    if (c.fillTheWireFirst)
    {
        ASSERT_TRUE (plugin->command ("flood 200 20000 " + juce::String (wireFillerRegister)));
        ASSERT_TRUE (plugin->command ("flood-wait"));
    }

    for (auto& line : c.pluginSends)
        ASSERT_TRUE (plugin->command ("send " + line));

    // The plug-in's commands reach the core in order, so once its last, a level for bank 11, is pending,
    // every command before it has been handled.
    ASSERT_TRUE (plugin->command ("send /read/fader 0 11 1 7 0 0 0 0 0 0 0"));
    ASSERT_TRUE (pumpUntil ([this] { return core.pending.getFaderBank (false, 11).dirty == 1; }));

    PageSide page { core, *link, scenes };
    c.page (page);

    if (! c.pluginSendsAfter.isEmpty())
    {
        for (auto& line : c.pluginSendsAfter)
            ASSERT_TRUE (plugin->command ("send " + line));

        ASSERT_TRUE (plugin->command ("send /read/fader 0 10 1 7 0 0 0 0 0 0 0"));
        ASSERT_TRUE (pumpUntil ([this] { return core.pending.getFaderBank (false, 10).dirty == 1; }));
    }

    ASSERT_NO_FATAL_FAILURE (settle());
    c.check (console, console.getReceived());
}

INSTANTIATE_TEST_SUITE_P (Targets, NewestCommand, ::testing::ValuesIn (newestCases()),
                          [] (const auto& info) { return info.param.name; });

//==============================================================================
namespace
{
    struct HeldCase
    {
        std::string name;
        juce::StringArray pluginSends;          // read from the pipe, then held before the message thread handles them
        std::function<void (PageSide&)> page;
        std::function<void (const StandInConsole&, const std::vector<juce::MidiMessage>&)> check;
        juce::StringArray pluginSendsAfter {};  // given once the page has acted, handled after the held ones
    };

    std::ostream& operator<< (std::ostream& os, const HeldCase& c) { return os << c.name; }

    juce::StringArray modeForEachChannel (int zone, int channels, int mode)
    {
        juce::StringArray lines;

        for (int channel = 0; channel < channels; ++channel)
            lines.add ("/cmd/mode " + juce::String (zone) + " " + juce::String (channel) + " " + juce::String (mode));

        return lines;
    }

    juce::StringArray joined (juce::StringArray first, const juce::StringArray& second)
    {
        first.addArray (second);
        return first;
    }

    std::vector<HeldCase> heldCases()
    {
        return {
            { "ThresholdSetting",
              { "/cmd/config 119 9", "/cmd/config 119 9", "/cmd/config 119 9", "/cmd/config 22 7", "/cmd/config 119 9" },
              [] (PageSide& p) { p.core.queueConfigWrite (119, 3); p.core.midiSendScan(); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>& received)
              {
                  EXPECT_EQ (console.getRegister (119), 3u);
                  EXPECT_EQ (countWrites (received, 119, 3), 1);
                  EXPECT_EQ (countWrites (received, 119, 9), 0);
                  EXPECT_EQ (console.getRegister (22), 7u);
              } },
            { "ThresholdSettingThenThePluginsNext",
              { "/cmd/config 119 9", "/cmd/config 119 9" },
              [] (PageSide& p) { p.core.queueConfigWrite (119, 3); p.core.midiSendScan(); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>&)
              {
                  EXPECT_EQ (console.getRegister (119), 5u);
              },
              { "/cmd/config 119 5" } },
            { "ModesOfEveryBankUnderAModeForTheZone",
              joined ({ "/cmd/mode 0 -1 2", "/cmd/mode 1 16 3" }, modeForEachChannel (0, 48, 2)),
              [] (PageSide& p) { p.link.sendZoneAutomationModeGlobal (1, 1); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>&)
              {
                  // The plug-in's later mode for one strip carries the page's modes for the rest of its bank.
                  for (int channel = 0; channel < 96; ++channel)
                      EXPECT_EQ (console.getZoneMode (channel, 0), channel == 18 ? 4 : 1) << channel;

                  EXPECT_EQ (console.getZoneMode (16, 1), 3);
              },
              { "/cmd/mode 0 18 4" } },
            { "ModeForTheZoneUnderTheOperatorsModeOfABank",
              { "/cmd/mode 0 -1 2" },
              [] (PageSide& p) { sendOperatorBankModes (p.link, 0, 1, 1); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>&)
              {
                  expectOperatorsBankInThePluginsZone (console);
              } },
            { "PressesAndRequests",
              { "/read/objects 8 4", "/cmd/config 126 5", "/cmd/config 38 53", "/cmd/config 124 40", "/cmd/config 33 1" },
              [] (PageSide& p) { p.core.sendDirect (126, 0); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>& received)
              {
                  auto indexOfWrite = [&received] (int reg, int value)
                  {
                      return lastIndexOf (received, [=] (auto& m) { return registerWriteOf (m) == std::pair<int, int> (reg, value); });
                  };

                  EXPECT_EQ (countWrites (received, 126, 0), 1);
                  EXPECT_EQ (countWrites (received, 126, 5), 1);
                  EXPECT_EQ (countWrites (received, 38, 53), 1);
                  EXPECT_EQ (countWrites (received, 124, 40), 1);
                  EXPECT_EQ (countWrites (received, 33, 1), 1);
                  EXPECT_EQ (console.getRegister (10), 0u);

                  const auto objects = lastIndexOf (received, [] (auto& m) { return typeOf (m) == 0x02 && payloadOf (m)[0] == 1; });
                  EXPECT_GE (objects, 0);
                  EXPECT_LT (objects, indexOfWrite (126, 5));
                  EXPECT_LT (indexOfWrite (126, 5), indexOfWrite (38, 53));
                  EXPECT_LT (indexOfWrite (38, 53), indexOfWrite (124, 40));
                  EXPECT_LT (indexOfWrite (124, 40), indexOfWrite (33, 1));
              } },
            { "LevelsUnderConsoleUnity",
              { "/read/fader 0 1" + levels500, "/read/fader 2 1" + levels300 },
              [] (PageSide& p) { p.core.consoleUnity(); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>&)
              {
                  for (int channel = 8; channel < 16; ++channel)
                  {
                      EXPECT_EQ (console.getFaderLevel (channel, 1), 100) << channel;
                      EXPECT_EQ (console.getFaderLevel (channel, 2), 300) << channel;
                  }
              } },
            { "CutsUnderAClearCutsScene",
              { "/read/cut 1 1 255", "/read/cut 3 1 129", "/read/fader 0 1" + levels500 },
              [] (PageSide& p) { p.scenes.loadUtility (MixSceneEngine::clearCuts); },
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>&)
              {
                  for (int channel = 8; channel < 16; ++channel)
                  {
                      EXPECT_FALSE (console.getCut (channel, false)) << channel;
                      EXPECT_FALSE (console.getCut (channel, true)) << channel;
                      EXPECT_EQ (console.getFaderLevel (channel, 1), 500) << channel;
                  }
              } },
        };
    }
}

/** The plug-in's commands have been read from the pipe but wait for the message thread when the page gives
    its command for the same target: the page's command must stay the last for it, while every press and
    request of the plug-in's still reaches the console, in order. */
class HeldPluginCommand  : public ConsoleAndPlugin,
                           public ::testing::WithParamInterface<HeldCase>
{
};

TEST_P (HeldPluginCommand, IsNotSentAfterThePagesCommandForTheSameTarget)
{
    const auto& c = GetParam();

    for (auto& line : c.pluginSends)
        ASSERT_TRUE (plugin->commandHoldingMessages ("send " + line));

    ASSERT_TRUE (waitUntilReadAndHeld (c.pluginSends.size()));

    PageSide page { core, *link, scenes };
    c.page (page);

    for (auto& line : c.pluginSendsAfter)
        ASSERT_TRUE (plugin->command ("send " + line));

    // The plug-in's commands are handled in order, so once its last has reached the console (a register
    // write, taken whether or not MIX is on), every command before it has been handled.
    ASSERT_TRUE (plugin->command ("send /cmd/config 97 1"));
    ASSERT_TRUE (pumpUntil ([this] { return console.getRegister (97) == 1; }));

    ASSERT_NO_FATAL_FAILURE (settle());
    c.check (console, console.getReceived());
}

INSTANTIATE_TEST_SUITE_P (Targets, HeldPluginCommand, ::testing::ValuesIn (heldCases()),
                          [] (const auto& info) { return info.param.name; });

//==============================================================================
namespace
{
    constexpr int floodedRegister = 22;

    struct FloodCase
    {
        std::string name;
        bool messageThreadHeld;     // the program handles nothing of the flood before the operator acts
        int floodFrames;
    };

    std::ostream& operator<< (std::ostream& os, const FloodCase& c) { return os << c.name; }
}

/** The plug-in writes one register as fast as the pipe takes it and stops; the operator writes it while the
    pipe itself still holds frames the plug-in wrote before. Those are older than the operator's command and
    must not follow it to the console. */
class FloodBeforeTheOperator  : public ConsoleAndPlugin,
                                public ::testing::WithParamInterface<FloodCase>
{
};

TEST_P (FloodBeforeTheOperator, LeavesTheOperatorsValueLast)
{
    const auto& c = GetParam();
    const auto& backlog = server->getInboundBacklog();
    const auto flood = "flood " + juce::String (c.floodFrames) + " 1000000 " + juce::String (floodedRegister);

    // The flood must end before the operator acts, so the FIFO gets room for all of it.
    ASSERT_TRUE (HeldPluginReader::makeRoomForAFlood());
    HeldPluginReader reader (backlog);

    if (c.messageThreadHeld)
    {
        // The reader fills the backlog and stops; the rest of the flood stays in the pipe's buffer.
        ASSERT_TRUE (plugin->commandHoldingMessages (flood));
        ASSERT_TRUE (plugin->commandHoldingMessages ("flood-wait"));
        ASSERT_TRUE (waitUntilReadAndHeld (backlog->getLimit()));
    }
    else
    {
        // The whole flood goes into the pipe while the reader is held; then the reader takes in its first frames
        // and is held again, and the program handles those as it keeps up, queueing them for the wire, which
        // sends them one a millisecond. The rest of the flood is still in the pipe when the operator acts.
        constexpr int framesLetIn = 64;
        reader.hold();
        ASSERT_TRUE (plugin->commandHoldingMessages (flood));
        ASSERT_TRUE (plugin->commandHoldingMessages ("flood-wait"));

        ASSERT_TRUE (reader.letIn (framesLetIn));
        reader.hold();

        ASSERT_TRUE (pumpUntil ([this, &backlog]
        {
            // Every frame let in has been handled once only the test's places and the commands' own are held.
            const auto received = console.getReceived();
            const bool oneSent = std::any_of (received.begin(), received.end(), [] (auto& m) { return registerWriteOf (m).first == floodedRegister; });
            return oneSent && backlog->getNumHeld() == backlog->getLimit() + link->getNumPluginCommandsQueued();
        }));
    }

    const auto waitingInThePipe = backlog->markWritten() - backlog->getStreamPosition();
    core.sendDirect (floodedRegister, 1000);
    ASSERT_GT (waitingInThePipe, 0u);
    reader.release();

    ASSERT_TRUE (plugin->command ("send /cmd/config 97 1"));
    ASSERT_TRUE (pumpUntil ([this] { return console.getRegister (97) == 1; }));
    ASSERT_NO_FATAL_FAILURE (settle());

    const auto received = console.getReceived();
    EXPECT_EQ (console.getRegister (floodedRegister), 1000u);
    const auto last = lastIndexOf (received, [] (auto& m) { return registerWriteOf (m).first == floodedRegister; });
    ASSERT_GE (last, 0);
    EXPECT_EQ (registerWriteOf (received[(size_t) last]).second, 1000);
    EXPECT_EQ (countWrites (received, floodedRegister, 1000), 1);
}

INSTANTIATE_TEST_SUITE_P (Orders, FloodBeforeTheOperator,
                          ::testing::Values (FloodCase { "ProgramKeepingUp", false, 600 },
                                             FloodCase { "MessageThreadHeld", true, 300 }),
                          [] (const auto& info) { return info.param.name; });

/** The operator's register write waits in the register queue for the high-resolution tick; the plug-in
    writes the same register after the operator acted, before that tick. The plug-in's write is the newer
    and must be what the console keeps, whether it had gone out before the tick or was still waiting. */
class PluginWriteAfterTheClick  : public ConsoleAndPlugin,
                                  public ::testing::WithParamInterface<bool>
{
};

TEST_P (PluginWriteAfterTheClick, IsWhatTheConsoleKeeps)
{
    const bool heldUntilTheTick = GetParam();

    core.queueConfigWrite (119, 3);

    if (heldUntilTheTick)
    {
        ASSERT_TRUE (plugin->commandHoldingMessages ("send /cmd/config 119 5"));
        ASSERT_TRUE (waitUntilReadAndHeld (1));
    }
    else
    {
        ASSERT_TRUE (plugin->command ("send /cmd/config 119 5"));
        ASSERT_TRUE (pumpUntil ([this] { return console.getRegister (119) == 5; }));
    }

    core.midiSendScan();

    ASSERT_TRUE (plugin->command ("send /cmd/config 97 1"));
    ASSERT_TRUE (pumpUntil ([this] { return console.getRegister (97) == 1; }));
    ASSERT_NO_FATAL_FAILURE (settle());

    EXPECT_EQ (console.getRegister (119), 5u);
    EXPECT_EQ (countWrites (console.getReceived(), 119, 5), 1);
}

INSTANTIATE_TEST_SUITE_P (Orders, PluginWriteAfterTheClick, ::testing::Values (false, true),
                          [] (const auto& info) { return info.param ? std::string ("HeldUntilTheTick") : std::string ("SentBeforeTheTick"); });

//==============================================================================
namespace
{
    /** When the plug-in's write to another strip of a bank, made just after the operator's click on "0 dB",
        is handled, against the scene. */
    enum class WriteAfterTheClick
    {
        pendingWhenTheSceneIsSent,      // handled with the strip written before the click, both still pending
        sentBeforeTheScene,             // already on the console when the scene, dated at the click, goes out
        beforeTheConsoleAnswersTheScene // once the scene has gone out, while the console's last report is older
    };

    std::ostream& operator<< (std::ostream& os, WriteAfterTheClick w) { return os << (int) w; }

    constexpr int beforeTheClick = 644, afterTheClick = 609, sceneLevel = 100;

    /** The level a trial starts strip s of a bank at: never one of the levels the trial sends. */
    int startLevel (int bank, int strip)       { return 400 + 10 * strip + bank; }

    juce::String faderWrite (int bank, int mask, const std::function<int (int strip)>& levelOf)
    {
        auto line = "send /read/fader 0 " + juce::String (bank) + " " + juce::String (mask);

        for (int s = 0; s < 8; ++s)
            line << " " << levelOf (s);

        return line;
    }

    std::array<int, 8> levelsOf (const juce::MidiMessage& m)
    {
        const auto p = payloadOf (m);
        std::array<int, 8> levels {};

        for (size_t s = 0; s < 8; ++s)
            levels[s] = (p[2 + 2 * s] << 7) | p[3 + 2 * s];

        return levels;
    }
}

/** A 48-channel console: the plug-in moves faders; its last write before "0 dB" is clicked is one strip of each
    bank, and just after the click it writes another strip of the same bank. Every other strip of every bank must
    end at the scene's level, and no frame with an older level may follow the scene, whichever way the plug-in's
    write after the click meets the scene. */
class ZeroDecibelsUnderPluginWrites  : public ConsoleAndPlugin,
                                       public ::testing::WithParamInterface<WriteAfterTheClick>
{
protected:
    ZeroDecibelsUnderPluginWrites() : ConsoleAndPlugin (48) {}

    static constexpr int banks = 6;

    /** Lets the ticks flush whatever is pending and waits until it has all left for the console. */
    void sendWhatIsPending()
    {
        ASSERT_TRUE (pumpUntil ([this]
        {
            core.messageTick();
            return ! core.pending.hasPendingBanks() && link->getNumQueued() == 0;
        }, patientWaitMs));
    }

    /** The plug-in writes one strip of every bank; returns once the core has handled all of it, as pending. */
    void pluginWritesStrip (int strip, int level)
    {
        for (int bank = 0; bank < banks; ++bank)
            ASSERT_TRUE (plugin->command (faderWrite (bank, 1 << strip, [level] (int) { return level; })));

        ASSERT_TRUE (pumpUntil ([this, strip] { return (core.pending.getFaderBank (false, banks - 1).mask & (1 << strip)) != 0; }));
    }

    /** Every fader at its start level, on the console and as the core last heard it reported. */
    void startFromKnownLevels()
    {
        console.setSilent (false);

        for (int bank = 0; bank < banks; ++bank)
            ASSERT_TRUE (plugin->command (faderWrite (bank, 255, [bank] (int s) { return startLevel (bank, s); })));

        ASSERT_TRUE (pumpUntil ([this] { return core.pending.getFaderBank (false, banks - 1).dirty == 1; }));
        ASSERT_NO_FATAL_FAILURE (sendWhatIsPending());
        ASSERT_TRUE (pumpUntil ([this]
        {
            for (int c = 0; c < banks * 8; ++c)
                if (core.channels.getLargeFaderHwLevel (c) != (juce::uint32) startLevel (c / 8, c % 8))
                    return false;

            return true;
        }));
    }
};

TEST_P (ZeroDecibelsUnderPluginWrites, EveryOtherStripEndsAtTheScenesLevel)
{
    for (int trial = 0; trial < 10; ++trial)
    {
        SCOPED_TRACE ("trial " + std::to_string (trial));
        const int before = trial % 8, after = (trial + 3) % 8;

        ASSERT_NO_FATAL_FAILURE (startFromKnownLevels());
        console.clearReceived();

        ASSERT_NO_FATAL_FAILURE (pluginWritesStrip (before, beforeTheClick));

        if (GetParam() != WriteAfterTheClick::pendingWhenTheSceneIsSent)
            ASSERT_NO_FATAL_FAILURE (sendWhatIsPending());

        if (GetParam() == WriteAfterTheClick::beforeTheConsoleAnswersTheScene)
        {
            // The console takes the scene but does not answer it yet: its last report is from before the click.
            console.setSilent (true);
            ASSERT_TRUE (scenes.loadUtility (MixSceneEngine::zeroDecibels));
            ASSERT_NO_FATAL_FAILURE (sendWhatIsPending());
            ASSERT_NO_FATAL_FAILURE (pluginWritesStrip (after, afterTheClick));
        }
        else
        {
            // The click dates the scene; the plug-in's write made after it is handled before the scene goes out.
            const auto click = core.markPluginWritten();
            ASSERT_NO_FATAL_FAILURE (pluginWritesStrip (after, afterTheClick));

            if (GetParam() == WriteAfterTheClick::sentBeforeTheScene)
                ASSERT_NO_FATAL_FAILURE (sendWhatIsPending());

            ASSERT_TRUE (scenes.loadUtility (MixSceneEngine::zeroDecibels, click));
        }

        ASSERT_NO_FATAL_FAILURE (sendWhatIsPending());
        console.setSilent (false);

        // The console takes what it receives in order: once it has taken a register write sent after everything
        // else, its faders stand where the frames before put them.
        core.sendDirect (98, trial + 1);
        ASSERT_TRUE (pumpUntil ([this, trial] { return console.getRegister (98) == (juce::uint32) (trial + 1); }));

        for (int c = 0; c < banks * 8; ++c)
            EXPECT_EQ (console.getFaderLevel (c, 1), c % 8 == after ? afterTheClick : sceneLevel) << "channel " << c;

        const auto received = console.getReceived();

        for (int bank = 0; bank < banks; ++bank)
        {
            const auto scene = lastIndexOf (received, [bank] (auto& m) { return isSceneBank (m, bank); });
            ASSERT_GE (scene, 0) << "bank " << bank;

            for (auto i = (size_t) scene + 1; i < received.size(); ++i)
                if (isLevels (received[i], bank, 1))
                    for (int s = 0; s < 8; ++s)
                        if (s != after)
                            EXPECT_EQ (levelsOf (received[i])[(size_t) s], sceneLevel)
                                << "bank " << bank << " strip " << s << ": an older level after the scene";
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Orders, ZeroDecibelsUnderPluginWrites,
                          ::testing::Values (WriteAfterTheClick::pendingWhenTheSceneIsSent, WriteAfterTheClick::sentBeforeTheScene,
                                             WriteAfterTheClick::beforeTheConsoleAnswersTheScene),
                          [] (const auto& info)
                          {
                              switch (info.param)
                              {
                                  case WriteAfterTheClick::pendingWhenTheSceneIsSent:       return std::string ("PendingWhenTheSceneIsSent");
                                  case WriteAfterTheClick::sentBeforeTheScene:              return std::string ("SentBeforeTheScene");
                                  case WriteAfterTheClick::beforeTheConsoleAnswersTheScene: return std::string ("BeforeTheConsoleAnswersTheScene");
                              }

                              return std::string();
                          });
