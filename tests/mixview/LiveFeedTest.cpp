#include <gtest/gtest.h>
#include "app/MainComponent.h"
#include "app/TopMenuComponent.h"
#include "app/ScopedIpcPipe.h"
#include "mixview/MixViewFeed.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"
#include "MixViewTestSupport.h"

#include <utility>

void tolerateXErrorsLikeTheProgram();

namespace
{
    /** Both fader panels of an SSL 9000 K page with twelve banks. */
    struct Panels
    {
        mixtest::ScopedSharedRoot root;
        MixViewPanel large, small;

        Panels()
        {
            for (auto* p : { &large, &small })
            {
                p->orderFile = BankOrderFile (root.mixViewFile());
                p->extendedLayout = true;
                p->setSize (1024, 675);
                p->setInterfaceBankSize (12);
            }
        }
    };
}

TEST (MixViewFeed, AChannelReachesEveryWidgetTheCoreFeeds)
{
    Panels p;
    ConsoleCore::ChannelView view;
    view.largeFaderLevel = 100;
    view.smallFaderLevel = 1000;
    view.largeCut = true;
    view.smallCutShown = true;
    view.automationObjects = 0x101;

    MixViewFeed::showChannel (p.large, p.small, 9, view);

    auto& bank = *p.large.getBank (1);
    EXPECT_FLOAT_EQ (bank.largeFaders[1]->value, 77.5390625f);
    EXPECT_FLOAT_EQ (bank.largeFaders[1]->dawLevel, 77.5390625f);
    EXPECT_FLOAT_EQ (bank.smallFaders[1]->value, 0.390625f);
    EXPECT_TRUE (bank.largeCutLabels[1]->cut);
    EXPECT_TRUE (bank.smallCutLabels[1]->cut);
    EXPECT_TRUE (bank.automationStrips[1]->buttons[0]->state);
    EXPECT_TRUE (bank.automationStrips[1]->buttons[8]->state);
    EXPECT_FALSE (bank.automationStrips[1]->buttons[1]->state);
    EXPECT_TRUE (p.small.getBank (1)->largeCutLabels[1]->cut);
    EXPECT_FLOAT_EQ (p.small.getBank (1)->largeFaders[1]->value, 0.390625f);

    // Channel 0: the M strip, the extra small fader and the master fader.
    MixViewFeed::showChannel (p.large, p.small, 0, view);
    EXPECT_FLOAT_EQ (p.large.getBank (0)->extraSmallFader->value, 0.390625f);
    EXPECT_FLOAT_EQ (p.large.masterFader.value, 77.5390625f);

    // Levels beyond the table are drawn at its end.
    view.largeFaderLevel = 5000;
    MixViewFeed::showChannel (p.large, p.small, 9, view);
    EXPECT_FLOAT_EQ (bank.largeFaders[1]->value, 0.29296875f);

    // Channels without a bank are skipped.
    MixViewFeed::showChannel (p.large, p.small, 127, view);
    MixViewFeed::showChannel (p.large, p.small, 300, view);
}

namespace
{
    /** Holds the large-fader panel and counts the repaints any part of it asks for, which a window on the
        desktop would paint. Counted as they are asked rather than as a display's paints, the count has no X
        server's timing in it: a peer paints on its own timer, only once the server has taken its previous
        picture, and again for each expose the server sends. */
    struct RepaintCountingHolder  : public juce::Component
    {
        explicit RepaintCountingHolder (MixViewPanel& panel)
        {
            setBounds (0, 0, 1024, 675);
            addAndMakeVisible (panel);
            panel.setBounds (getLocalBounds());
            setVisible (true);
            setCachedComponentImage (new Counter (*this));
        }

        ~RepaintCountingHolder() override  { setCachedComponentImage (nullptr); }

        /** Handles what the message loop holds, then returns the repaints asked for since the last call. */
        int takeRepaints()
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            return std::exchange (repaints, 0);
        }

    private:
        /** Every repaint of the holder or of a component inside it reaches the holder's cached image. */
        struct Counter  : public juce::CachedComponentImage
        {
            explicit Counter (RepaintCountingHolder& h) : holder (h) {}

            void paint (juce::Graphics&) override                          {}
            bool invalidateAll() override                                  { ++holder.repaints; return true; }
            bool invalidate (const juce::Rectangle<int>&) override         { ++holder.repaints; return true; }
            void releaseResources() override                               {}

            RepaintCountingHolder& holder;
        };

        int repaints = 0;
    };
}

