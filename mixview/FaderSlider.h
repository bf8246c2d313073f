#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    One fader of a channel strip: a vertical bar whose height is the fader's position in percent.

    It takes no input and never changes what it shows by itself: its owners write the public fields
    and then call repaint(). In the modes that play the DAW's automation back the bar shows the level
    the plug-in last sent instead of the fader's own position.
*/
class FaderSlider  : public juce::Component
{
public:
    /** A green fader for a channel index (bank * 8 + strip). */
    explicit FaderSlider (int channelIndex);
    ~FaderSlider() override;

    /** Sets the bar colours from the theme; the mode (low four bits) does not change them. Repaints. */
    void selectThemeColours (int mode);

    void paint (juce::Graphics& g) override;

    /** Colour themes. */
    enum Theme { grey = 0, green = 1, blue = 3 };

    /** The channel index; its parity picks the bar colour. */
    int channel = 0;
    /** The fader position in percent, 0 to 100. */
    float value = 0.0f;
    /** The level the DAW plug-in last sent, in percent. */
    float dawLevel = 0.0f;
    /** The automation mode of the zone this fader belongs to. */
    int automationMode = 0;
    /** One of Theme. */
    int theme = green;
    juce::Colour evenColour, oddColour;

    /** The level the bar shows: the DAW level in READ, TOUCH, LATCH and the trim modes, else the value. */
    float getShownLevel() const noexcept;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FaderSlider)
};
