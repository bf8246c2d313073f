#include <gtest/gtest.h>
#include "app/FindChild.h"
#include "link/PluginClientProcess.h"
#include "StandInProgramTest.h"

/**
    The whole program over simulated ports, as a user without a console meets it: a 48-channel stand-in
    SSL 9000 K console with MIX on and a heartbeat every 100 ms, the plug-in stand-in connected over the
    real pipe, and every timer running. What the plug-in or the page asks for shows on the MIX VIEW only
    through what the console reports back.
*/
class MixViewConsoleAnswers  : public StandInProgramTest
{
protected:
    MixViewConsoleAnswers() : StandInProgramTest ("brisvane_answers", 48) {}

    void SetUp() override
    {
        console.setRegister (10, 1);
        console.setHeartbeatPeriodMs (100);
        ports.addConsole (console);
        main = std::make_unique<MainComponent> (ports);

        mixView = findChild<MixViewComponent> (*main);
        ASSERT_NE (mixView, nullptr);
        ASSERT_TRUE (pumpUntil ([this] { return main->getCore().mixOn.load() == 1 && main->getSystemSize() == 48
                                                  && mixView->largeFaderPanel.interfaceBankSize == 6; }, patientWaitMs));

        plugin = std::make_unique<PluginClientProcess>();
        ASSERT_TRUE (plugin->waitUntilConnected());
        ASSERT_TRUE (plugin->command ("send /hb"));
        ASSERT_TRUE (pumpUntil ([this] { return main->getCore().isPluginAlive(); }));
    }

    void TearDown() override
    {
        plugin.reset();
        console.setHeartbeatPeriodMs (0);
        StandInProgramTest::TearDown();
    }

    BankComponent& bank (int index)     { return *mixView->largeFaderPanel.getBank (index); }

    /** Whether every strip of every bank that has a label of this zone shows the mode in it. */
    bool everyStripShows (juce::OwnedArray<AutoLabel> BankComponent::* labels, int mode)
    {
        int shown = 0;

        for (int b = 0; b < 6; ++b)
        {
            for (auto* label : bank (b).*labels)
            {
                if (label == nullptr)
                    continue;

                if (label->mode != mode)
                    return false;

                ++shown;
            }
        }

        return shown > 0;
    }

    MixViewComponent* mixView = nullptr;
    std::unique_ptr<PluginClientProcess> plugin;
};

TEST_F (MixViewConsoleAnswers, ModeAndCutCommandsShowOnTheStripsOnceTheConsoleReportsThem)
{
    struct Row
    {
        const char* what;
        std::function<void()> command;
        std::function<bool()> shown;
    };

    const std::vector<Row> rows
    {
        { "plug-in: channel 17, Large Fader zone, WRITE",
          [this] { ASSERT_TRUE (plugin->command ("send /cmd/mode 0 17 1")); },
          [this] { return bank (2).largeFaderModeLabels[1]->mode == 1 && bank (2).largeFaderModeLabels[0]->mode == 0; } },
        { "plug-in: channel 20, Small Fader Cut zone, LATCH",
          [this] { ASSERT_TRUE (plugin->command ("send /cmd/mode 3 20 4")); },
          [this] { return bank (2).smallCutModeLabels[4]->mode == 4 && bank (2).largeFaderModeLabels[1]->mode == 1; } },
        { "plug-in: every channel, Soft Switches zone, READ",
          [this] { ASSERT_TRUE (plugin->command ("send /cmd/mode 4 -1 2")); },
          [this] { return everyStripShows (&BankComponent::switchModeLabels, 2); } },
        { "zones window: SET ALL of the Large Fader Cut zone to WRITE",
          [this] { mixView->zonesWindow->queueZoneCommands (AutomationZonesWindow::LargeFaderCut, 1); },
          [this] { return everyStripShows (&BankComponent::largeCutModeLabels, 1); } },
        { "plug-in: small cuts of bank 2, strips 0 and 2",
          [this] { ASSERT_TRUE (plugin->command ("send /read/cut 3 2 5")); },
          [this] { return bank (2).smallCutLabels[0]->cut && ! bank (2).smallCutLabels[1]->cut && bank (2).smallCutLabels[2]->cut; } },
        { "plug-in: large cut of bank 1, strip 7",
          [this] { ASSERT_TRUE (plugin->command ("send /read/cut 1 1 128")); },
          [this] { return bank (1).largeCutLabels[7]->cut && ! bank (1).largeCutLabels[6]->cut; } },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        ASSERT_FALSE (row.shown()) << "shown before the command";
        row.command();
        EXPECT_TRUE (pumpUntil (row.shown, patientWaitMs));
    }

    // The core's tables hold what the console reported, not only what was asked for.
    EXPECT_EQ (main->getCore().channels.getZoneMode (17, 0), 1);
    EXPECT_EQ (main->getCore().channels.getZoneMode (40, 4), 2);
    EXPECT_TRUE (main->getCore().channels.getSmallCutState (18));
}
