#include <gtest/gtest.h>
#include "StandInCoreTest.h"
#include "WatchedPorts.h"

#include <atomic>

namespace
{
    /** The level the plug-in stand-in's "playback" gives strip s in its i-th command. */
    int playbackLevel (int i, int strip)
    {
        return (i * 7 + strip * 111) % 1024;
    }

    std::vector<int> payloadOf (const juce::MidiMessage& m)
    {
        std::vector<int> payload;
        const auto* d = m.getSysExData();

        for (int i = 1; i < m.getSysExDataSize(); ++i)
            payload.push_back (d[i]);

        return payload;
    }

    /** Type byte first, then the payload, of every frame of this type the console received. */
    std::vector<std::vector<int>> framesOfType (const std::vector<juce::MidiMessage>& received, int type)
    {
        std::vector<std::vector<int>> frames;

        for (auto& m : received)
            if (m.isSysEx() && m.getSysExDataSize() >= 2 && m.getSysExData()[1] == type)
                frames.push_back (payloadOf (m));

        return frames;
    }

    /** Runs the core's message-thread tick every millisecond while the test pumps the message loop, and
        checks after every tick that no bank has two frames of one kind waiting in the send queue. */
    struct CheckedTicks  : public juce::Timer
    {
        CheckedTicks (ConsoleCore& c, MidiController& l) : core (c), link (l)  { startTimer (1); }
        ~CheckedTicks() override                                                { stopTimer(); }

        void timerCallback() override
        {
            core.messageTick();

            for (int bank = 0; bank < 12; ++bank)
            {
                for (int kind : { 1, 2 })
                    mostWaiting = juce::jmax (mostWaiting, link.countWaitingFaderLevels (bank, kind));

                for (bool small : { false, true })
                    mostWaiting = juce::jmax (mostWaiting, link.countWaitingCutStates (bank, small));

                for (int zone = 0; zone < 5; ++zone)
                    mostWaiting = juce::jmax (mostWaiting, link.countWaitingZoneModes (zone, bank));
            }
        }

        ConsoleCore& core;
        MidiController& link;
        int mostWaiting = 0;
    };
}

/** The core between a stand-in console and the plug-in stand-in, with the plug-in playing back automation. */
class CorePlaybackLoad  : public StandInCoreTest
{
protected:
    CorePlaybackLoad() : StandInCoreTest ("brisvane_load", 96)
    {
        linkPorts = &watchedPorts;
    }

    void SetUp() override
    {
        StandInCoreTest::SetUp();
        link->stopTimer();
        heldLink = link.get();

        ASSERT_NO_FATAL_FAILURE (connectWithMixOnAndPlugin());
    }

    void TearDown() override
    {
        holdingTheWire = false;
        StandInCoreTest::TearDown();
    }

    static constexpr int busyRegister = 22;

    /** While set, each of the page's writes of busyRegister that reaches the console queues another behind
        whatever waits, so the page's writes hold the plug-in's frames back for as long as the test needs,
        however slowly a loaded machine gets through its steps. */
    std::atomic<bool> holdingTheWire { false };
    std::atomic<int> wireHoldWrites { 0 };
    std::atomic<MidiController*> heldLink { nullptr };

    WatchedPorts watchedPorts { ports, [this] (const juce::MidiMessage& m)
    {
        if (holdingTheWire && m.isSysEx() && m.getSysExDataSize() >= 3 && m.getSysExData()[1] == 0x04
             && m.getSysExData()[2] == busyRegister)
            heldLink.load()->sendConfigUpdate ((juce::uint8) busyRegister, ++wireHoldWrites);
    } };
};

