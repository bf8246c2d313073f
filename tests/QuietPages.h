#pragma once

#include "core/ConsoleCore.h"

/** Pages that show nothing, with latch mode selected: the base of the tests' and benchmarks' stand-ins
    for the pages, which override only what they watch. */
struct QuietPages  : public ConsoleCore::Pages
{
    void showChannel (int, const ConsoleCore::ChannelView&) override {}
    void showZoneMode (int, int, juce::uint8) override {}
    void showSwitchLights (int, juce::uint16) override {}
    void showMixOn (bool) override {}
    void showRegister (int, juce::uint32) override {}
    void showHardwareConnected (bool) override {}
    void showConnectionBits (juce::uint8) override {}
    void hardwareFirstHeartbeat() override {}
    void refreshDeviceLists() override {}
    void showPluginLamps (bool, int) override {}
    void showRecallChannels (int, const std::vector<int>&) override {}
    void systemInfoApplied (bool, bool) override {}
    bool isLatchSelected() override    { return true; }
};
