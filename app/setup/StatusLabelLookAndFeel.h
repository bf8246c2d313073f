#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The channel numbers of the MIDI-device page: text fitted to the whole label, with a thin frame. */
class StatusLabelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~StatusLabelLookAndFeel() override = default;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
};
