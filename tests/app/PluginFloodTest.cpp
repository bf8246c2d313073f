#include <gtest/gtest.h>
#include "StandInCoreTest.h"

namespace
{
    constexpr int floodRegister = 21, operatorRegister = 22;

    /** The register and value of a register write the console received; register -1 for any other frame. */
    std::pair<int, int> registerWriteOf (const juce::MidiMessage& m)
    {
        if (! m.isSysEx() || m.getSysExDataSize() < 7 || m.getSysExData()[1] != 0x04)
            return { -1, 0 };

        const auto* d = m.getSysExData();
        return { d[2], (d[3] << 21) | (d[4] << 14) | (d[5] << 7) | d[6] };
    }

    /** The last flood write among the console's first messages; -1 before the first. */
    int lastFloodWrite (const std::vector<juce::MidiMessage>& received, size_t count)
    {
        int last = -1;

        for (size_t i = 0; i < count && i < received.size(); ++i)
            if (const auto [reg, value] = registerWriteOf (received[i]); reg == floodRegister)
                last = value;

        return last;
    }

    /** Watches, on the message thread, whether the core ever counts the plug-in gone. */
    struct PresenceWatch  : public juce::Timer
    {
        explicit PresenceWatch (ConsoleCore& c) : core (c)  { startTimer (5); }
        ~PresenceWatch() override                           { stopTimer(); }

        void timerCallback() override                       { everLost = everLost || ! core.pluginConnected.load(); }

        ConsoleCore& core;
        bool everLost = false;
    };
}

/** The core between a stand-in console and the plug-in stand-in, with the plug-in writing one register
    as fast as it can. */
class PluginFlood  : public StandInCoreTest
{
protected:
    PluginFlood() : StandInCoreTest ("brisvane_flood", 96) {}

    void SetUp() override
    {
        StandInCoreTest::SetUp();
        link->stopTimer();

        ASSERT_NO_FATAL_FAILURE (connectHardware());
        ASSERT_NO_FATAL_FAILURE (connectPlugin());

        // The register read-back of the first heartbeat is over before the flood starts.
        ASSERT_TRUE (pumpUntil ([this]
        {
            const auto received = console.getReceived();
            return link->getNumQueued() == 0 && ! received.empty() && registerWriteOf (received.back()).first == 123;
        }));
        console.clearReceived();
        plugin->takeMessages (200);
    }
};

TEST_F (PluginFlood, ThePagesWritesGoFirstThePluginsWaitBoundedAndAllArriveInOrder)
{
    constexpr int writes = 4000, operatorWrites = 5;
    const int bound = SimplifiedIPCServer::maxPluginBacklog;
    PresenceWatch presence (core);

    ASSERT_TRUE (plugin->command ("flood " + juce::String (writes) + " 20000 " + juce::String (floodRegister)));

    struct OperatorWrite { double sentAt; int floodWritesAhead; int lastFloodWriteBefore; };
    std::vector<OperatorWrite> sent;

    for (int i = 0; i < operatorWrites; ++i)
    {
        // Half the bound or more of the plug-in's writes wait for the wire before each of the page's.
        ASSERT_TRUE (pumpUntil ([this, bound] { return link->getNumPluginCommandsQueued() >= bound / 2; }, 10000)) << i;

        OperatorWrite w;
        w.floodWritesAhead = link->getNumPluginCommandsQueued();
        const auto received = console.getReceived();
        w.lastFloodWriteBefore = lastFloodWrite (received, received.size());
        w.sentAt = juce::Time::getMillisecondCounterHiRes();
        core.sendDirect (operatorRegister, i);
        sent.push_back (w);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    }

    ASSERT_TRUE (plugin->command ("flood-wait", 60000));
    ASSERT_TRUE (pumpUntil ([this] { return link->getNumQueued() == 0 && console.getRegister (floodRegister) == writes - 1; }, 60000));

    const auto received = console.getReceived();

    // Every write the plug-in sent reached the console, in the order it sent them.
    std::vector<int> floodWrites, expected;

    for (auto& m : received)
        if (const auto [reg, value] = registerWriteOf (m); reg == floodRegister)
            floodWrites.push_back (value);

    for (int k = 0; k < writes; ++k)
        expected.push_back (k);

    EXPECT_EQ (floodWrites, expected);

    // Each of the page's writes went ahead of the plug-in's waiting writes: only those already leaving
    // while it was queued came first, where the whole backlog would have in a single queue.
    for (int i = 0; i < operatorWrites; ++i)
    {
        const auto at = std::find_if (received.begin(), received.end(), [i] (const juce::MidiMessage& m)
                                      { return registerWriteOf (m) == std::pair<int, int> (operatorRegister, i); });
        ASSERT_NE (at, received.end()) << i;

        const auto& w = sent[(size_t) i];
        const auto overtakenBy = lastFloodWrite (received, (size_t) (at - received.begin())) - w.lastFloodWriteBefore;
        EXPECT_LT (overtakenBy, 32) << "page write " << i << " waited behind " << overtakenBy << " of "
                                    << w.floodWritesAhead << " plug-in writes";
        EXPECT_LT (at->getTimeStamp() - w.sentAt, 50.0) << "page write " << i;
    }

    // The plug-in's writes waiting for the wire never passed the bound, and did reach it.
    EXPECT_LE (link->getPluginCommandHighWaterMark(), bound);
    EXPECT_GE (link->getPluginCommandHighWaterMark(), bound / 2);

    // The plug-in was never dropped, and the server's heartbeat reached it all along.
    EXPECT_FALSE (presence.everLost);
    EXPECT_TRUE (core.isPluginAlive());
    const auto messages = plugin->takeMessages();
    int heartbeats = 0;

    for (auto& line : messages)
    {
        const auto message = PluginClientProcess::describedMessage (line);
        heartbeats += message == "/hb i:0 i:0" ? 1 : 0;
        EXPECT_FALSE (message.startsWith ("/state/config i:10")) << "the plug-in was greeted again";
    }

    EXPECT_GE (heartbeats, 2);
}
