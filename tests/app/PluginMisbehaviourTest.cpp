#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "link/PluginClientProcess.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"
#include "standin/StandInTrafficLog.h"
#include "ScopedSharedRoot.h"

#include <algorithm>
#include <sys/stat.h>
#include <set>

namespace
{
    ino_t inodeOf (const juce::String& path)
    {
        struct stat info;
        return lstat (path.toRawUTF8(), &info) == 0 ? info.st_ino : 0;
    }

    /** The subject of a state message, e.g. "/state/mode i:3 i:17" for "/state/mode i:3 i:17 i:2". */
    juce::String subjectOf (const juce::String& message)
    {
        return message.upToLastOccurrenceOf (" ", false, false);
    }

    /** Every state message subject a full resync of the channels covers. */
    std::set<juce::String> resyncSubjects (int channels)
    {
        std::set<juce::String> subjects;

        for (int c = 0; c < channels; ++c)
        {
            const auto channel = " i:" + juce::String (c);

            for (int zone = 0; zone < 5; ++zone)
                subjects.insert ("/state/mode i:" + juce::String (zone) + channel);

            subjects.insert ("/state/fader i:0" + channel);
            subjects.insert ("/state/fader i:2" + channel);
            subjects.insert ("/state/cut i:1" + channel);
            subjects.insert ("/state/cut i:3" + channel);
            subjects.insert ("/state/objects" + channel);
        }

        return subjects;
    }
}

/** The whole program over simulated ports, with a stand-in console that sends a heartbeat every 100 ms. */
class PluginMisbehaviour  : public ::testing::Test
{
protected:
    void SetUp() override
    {
        simulated.addConsole (console);
        console.setHeartbeatPeriodMs (100);
        main = std::make_unique<MainComponent> (ports);

        ASSERT_TRUE (pumpUntil ([this] { return main->getCore().hardwareAlive.load() && main->getSystemSize() == 48; }, patientWaitMs));
    }

    void TearDown() override
    {
        plugin.reset();
        main.reset();
        console.setHeartbeatPeriodMs (0);
        simulated.removeConsole (console);
    }

    void connectPlugin (bool writeOnly)
    {
        plugin = std::make_unique<PluginClientProcess> (writeOnly);
        ASSERT_TRUE (plugin->waitUntilConnected());
        ASSERT_TRUE (plugin->command ("send /hb"));
        ASSERT_TRUE (pumpUntil ([this] { return main->getCore().isPluginAlive(); }));
    }

    /** Reads what the plug-in receives until every subject has arrived; the last message of each subject. The
        plug-in is heard once a second meanwhile, as a live one is, so the program holds it present however long
        a busy machine takes to hand it everything; the bound only ends a delivery that never comes. */
    std::map<juce::String, juce::String> receiveUntilCovered (const std::set<juce::String>& subjects)
    {
        std::map<juce::String, juce::String> latest;
        const auto end = juce::Time::getMillisecondCounter() + 60000;
        auto nextHeartbeat = juce::Time::getMillisecondCounter() + 1000;

        while (juce::Time::getMillisecondCounter() < end)
        {
            if (juce::Time::getMillisecondCounter() >= nextHeartbeat)
            {
                EXPECT_TRUE (plugin->command ("send /hb"));
                nextHeartbeat = juce::Time::getMillisecondCounter() + 1000;
            }

            for (const auto& line : plugin->takeMessages (20))
            {
                const auto message = PluginClientProcess::describedMessage (line);
                latest[subjectOf (message)] = message;
            }

            if (std::all_of (subjects.begin(), subjects.end(), [&] (const auto& s) { return latest.count (s) > 0; }))
                break;
        }

        return latest;
    }

    ScopedProgramEnvironment environment { "brisvane_misbehaviour" };
    juce::TemporaryFile trafficLog;
    SimulatedMidiPortSystem simulated;
    StandInTrafficLog ports { simulated, trafficLog.getFile() };
    StandInConsole console { "Quorvella 9k", 48 };
    std::unique_ptr<MainComponent> main;
    std::unique_ptr<PluginClientProcess> plugin;
};

