#include "ClickSupport.h"
#include "ConsoleLink.h"
#include "mixview/AutomationZonesWindow.h"

using namespace mixviewtest;

namespace
{
    using Z = AutomationZonesWindow;

    struct AutomationZonesWindowTest : public ::testing::Test
    {
        ConsoleLink link;
        AutomationZonesWindow window { link.handle };

        std::vector<Frame> clickMode (Z::AutomationZone zone, int mode)
        {
            auto* button = window.getZoneControl (zone).modeButtons[(size_t) mode].get();
            EXPECT_NE (button, nullptr);
            return button == nullptr ? std::vector<Frame>() : link.framesSentBy ([&] { click (*button); });
        }

        std::vector<int> offeredModes (Z::AutomationZone zone)
        {
            std::vector<int> modes;
            for (int m = 0; m < Z::numModes; ++m)
                if (window.getZoneControl (zone).modeButtons[(size_t) m] != nullptr)
                    modes.push_back (m);
            return modes;
        }
    };
}

TEST_F (AutomationZonesWindowTest, EachZoneOffersItsModes)
{
    EXPECT_EQ (offeredModes (Z::LargeFader), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (offeredModes (Z::LargeFaderCut), (std::vector<int> { 0, 1, 2, 4 }));
    EXPECT_EQ (offeredModes (Z::SmallFader), (std::vector<int> { 0, 1, 2, 4, 5, 6, 8 }));
    EXPECT_EQ (offeredModes (Z::SmallFaderCut), (std::vector<int> { 0, 1, 2, 4 }));
    EXPECT_EQ (offeredModes (Z::SoftSwitches), (std::vector<int> { 0, 1, 2, 4 }));

    EXPECT_EQ (window.getZoneControl (Z::LargeFader).label->getText(), "Large Fader");
    EXPECT_EQ (window.getZoneControl (Z::SoftSwitches).label->getText(), "Soft Switches");
    EXPECT_EQ (window.getZoneControl (Z::LargeFader).modeButtons[7]->label, "T.TC");
}

TEST_F (AutomationZonesWindowTest, ModeClicksSendOneGlobalMessageEach)
{
    struct Row { Z::AutomationZone zone; int mode; };

    for (const auto& row : { Row { Z::LargeFader, 7 }, Row { Z::LargeFader, 0 }, Row { Z::LargeFaderCut, 4 },
                             Row { Z::SmallFader, 8 }, Row { Z::SmallFaderCut, 1 }, Row { Z::SoftSwitches, 4 } })
    {
        EXPECT_EQ (clickMode (row.zone, row.mode), std::vector<Frame> { zoneMode (1 << row.zone, row.mode) });
        EXPECT_FALSE (window.isTimerRunning());      // nothing is left waiting for a tick
    }
}

TEST_F (AutomationZonesWindowTest, RapidClicksSendOneMessagePerClick)
{
    const auto frames = link.framesSentBy ([&]
    {
        window.queueZoneCommands (Z::LargeFader, 1);
        window.queueZoneCommands (Z::LargeFader, 2);
        window.queueZoneCommands (Z::SmallFader, 6);
    });

    EXPECT_EQ (frames, (std::vector<Frame> { zoneMode (1, 1), zoneMode (1, 2), zoneMode (4, 6) }));
    EXPECT_FALSE (window.isTimerRunning());
}

TEST_F (AutomationZonesWindowTest, LinkTogglesStartOnAndWriteRegisters36And37)
{
    auto* large = window.getLinkButton (Z::LargeFaderCut);
    auto* small = window.getLinkButton (Z::SmallFaderCut);
    ASSERT_NE (large, nullptr);
    ASSERT_NE (small, nullptr);
    EXPECT_EQ (window.getLinkButton (Z::LargeFader), nullptr);
    EXPECT_TRUE (large->getToggleState());
    EXPECT_TRUE (small->getToggleState());

    EXPECT_EQ (link.framesSentBy ([&] { click (*large); }), std::vector<Frame> { reg (36, 0) });
    EXPECT_EQ (link.framesSentBy ([&] { click (*large); }), std::vector<Frame> { reg (36, 1) });
    EXPECT_EQ (link.framesSentBy ([&] { click (*small); }), std::vector<Frame> { reg (37, 0) });
}

TEST_F (AutomationZonesWindowTest, LinkTogglesFollowReportsOf4And5AndSendNothing)
{
    struct Row { int reg; juce::uint32 value; bool large, small; };

    for (const auto& row : { Row { 5, 0, true, false }, Row { 4, 0, false, false }, Row { 4, 0x100, true, false },
                             Row { 5, 1, true, true }, Row { 6, 0, true, true } })
    {
        const auto frames = link.framesSentBy ([&] { window.showReportedLink (row.reg, row.value); });
        EXPECT_TRUE (frames.empty());
        EXPECT_EQ (window.getLinkButton (Z::LargeFaderCut)->getToggleState(), row.large) << row.reg << " = " << row.value;
        EXPECT_EQ (window.getLinkButton (Z::SmallFaderCut)->getToggleState(), row.small) << row.reg << " = " << row.value;
    }
}

TEST_F (AutomationZonesWindowTest, OtherTypesShowTheLargeFadersTwoColumns)
{
    window.setSize (800, 250);
    window.resized();
    EXPECT_EQ (window.getZoneControl (Z::LargeFaderCut).label->getX(), 169);     // five columns of 160 at scale 0.92

    window.setSystemType (9);

    for (int z = 0; z < Z::numZones; ++z)
    {
        const auto& control = window.getZoneControl ((Z::AutomationZone) z);
        EXPECT_EQ (control.label->isVisible(), z < 2) << z;
        EXPECT_EQ (control.modeButtons[0]->isVisible(), z < 2) << z;
    }

    // Two columns of 400 pixels; the zone-1 LINK toggle sits centred on the border between them.
    const auto& cut = window.getZoneControl (Z::LargeFaderCut);
    EXPECT_EQ (cut.label->getX(), 410);
    EXPECT_NEAR (cut.linkButton->getBounds().getCentreX(), 400, 1);
}

TEST_F (AutomationZonesWindowTest, LayoutOfAColumnAtTheReferenceSize)
{
    window.setSize (870, 250);     // five columns of 174 x 250: scale 1

    const auto& large = window.getZoneControl (Z::LargeFader);
    EXPECT_EQ (large.label->getBounds(), juce::Rectangle<int> (10, 14, 154, 20));
    EXPECT_EQ (large.modeButtons[0]->getBounds(), juce::Rectangle<int> (10, 38, 154, 32));
    EXPECT_EQ (large.modeButtons[1]->getBounds(), juce::Rectangle<int> (10, 74, 107, 32));
    EXPECT_EQ (large.modeButtons[5]->getBounds(), juce::Rectangle<int> (120, 74, 44, 32));

    const auto& cut = window.getZoneControl (Z::LargeFaderCut);
    EXPECT_EQ (cut.modeButtons[1]->getBounds(), juce::Rectangle<int> (184, 74, 154, 32));
    EXPECT_EQ (cut.linkButton->getBounds(), juce::Rectangle<int> (58, 220, 232, 24));
}
