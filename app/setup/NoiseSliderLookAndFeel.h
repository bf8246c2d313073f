#pragma once

#include "app/setup/SliderLookAndFeel.h"

/** The threshold sliders of the setup page: a value box sized from the slider itself, a fifth of its width. */
class NoiseSliderLookAndFeel : public SliderLookAndFeel
{
public:
    ~NoiseSliderLookAndFeel() override = default;

    /** Places the value box and the track, ignoring the box size the slider asks for. */
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;
};