TEST_F (PluginMisbehaviour, APluginThatWritesButNeverReadsFreezesNothingAndGetsTheWholeStateOnceItReads)
{
    connectPlugin (true);
    auto& core = main->getCore();
    const auto logBefore = trafficLog.getFile().loadFileAsString().length();

    {
        auto& pluginLink = *core.getPluginLink();
        size_t mostWaiting = 0;
        const auto end = juce::Time::getMillisecondCounter() + 10000;
        auto nextHeartbeat = juce::Time::getMillisecondCounter() + 1000;

        // Ten seconds of a plug-in that is heard once a second and reads nothing, while the console's faders move.
        for (int step = 0; juce::Time::getMillisecondCounter() < end; ++step)
        {
            if (juce::Time::getMillisecondCounter() >= nextHeartbeat)
            {
                ASSERT_TRUE (plugin->command ("send /hb"));
                nextHeartbeat += 1000;
            }

            std::array<juce::uint16, 8> levels;
            levels.fill ((juce::uint16) (step % 1000));
            console.sendFaderLevels (step % 6, 1, levels);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
            mostWaiting = std::max (mostWaiting, pluginLink.getNumWaitingFrames());
        }

        // Once the pipe was full, the state messages of at least one whole report of eight faders waited
        // for the pipe's writer together, within the queue's bound: no send waited for the plug-in to read.
        EXPECT_GE (mostWaiting, (size_t) 8);
        EXPECT_LE (mostWaiting, SimplifiedIPCServer::maxWaitingMessages);
    }

    // The console link never noticed.
    EXPECT_TRUE (core.midiConnected.load());
    EXPECT_TRUE (core.hardwareAlive.load());
    const auto logDuring = trafficLog.getFile().loadFileAsString().substring (logBefore);
    EXPECT_FALSE (logDuring.contains ("close-")) << logDuring.substring (0, 2000);
    EXPECT_FALSE (logDuring.contains ("open-")) << logDuring.substring (0, 2000);

    // Once it reads, it has the whole state, with every fader as the console last moved it. Heard just before,
    // it is present when its reading lets the waiting frames go, whatever time the checks above took.
    ASSERT_TRUE (plugin->command ("send /hb"));
    ASSERT_TRUE (plugin->command ("open-out"));
    const auto subjects = resyncSubjects (48);
    const auto latest = receiveUntilCovered (subjects);

    for (const auto& subject : subjects)
        EXPECT_EQ (latest.count (subject), 1u) << subject;

    for (int c = 0; c < 48; ++c)
        EXPECT_EQ (latest.at ("/state/fader i:0 i:" + juce::String (c)),
                   "/state/fader i:0 i:" + juce::String (c) + " i:" + juce::String (core.channels.getLargeFaderLevel (c)));
}

TEST_F (PluginMisbehaviour, APluginSilentForSevenSecondsIsGreetedThroughTheSameFifosOnItsNextHeartbeat)
{
    connectPlugin (false);
    const auto fifoIn = inodeOf (SimplifiedIPCServer::getPipePath() + "_in");
    const auto fifoOut = inodeOf (SimplifiedIPCServer::getPipePath() + "_out");

    // Seven seconds without a frame: the plug-in is reported gone.
    ASSERT_TRUE (pumpUntil ([this] { return ! main->getCore().pluginConnected.load(); }, patientWaitMs));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (2000);
    EXPECT_EQ (inodeOf (SimplifiedIPCServer::getPipePath() + "_in"), fifoIn);
    EXPECT_EQ (inodeOf (SimplifiedIPCServer::getPipePath() + "_out"), fifoOut);

    plugin->takeMessages();
    ASSERT_TRUE (plugin->command ("send /hb"));
    EXPECT_FALSE (plugin->waitForMessage ("/hb i:7 i:48 i:1 i:1").isEmpty());
    EXPECT_FALSE (plugin->waitForMessage ("/state/config i:10").isEmpty());
    EXPECT_TRUE (main->getCore().pluginConnected.load());
}