// The core pushes every channel again on each MIX ON report, twice a second from a console that is
// doing nothing: that must not redraw the page.
TEST (MixViewFeed, AChannelPushedAgainUnchangedPaintsNothing)
{
    Panels p;
    RepaintCountingHolder holder (p.large);
    holder.takeRepaints();
    ConsoleCore::ChannelView view;
    view.largeFaderLevel = 100;
    view.smallFaderLevel = 1000;
    view.largeCut = true;
    view.automationObjects = 0x101;

    MixViewFeed::showChannel (p.large, p.small, 0, view);
    MixViewFeed::showChannel (p.large, p.small, 9, view);
    ASSERT_GT (holder.takeRepaints(), 0);

    MixViewFeed::showChannel (p.large, p.small, 0, view);
    MixViewFeed::showChannel (p.large, p.small, 9, view);
    EXPECT_EQ (holder.takeRepaints(), 0);

    // Each value on its own still shows.
    const std::vector<std::function<void (ConsoleCore::ChannelView&)>> changes {
        [] (ConsoleCore::ChannelView& v) { v.largeFaderLevel = 200; },
        [] (ConsoleCore::ChannelView& v) { v.smallFaderLevel = 900; },
        [] (ConsoleCore::ChannelView& v) { v.largeCut = false; },
        [] (ConsoleCore::ChannelView& v) { v.smallCutShown = true; },
        [] (ConsoleCore::ChannelView& v) { v.automationObjects = 0x102; },
    };

    for (size_t i = 0; i < changes.size(); ++i)
    {
        changes[i] (view);
        MixViewFeed::showChannel (p.large, p.small, 9, view);
        EXPECT_GT (holder.takeRepaints(), 0) << "change " << i;
    }
}

TEST (MixViewFeed, ZoneModesReachLabelsAndFaderThemes)
{
    Panels p;
    auto& bank = *p.large.getBank (2);

    for (int zone = 0; zone < 5; ++zone)
        MixViewFeed::showZoneMode (p.large, 17, zone, (juce::uint8) (zone + 1));

    EXPECT_EQ (bank.largeFaderModeLabels[1]->mode, 1);
    EXPECT_EQ (bank.largeCutModeLabels[1]->mode, 2);
    EXPECT_EQ (bank.smallFaderModeLabels[1]->mode, 3);
    EXPECT_EQ (bank.smallCutModeLabels[1]->mode, 4);
    EXPECT_EQ (bank.switchModeLabels[1]->mode, 5);
    EXPECT_EQ (bank.largeFaders[1]->automationMode, 1);
    EXPECT_EQ (bank.smallFaders[1]->automationMode, 3);
    EXPECT_EQ (bank.smallFaders[1]->evenColour.getARGB(), 0xff028dffu);

    MixViewFeed::showZoneMode (p.large, 0, 2, 6);
    EXPECT_EQ (p.large.getBank (0)->extraSmallFader->automationMode, 6);

    MixViewFeed::showZoneMode (p.large, 17, 9, 1);
    MixViewFeed::showZoneMode (p.large, 200, 0, 1);
}

/** The main component between a stand-in console on simulated ports and the mix view's widgets. */
class LiveFeedFromTheConsole  : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The X layer sets up its atoms with the display list; the program asks for it first, and so does this.
        juce::Desktop::getInstance().getDisplays();
        tolerateXErrorsLikeTheProgram();
        ports.addConsole (console);
        main = std::make_unique<MainComponent> (ports);
        main->juce::Timer::stopTimer();
        main->juce::HighResolutionTimer::stopTimer();
        main->setSize (1024, 760);

        auto* link = main->getHardwareLink();
        ASSERT_NE (link, nullptr);
        link->timerCallback();
        console.sendHeartbeat();
        ASSERT_TRUE (mixtest::pumpUntil ([this] { return main->getSystemSize() == 48; }));
        ASSERT_TRUE (mixtest::pumpUntil ([this] { return panel().interfaceBankSize == 6; }));
    }

    void TearDown() override
    {
        main.reset();
        ports.removeConsole (console);
    }

    template <typename Type>
    static Type* find (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child))
                return found;

            if (auto* deeper = find<Type> (*child))
                return deeper;
        }

        return nullptr;
    }

    MixViewPanel& panel()   { return find<MixViewComponent> (*main)->largeFaderPanel; }

    /** Waits for the report to reach the core, then runs two refresh passes of the display timer. */
    bool twoRefreshPassesAfter (std::function<bool()> reachedCore)
    {
        if (! mixtest::pumpUntil (reachedCore))
            return false;

        for (int tick = 0; tick < 22; ++tick)
            main->getCore().messageTick();

        return true;
    }

    mixtest::ScopedSharedRoot root;
    ScopedIpcPipe pipe { "brisvane_mixfeed" };
    SimulatedMidiPortSystem ports;
    StandInConsole console { "Quorvella 9k", 48 };
    std::unique_ptr<MainComponent> main;
};

