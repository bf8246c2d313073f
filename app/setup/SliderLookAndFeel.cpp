#include "app/setup/SliderLookAndFeel.h"

juce::Font SliderLookAndFeel::getLabelFont (juce::Label& label)
{
    return juce::Font (2.0f * (float) label.getHeight() / 3.0f, juce::Font::plain);
}
