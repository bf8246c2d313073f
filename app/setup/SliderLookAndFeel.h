#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A slider look whose value box text fills two thirds of the box's height. */
class SliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~SliderLookAndFeel() override = default;

    /** A plain font of two thirds of the label's height. */
    juce::Font getLabelFont (juce::Label& label) override;

    /** JUCE's value box; a console setting's slider gets its own box that keeps the operator's typing. */
    juce::Label* createSliderTextBox (juce::Slider& slider) override;
};
