#pragma once

#include "core/ConsoleCore.h"

/** Counts what the message-thread tick asks of the pages. */
struct CountingPages  : public ConsoleCore::Pages
{
    void showChannel (int, const ConsoleCore::ChannelView&) override   { ++channelsShown; }
    void showZoneMode (int, int, juce::uint8) override {}
    void showSwitchLights (int, juce::uint16) override {}
    void showMixOn (bool) override {}
    void showRegister (int, juce::uint32) override {}
    void showHardwareConnected (bool) override {}
    void showConnectionBits (juce::uint8) override                      { ++connectionChecks; }
    void hardwareFirstHeartbeat() override {}
    void refreshDeviceLists() override                                  { ++deviceListScans; }
    void showPluginLamps (bool, int) override {}
    void showRecallChannels (int, const std::vector<int>&) override {}
    void systemInfoApplied (bool, bool) override {}
    bool isLatchSelected() override                                     { return true; }

    int channelsShown = 0, connectionChecks = 0, deviceListScans = 0;
};
