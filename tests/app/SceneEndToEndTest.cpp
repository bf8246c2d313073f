#include <gtest/gtest.h>
#include "core/MixSceneEngine.h"
#include "StandInCoreTest.h"

/** A scene saved, the console's faders moved, the scene loaded: through the stand-in console and the plug-in stand-in. */
class SceneEndToEnd  : public StandInCoreTest
{
protected:
    SceneEndToEnd() : StandInCoreTest ("brisvane_scene", 16) {}

    void SetUp() override
    {
        project.createDirectory();
        StandInCoreTest::SetUp();

        ASSERT_NO_FATAL_FAILURE (connectHardware());
        // The plug-in connects only after the core sees the hardware alive at size 16, so that its
        // connection starts against the full channel set.
        ASSERT_TRUE (pumpUntil ([this] { return core.hardwareAlive.load() && core.systemSize.load() == 16; }));
        ASSERT_NO_FATAL_FAILURE (connectPlugin());
    }

    void TearDown() override
    {
        StandInCoreTest::TearDown();
        // The parent, which has the unique name, is deleted rather than "Song", so nothing from
        // this run is left in the temporary folder.
        project.getParentDirectory().deleteRecursively();
    }

    /** The banks of the snapshot messages the console received, in order, with their first strip's level. */
    std::vector<std::pair<int, int>> snapshotsReceived()
    {
        std::vector<std::pair<int, int>> banks;

        // Only 35-byte messages whose byte 1 is 0x07 count. The bank is the low nibble of byte 2,
        // and the level is 14 bits from bytes 3 and 4: bytes 1 and 0x48 give 128 + 72 = 200.
        for (const auto& m : console.getReceived())
            if (m.isSysEx() && m.getSysExDataSize() == 35 && m.getSysExData()[1] == 0x07)
                banks.emplace_back (m.getSysExData()[2] & 0x0F, (m.getSysExData()[3] << 7) | m.getSysExData()[4]);

        return banks;
    }

    juce::File project = juce::File::getSpecialLocation (juce::File::tempDirectory)
                             .getChildFile ("scene_end_to_end_" + juce::Uuid().toString()).getChildFile ("Song");
    MixSceneEngine engine { core };
};

TEST_F (SceneEndToEnd, SaveMoveLoadReachesTheConsoleBankByBankAndThePlugin)
{
    // Two banks of eight strips: bank 0 holds strips 0 to 7 and bank 1 holds strips 8 to 15, so
    // strip 15 reading 270 shows that both messages arrived.
    console.sendFaderLevels (0, 1, { 100, 110, 120, 130, 140, 150, 160, 170 });
    console.sendFaderLevels (1, 1, { 200, 210, 220, 230, 240, 250, 260, 270 });
    ASSERT_TRUE (pumpUntil ([this] { return core.channels.getLargeFaderLevel (15) == 270; }));
    ASSERT_EQ (engine.save (project, 0, 0), MixSceneEngine::SaveResult::saved);

    console.sendFaderLevels (0, 1, { 900, 900, 900, 900, 900, 900, 900, 900 });
    console.sendFaderLevels (1, 1, { 900, 900, 900, 900, 900, 900, 900, 900 });
    ASSERT_TRUE (pumpUntil ([this] { return core.channels.getLargeFaderLevel (15) == 900; }));
    // Drains the plug-in's messages and the console's record, so the checks below see only what
    // the load sends.
    plugin->takeMessages();
    console.clearReceived();

    ASSERT_TRUE (engine.load (project, 0, 0, {}));

    ASSERT_TRUE (console.waitForReceived ([] (auto& r) { return r.size() >= 3; }, patientWaitMs));
    // One snapshot per bank, in bank order, each carrying the saved level of that bank's first
    // strip and not the 900 set since.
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
    // Strip 9 is bank 1's second strip, saved at 210.
    EXPECT_EQ (core.channels.getLargeFaderLevel (9), 210u);
}
