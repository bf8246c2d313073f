#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The cut cell of a channel strip: the channel number on a dark cell that turns red while the cut is
    on, or "MST" on the master strip.

    The label's own text is never drawn. The bank writes the look fields, the core writes cut; each
    write is followed by repaint().
*/
class MuteLabel  : public juce::Label
{
public:
    /** The name is the channel index as text; its leading integer becomes channelIndex. */
    explicit MuteLabel (const juce::String& name);
    ~MuteLabel() override;

    void paint (juce::Graphics& g) override;

    /** The text a strip cell shows for a channel number: decimal below 100, then A0..A9, B0.. (128 = C8). */
    static juce::String numberText (int number);

    /** Styles. */
    enum Style { channelStrip = 1, masterStrip = 7 };

    /** The strip's channel index; only every second (even) strip shows its number. */
    int channelIndex = 0;
    /** The channel's cut is on. */
    bool cut = false;
    /** One of Style. */
    int style = channelStrip;
    /** "M" shows that letter in place of the number. */
    juce::String caption;
    /** The channel number shown, counted from 1. */
    int number = 0;
    /** The square the owner lays the cell out in; only its size is used, from the label's origin. */
    juce::Rectangle<float> cellArea;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MuteLabel)
};
