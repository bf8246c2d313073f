#pragma once

#include "core/ConsoleCore.h"
#include "mixview/MixViewPanel.h"

/**
    Writes what the core's refresh hands the pages into the widgets of the two fader panels.

    Each write to a widget is followed by that widget's repaint; banks, strips and widgets that do
    not exist are skipped. The small-fader levels of the extended layout are converted with the
    large-fader panel's law.
*/
class MixViewFeed
{
public:
    /** A changed channel: levels, DAW level, switches and cuts. */
    static void showChannel (MixViewPanel& large, MixViewPanel& small, int channel, const ConsoleCore::ChannelView& view);

    /** A changed zone mode: the zone's mode label and, for the fader zones, the fader's mode and colours. */
    static void showZoneMode (MixViewPanel& large, int channel, int zone, juce::uint8 mode);
};
