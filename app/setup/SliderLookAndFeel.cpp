/*
 * Supplies the slider look: labels get a plain font two thirds of their height, and a
 * ConsoleSettingSlider builds its own value box from JUCE's standard one, which is deleted when
 * replaced.
 */
#include "app/setup/SliderLookAndFeel.h"
#include "app/setup/ConsoleSettingSlider.h"

juce::Font SliderLookAndFeel::getLabelFont (juce::Label& label)
{
    return juce::Font (2.0f * (float) label.getHeight() / 3.0f, juce::Font::plain);
}

juce::Label* SliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    std::unique_ptr<juce::Label> standardBox (juce::LookAndFeel_V4::createSliderTextBox (slider));

    if (auto* setting = dynamic_cast<ConsoleSettingSlider*> (&slider))
        return setting->makeValueBox (*standardBox).release();

    return standardBox.release();
}