TEST_F (CorePlaybackLoad, FasterThanTheWireEveryBankEndsOnItsLastLevelsAndNoEventIsLost)
{
    // Four commands a millisecond over all 12 banks of both faders: about eight times what the wire
    // carries as frames; a register write and a switch press after every 50th command.
    constexpr int commands = 2400, eventEvery = 50, events = commands / eventEvery;
    CheckedTicks ticks (core, *link);

    ASSERT_TRUE (plugin->command ("playback " + juce::String (commands) + " 250 0,2 " + juce::String (eventEvery), patientWaitMs));

    // The last command naming each bank and fader kind.
    std::array<std::array<int, 12>, 2> lastCommand {};

    for (int i = 0; i < commands; ++i)
        lastCommand[(size_t) ((i / 12) % 2)][(size_t) (i % 12)] = i;

    auto everyLevelArrived = [&]
    {
        for (int kind = 1; kind <= 2; ++kind)
            for (int channel = 0; channel < 96; ++channel)
                if (console.getFaderLevel (channel, kind)
                     != playbackLevel (lastCommand[(size_t) kind - 1][(size_t) channel / 8], channel % 8))
                    return false;

        return true;
    };

    ASSERT_TRUE (pumpUntil (everyLevelArrived, patientWaitMs));
    ASSERT_TRUE (pumpUntil ([this] { return link->getNumQueued() == 0; }, patientWaitMs));

    EXPECT_EQ (ticks.mostWaiting, 1);
    EXPECT_LT (link->getQueueHighWaterMark(), 24 + 2 * events);

    // Every register write and every switch press arrived, in the order the plug-in sent them.
    const auto received = console.getReceived();
    std::vector<int> writes, presses;

    for (auto& f : framesOfType (received, 4))
        if (f[1] == 21)
            writes.push_back (f[5]);

    for (auto& f : framesOfType (received, 2))
        for (int s = 0; s < 8; ++s)
            if (f[(size_t) (2 + 4 * s)] != 0 || f[(size_t) (3 + 4 * s)] != 0)
                presses.push_back (f[1] * 8 + s);

    std::vector<int> expectedWrites, expectedPresses;

    for (int k = 0; k < events; ++k)
    {
        expectedWrites.push_back (k);
        expectedPresses.push_back (k % 96);
    }

    EXPECT_EQ (writes, expectedWrites);
    EXPECT_EQ (presses, expectedPresses);

    // Far fewer frames than commands: a waiting bank merges what the plug-in sends.
    EXPECT_LT (framesOfType (received, 1).size(), (size_t) commands);
}

TEST_F (CorePlaybackLoad, StripsNamedBeforeAndAfterABlockedFlushBothArrive)
{
    // The page's register writes ahead of everything the flush queues, held until the flushes below are done.
    holdingTheWire = true;

    for (int i = 0; i < 100; ++i)
        core.sendDirect (busyRegister, i);

    ASSERT_TRUE (plugin->command ("send /read/fader 0 3 128 0 0 0 0 0 0 0 5"));
    ASSERT_TRUE (pumpUntil ([this] { return core.pending.getFaderBank (false, 3).mask == 128; }));
    core.messageTick();
    core.messageTick();
    ASSERT_EQ (link->countWaitingFaderLevels (3, 1), 1);

    // Named while the first frame waits: the flushes hold the bank back and it keeps what was named.
    ASSERT_TRUE (plugin->command ("send /read/fader 0 3 1 100 0 0 0 0 0 0 0"));
    ASSERT_TRUE (pumpUntil ([this] { return core.pending.getFaderBank (false, 3).mask == 1; }));
    core.messageTick();
    core.messageTick();
    ASSERT_TRUE (plugin->command ("send /read/fader 0 3 2 0 200 0 0 0 0 0 0"));
    ASSERT_TRUE (pumpUntil ([this] { return core.pending.getFaderBank (false, 3).mask == 3; }));
    core.messageTick();
    core.messageTick();

    ASSERT_EQ (link->countWaitingFaderLevels (3, 1), 1) << "the page's writes did not hold the first frame back";
    EXPECT_EQ (core.pending.getFaderBank (false, 3).dirty, 1);
    holdingTheWire = false;

    ASSERT_TRUE (pumpUntil ([this] { return link->countWaitingFaderLevels (3, 1) == 0; }, patientWaitMs));
    core.messageTick();
    core.messageTick();
    ASSERT_TRUE (pumpUntil ([this] { return link->getNumQueued() == 0; }, patientWaitMs));

    const auto levels = framesOfType (console.getReceived(), 1);
    ASSERT_EQ (levels.size(), 2u);
    EXPECT_EQ (levels[0], (std::vector<int> { 1, 3, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5 }));
    // Strip 7 keeps the level of the first frame, the newest the program knows for it, though the console had
    // not yet reported it when the second was filled.
    EXPECT_EQ (levels[1], (std::vector<int> { 1, 3, 1, 0, 100, 1, 72, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5 }));
}
