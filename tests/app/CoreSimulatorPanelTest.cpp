/*
 * Drives the simulator panel through its controls and records each onConnect call and each
 * heartbeat. A disabled panel must report nothing and keep its type box disabled. An enabled panel
 * must report every connect, type change, count change and disconnect with the matching status
 * text.
 */
#include <gtest/gtest.h>
#include "app/setup/DevSimulatorPanel.h"

namespace
{
    // One onConnect report: whether the panel said connected, and the type and channel count it
    // passed.
    struct Call { bool connected; int type, count; };

    struct CoreSimulatorPanel : public ::testing::Test
    {
        CoreSimulatorPanel()
        {
            // The handler gets unsigned chars, which widen into the int fields so they compare as
            // plain numbers.
            panel.onConnect = [this] (bool c, unsigned char t, unsigned char n) { calls.push_back ({ c, t, n }); };
            panel.onHeartbeat = [this] { ++heartbeats; };
        }

        // The toggle notifies synchronously, so the panel has reacted before the next line runs.
        void enable()           { panel.enableToggle.setToggleState (true, juce::sendNotificationSync); }

        DevSimulatorPanel panel;
        std::vector<Call> calls;
        int heartbeats = 0;
    };
}

TEST_F (CoreSimulatorPanel, DisabledPanelCallsNothing)
{
    // Lets anything the panel posted run first, so an empty call list means nothing was called,
    // not that nothing has run yet.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    panel.typeBox.setSelectedId (9, juce::sendNotificationSync);
    panel.countSlider.setValue (96.0, juce::sendNotificationSync);
    EXPECT_TRUE (calls.empty());
    EXPECT_FALSE (panel.typeBox.isEnabled());
}

TEST_F (CoreSimulatorPanel, ConnectTypeCountDisconnectAndHeartbeat)
{
    enable();
    EXPECT_EQ (panel.statusLabel.getText(), "Status: Ready to simulate");

    struct Step { std::function<void()> act; Call expected; juce::String status; };
    // Each step acts, then the last report must match. Selecting item 9 reports type 8 and item 8
    // reports type 7. The first step clears what the selection itself reported, so only the
    // connect click is checked.
    const Step steps[] = {
        { [&] { panel.typeBox.setSelectedId (9, juce::sendNotificationSync); calls.clear(); panel.connectButton.triggerClick(); },
          { true, 8, 8 }, "Status: ROVA (8 ch)" },
        { [&] { panel.countSlider.setValue (96.0, juce::sendNotificationSync); }, { true, 8, 96 }, "Status: ROVA (96 ch)" },
        { [&] { panel.typeBox.setSelectedId (8, juce::sendNotificationSync); }, { true, 7, 96 }, "Status: SSL 9K (96 ch)" },
        { [&] { panel.disconnectButton.triggerClick(); }, { false, 0, 0 }, "Status: Disconnected (Simulated)" } };

    for (auto& step : steps)
    {
        step.act();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // An assertion, so a step that called nothing stops here before calls.back() is read on an
        // empty vector.
        ASSERT_FALSE (calls.empty());
        EXPECT_EQ (calls.back().connected, step.expected.connected);
        EXPECT_EQ (calls.back().type, step.expected.type);
        EXPECT_EQ (calls.back().count, step.expected.count);
        EXPECT_EQ (panel.statusLabel.getText(), step.status);
    }

    panel.heartbeatButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (heartbeats, 1);
}
