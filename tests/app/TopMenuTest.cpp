/*
 * Tests the top menu's four view tabs: their names, texts and initial toggle, their bounds at two
 * sizes for each system type, the RECALL tab's visibility by system type, the change broadcasts on
 * tab clicks and on a forced return to MIX VIEW, and the painted panel.
 */
#include <gtest/gtest.h>
#include "app/TopMenuComponent.h"

namespace
{
    struct CountingListener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override  { ++count; }
        int count = 0;
    };

    void pumpMessages()
    {
        // Change broadcasts are delivered asynchronously, so listener counts are checked only
        // after this pump.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    struct LayoutCase
    {
        int width, height;
        juce::uint8 systemType;
        // Expected bounds by tab index; an empty rectangle means the tab is hidden, as RECALL is
        // for types 9 and 3, where the other three tabs widen to fill its space.
        std::array<juce::Rectangle<int>, 4> tabs;
    };

    const LayoutCase layoutCases[] = {
        { 1024, 84, 7, { { { 22, 13, 227, 59 }, { 273, 13, 227, 59 }, { 523, 13, 227, 59 }, { 773, 13, 227, 59 } } } },
        { 1024, 84, 9, { { { 22, 13, 310, 59 }, { 0, 0, 0, 0 }, { 356, 13, 310, 59 }, { 690, 13, 310, 59 } } } },
        { 1024, 84, 3, { { { 22, 13, 310, 59 }, { 0, 0, 0, 0 }, { 356, 13, 310, 59 }, { 690, 13, 310, 59 } } } },
        { 750, 63, 7, { { { 16, 10, 166, 44 }, { 200, 10, 166, 44 }, { 383, 10, 166, 44 }, { 566, 10, 166, 44 } } } },
    };
}

TEST (TopMenu, TabsInIndexOrderWithMixViewOn)
{
    TopMenuComponent menu;
    const char* texts[] = { "MIX VIEW", "RECALL", "FILE", "SETUP" };

    ASSERT_EQ (menu.viewButtons.size(), 4);

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (menu.viewButtons[i]->getName(), juce::String (i));
        EXPECT_EQ (menu.viewButtons[i]->getButtonText(), texts[i]);
        EXPECT_EQ (menu.viewButtons[i]->getToggleState(), i == 0);
        // Clicks do not toggle a tab themselves, so the menu alone decides which tab shows as
        // selected.
        EXPECT_FALSE (menu.viewButtons[i]->getClickingTogglesState());
    }

    EXPECT_EQ (menu.currentView, 0);
}

TEST (TopMenu, LayoutAndRecallVisibilityBySystemType)
{
    for (const auto& c : layoutCases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height) + " type " + juce::String (c.systemType));
        TopMenuComponent menu;

        // Every tab is made visible first, so only the system type decides whether RECALL is
        // shown.
        for (int i = 0; i < 4; ++i)
            menu.buttonVisible[i] = true;

        menu.setBounds (0, 0, c.width, c.height);
        menu.setSystemType (c.systemType);

        EXPECT_EQ (menu.viewButtons[1]->isVisible(), c.systemType == 7);

        for (int i = 0; i < 4; ++i)
        {
            // For a hidden tab only empty bounds are required, not exact coordinates.
            if (c.tabs[(size_t) i].isEmpty())
                EXPECT_TRUE (menu.viewButtons[i]->getBounds().isEmpty()) << "tab " << i;
            else
                EXPECT_EQ (menu.viewButtons[i]->getBounds(), c.tabs[(size_t) i]) << "tab " << i;
        }
    }
}

TEST (TopMenu, HidingRecallWhileItIsShownSelectsMixViewOnce)
{
    TopMenuComponent menu;
    CountingListener listener;
    menu.addChangeListener (&listener);

    for (int i = 0; i < 4; ++i)
        menu.buttonVisible[i] = true;

    menu.setSize (1024, 84);
    menu.setSystemType (7);
    menu.viewButtons[1]->triggerClick();
    pumpMessages();
    ASSERT_EQ (menu.currentView, 1);
    ASSERT_EQ (listener.count, 1);

    // Hiding RECALL while it is the current view returns to view 0 and broadcasts once more,
    // bringing the count to 2.
    menu.setSystemType (9);
    pumpMessages();
    EXPECT_EQ (menu.currentView, 0);
    EXPECT_TRUE (menu.viewButtons[0]->getToggleState());
    EXPECT_FALSE (menu.viewButtons[1]->getToggleState());
    EXPECT_EQ (listener.count, 2);

    menu.viewButtons[2]->triggerClick();
    pumpMessages();
    // Hiding RECALL while FILE is current changes neither the view nor the count.
    menu.setSystemType (3);
    pumpMessages();
    EXPECT_EQ (menu.currentView, 2);
    EXPECT_EQ (listener.count, 3);

    // Showing RECALL again makes it visible without moving the view or broadcasting.
    menu.setSystemType (7);
    pumpMessages();
    EXPECT_EQ (menu.currentView, 2);
    EXPECT_TRUE (menu.viewButtons[1]->isVisible());
    EXPECT_EQ (listener.count, 3);

    menu.removeChangeListener (&listener);
}

TEST (TopMenu, ClickingTheShownTabStillReports)
{
    TopMenuComponent menu;
    CountingListener listener;
    menu.addChangeListener (&listener);

    // Clicking the tab that is already current still broadcasts, and the view stays 0.
    menu.viewButtons[0]->triggerClick();
    pumpMessages();
    EXPECT_EQ (listener.count, 1);
    EXPECT_EQ (menu.currentView, 0);

    menu.removeChangeListener (&listener);
}

TEST (TopMenu, PaintsADarkPanelOnBlackWithALightEdge)
{
    TopMenuComponent menu;
    menu.setSize (1024, 84);

    juce::Image image (juce::Image::ARGB, 1024, 84, true);
    {
        juce::Graphics g (image);
        menu.paintEntireComponent (g, false);
    }

    // The top row lies outside the panel, on the black background.
    EXPECT_EQ (image.getPixelAt (512, 0), juce::Colours::black);
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xff151515));
    EXPECT_EQ (image.getPixelAt (1, 82), juce::Colours::black);   // outside the rounded lower corner
    EXPECT_GT (image.getPixelAt (512, 83).getBrightness(), 0.2f); // the light bottom edge
}
