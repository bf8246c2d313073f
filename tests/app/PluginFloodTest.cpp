#include <gtest/gtest.h>
#include "StandInCoreTest.h"
#include "WatchedPorts.h"

#include <mutex>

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
    PluginFlood() : StandInCoreTest ("brisvane_flood", 96)
    {
        linkPorts = &watchedPorts;
    }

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

    /** Called with every message the link sends, on its sending thread, under watchLock; empty for none. */
    WatchedPorts::Watch onSend;
    std::mutex watchLock;

    WatchedPorts watchedPorts { ports, [this] (const juce::MidiMessage& m)
    {
        const std::lock_guard<std::mutex> sl (watchLock);

        if (onSend != nullptr)
            onSend (m);
    } };
};

TEST_F (PluginFlood, ThePagesWritesGoFirstThePluginsWaitBoundedAndAllArriveInOrder)
{
    constexpr int writes = 4000, operatorWrites = 5, floodWritesApart = 400;
    const int bound = SimplifiedIPCServer::maxPluginBacklog;
    PresenceWatch presence (core);

    // The page writes while the link is sending one of the plug-in's writes with half the bound or more
    // of them still waiting, counted under the link's queue lock, which the sender holds while it sends.
    struct OperatorWrite { int floodWriteLeaving; int floodWritesWaiting; };
    std::vector<OperatorWrite> sent;
    const juce::ScopeGuard stopWatching { [this] { const std::lock_guard<std::mutex> sl (watchLock); onSend = nullptr; } };
    std::unique_lock<std::mutex> watching (watchLock);

    onSend = [&] (const juce::MidiMessage& m)
    {
        const auto [reg, value] = registerWriteOf (m);

        if (reg != floodRegister || (int) sent.size() == operatorWrites
             || (! sent.empty() && value < sent.back().floodWriteLeaving + floodWritesApart))
            return;

        if (const auto waiting = link->getNumPluginCommandsQueued(); waiting >= bound / 2)
        {
            core.sendDirect (operatorRegister, (int) sent.size());
            sent.push_back ({ value, waiting });
        }
    };

    watching.unlock();

    ASSERT_TRUE (plugin->command ("flood " + juce::String (writes) + " 20000 " + juce::String (floodRegister)));
    ASSERT_TRUE (plugin->command ("flood-wait", patientWaitMs));
    ASSERT_TRUE (pumpUntil ([this] { return link->getNumQueued() == 0 && console.getRegister (floodRegister) == writes - 1; }, patientWaitMs));

    const auto received = console.getReceived();

    // Every write the plug-in sent reached the console, in the order it sent them.
    std::vector<int> floodWrites, expected;

    for (auto& m : received)
        if (const auto [reg, value] = registerWriteOf (m); reg == floodRegister)
            floodWrites.push_back (value);

    for (int k = 0; k < writes; ++k)
        expected.push_back (k);

    EXPECT_EQ (floodWrites, expected);

    // Each of the page's writes went ahead of every plug-in write still waiting when it was queued: it
    // reached the console right after the one then leaving, where a single queue would have sent at
    // least half the bound of them first.
    watching.lock();
    ASSERT_EQ ((int) sent.size(), operatorWrites);

    for (int i = 0; i < operatorWrites; ++i)
    {
        const auto& w = sent[(size_t) i];
        const auto leaving = std::find_if (received.begin(), received.end(), [&w] (const juce::MidiMessage& m)
                                           { return registerWriteOf (m) == std::pair<int, int> (floodRegister, w.floodWriteLeaving); });
        ASSERT_NE (leaving, received.end()) << i;
        ASSERT_NE (leaving + 1, received.end()) << i;
        EXPECT_EQ (registerWriteOf (*(leaving + 1)), std::make_pair (operatorRegister, i))
            << "page write " << i << " queued while plug-in write " << w.floodWriteLeaving << " was leaving and "
            << w.floodWritesWaiting << " waited";
    }

    watching.unlock();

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
