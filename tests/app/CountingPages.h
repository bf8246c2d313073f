#pragma once

#include "QuietPages.h"

/** Counts what the message-thread tick asks of the pages. */
struct CountingPages  : public QuietPages
{
    void showChannel (int, const ConsoleCore::ChannelView&) override   { ++channelsShown; }
    void showConnectionBits (juce::uint8) override                      { ++connectionChecks; }
    void refreshDeviceLists() override                                  { ++deviceListScans; }

    int channelsShown = 0, connectionChecks = 0, deviceListScans = 0;
};