TEST_F (LiveFeedFromTheConsole, FaderCutSwitchAndModeReportsAppearWithinTwoRefreshPasses)
{
    auto& core = main->getCore();
    auto* bank = panel().getBank (2);
    ASSERT_NE (bank, nullptr);
    ASSERT_TRUE (bank->extendedLayout);

    console.sendFaderLevels (2, 1, { 100, 0, 0, 0, 0, 0, 0, 1000 });
    ASSERT_TRUE (twoRefreshPassesAfter ([&] { return core.channels.getLargeFaderLevel (23) == 1000; }));
    EXPECT_FLOAT_EQ (bank->largeFaders[0]->value, 77.5390625f);
    EXPECT_FLOAT_EQ (bank->largeFaders[7]->value, 0.390625f);

    console.sendFaderLevels (2, 2, { 0, 0, 0, 100, 0, 0, 0, 0 });
    ASSERT_TRUE (twoRefreshPassesAfter ([&] { return core.channels.getSmallFaderLevel (19) == 100; }));
    EXPECT_FLOAT_EQ (bank->smallFaders[3]->value, 77.5390625f);

    console.sendCuts (2, false, { false, true, false, false, false, false, false, false });
    ASSERT_TRUE (twoRefreshPassesAfter ([&] { return core.channels.getLargeCutState (17); }));
    EXPECT_TRUE (bank->largeCutLabels[1]->cut);
    EXPECT_FALSE (bank->largeCutLabels[0]->cut);

    console.sendZoneModes (0, 2, { 2, 1, 1, 1, 1, 1, 1, 3 });
    ASSERT_TRUE (twoRefreshPassesAfter ([&] { return core.channels.getZoneMode (23, 0) == 3; }));
    EXPECT_EQ (bank->largeFaderModeLabels[0]->mode, 2);
    EXPECT_EQ (bank->largeFaders[0]->automationMode, 2);
    EXPECT_EQ (bank->largeFaderModeLabels[7]->mode, 3);

    // A switch press goes to the console, whose answer lights the switch.
    auto* button = bank->automationStrips[4]->buttons[3];
    button->mouseDown (mixtest::mouseEvent (*button, {}, {}));
    ASSERT_TRUE (mixtest::pumpUntil ([&] { return console.getSwitchWord (20) != 0; }));
    ASSERT_TRUE (twoRefreshPassesAfter ([&] { return core.channels.getAutomationObjects (20) == (1 << 3); }));
    EXPECT_TRUE (bank->automationStrips[4]->buttons[3]->state);
    EXPECT_EQ (panel().lastEventChannel, -1);
}

TEST_F (LiveFeedFromTheConsole, LayoutEditingFromTheSetupPageAndLeavingThePageWithoutSaving)
{
    auto* setup = find<SetupViewComponent> (*main);
    auto* menu = find<TopMenuComponent> (*main);
    auto* mix = find<MixViewComponent> (*main);
    ASSERT_TRUE (setup != nullptr && menu != nullptr && mix != nullptr);

    menu->viewButtons[3]->triggerClick();
    ASSERT_TRUE (mixtest::pumpUntil ([&] { return ! mix->isVisible(); }));

    // The SETUP page's layout-editing entry.
    setup->actionCode = 39;
    setup->pageActions.push (39);
    setup->sendChangeMessage();
    ASSERT_TRUE (mixtest::pumpUntil ([&] { return panel().editMode; }));
    EXPECT_TRUE (mix->isVisible());
    EXPECT_TRUE (panel().saveLayoutButton.isVisible());
    EXPECT_TRUE (panel().getBank (0)->dragEnabled);

    menu->viewButtons[2]->triggerClick();
    ASSERT_TRUE (mixtest::pumpUntil ([&] { return ! mix->isVisible(); }));
    EXPECT_FALSE (panel().editMode);
    EXPECT_FALSE (panel().saveLayoutButton.isVisible());
    EXPECT_FALSE (panel().getBank (0)->dragEnabled);
    EXPECT_FALSE (root.mixViewFile().exists());
}
