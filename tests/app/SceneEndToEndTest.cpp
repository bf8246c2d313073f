#include <gtest/gtest.h>
#include "core/MixSceneEngine.h"
#include "link/PluginClientProcess.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"
#include "ScopedIpcPipe.h"

/** A scene saved, the console's faders moved, the scene loaded: through the stand-in console and the plug-in stand-in. */
class SceneEndToEnd  : public ::testing::Test
{
protected:
    void SetUp() override
    {
        project.createDirectory();
        ports.addConsole (console);
        link = std::make_unique<MidiController> (ports);
        server = std::make_unique<SimplifiedIPCServer>();
        core.setLinks (link.get(), server.get());
        link->addListener (&core);
        server->setListener (&core);
        server->startServer();
        core.applySystemInfo (7, 16);

        link->timerCallback();
        ASSERT_TRUE (link->connected.load());
        console.sendHeartbeat();
        ASSERT_TRUE (pumpUntil ([this] { return core.hardwareAlive.load() && core.systemSize.load() == 16; }));

        plugin = std::make_unique<PluginClientProcess>();
        ASSERT_TRUE (plugin->waitUntilConnected());
        ASSERT_TRUE (plugin->command ("send /hb"));
        ASSERT_TRUE (pumpUntil ([this] { return core.isPluginAlive(); }));
    }

    void TearDown() override
    {
        plugin.reset();
        link->removeListener (&core);
        core.setLinks (nullptr, nullptr);
        server.reset();
        link.reset();
        ports.removeConsole (console);
        project.getParentDirectory().deleteRecursively();
    }

    /** The banks of the snapshot messages the console received, in order, with their first strip's level. */
    std::vector<std::pair<int, int>> snapshotsReceived()
    {
        std::vector<std::pair<int, int>> banks;

        for (const auto& m : console.getReceived())
            if (m.isSysEx() && m.getSysExDataSize() == 35 && m.getSysExData()[1] == 0x07)
                banks.emplace_back (m.getSysExData()[2] & 0x0F, (m.getSysExData()[3] << 7) | m.getSysExData()[4]);

        return banks;
    }

    ScopedIpcPipe pipe { "brisvane_scene" };
    juce::File project = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getNonexistentChildFile ("scene_end_to_end", {}).getChildFile ("Song");
    SimulatedMidiPortSystem ports;
    StandInConsole console { "Quorvella 9k", 16 };
    std::unique_ptr<MidiController> link;
    std::unique_ptr<SimplifiedIPCServer> server;
    std::unique_ptr<PluginClientProcess> plugin;
    ConsoleCore core;
    MixSceneEngine engine { core };
};

TEST_F (SceneEndToEnd, SaveMoveLoadReachesTheConsoleBankByBankAndThePlugin)
{
    console.sendFaderLevels (0, 1, { 100, 110, 120, 130, 140, 150, 160, 170 });
    console.sendFaderLevels (1, 1, { 200, 210, 220, 230, 240, 250, 260, 270 });
    ASSERT_TRUE (pumpUntil ([this] { return core.channels.getLargeFaderLevel (15) == 270; }));
    ASSERT_EQ (engine.save (project, 0, 0, {}), MixSceneEngine::SaveResult::saved);

    console.sendFaderLevels (0, 1, { 900, 900, 900, 900, 900, 900, 900, 900 });
    console.sendFaderLevels (1, 1, { 900, 900, 900, 900, 900, 900, 900, 900 });
    ASSERT_TRUE (pumpUntil ([this] { return core.channels.getLargeFaderLevel (15) == 900; }));
    plugin->takeMessages();
    console.clearReceived();

    ASSERT_TRUE (engine.load (project, 0, 0, {}));

    ASSERT_TRUE (console.waitForReceived ([] (auto& r) { return r.size() >= 3; }, 3000));
    EXPECT_EQ (snapshotsReceived(), (std::vector<std::pair<int, int>> { { 0, 100 }, { 1, 200 } }));

    const auto lines = plugin->collectMessagesUntil ("/state/objects i:15");
    ASSERT_FALSE (lines.isEmpty());

    juce::StringArray states;
    for (const auto& line : lines)
        if (const auto m = PluginClientProcess::describedMessage (line); m.startsWith ("/state/"))
            states.add (m);

    EXPECT_TRUE (states.contains ("/state/fader i:0 i:0 i:100"));
    EXPECT_TRUE (states.contains ("/state/fader i:0 i:15 i:270"));
    EXPECT_TRUE (states.contains ("/state/cut i:1 i:7 i:0"));
    EXPECT_TRUE (states.contains ("/state/objects i:15 i:0"));
    EXPECT_EQ (core.channels.getLargeFaderLevel (9), 210u);
}
