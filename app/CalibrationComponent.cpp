/*
 * Sets the calibration content to 400 by 300 and fills it flat dark grey; nothing is laid out.
 */
#include "app/CalibrationComponent.h"

CalibrationComponent::CalibrationComponent()
{
    setSize (400, 300);
}

CalibrationComponent::~CalibrationComponent() = default;

void CalibrationComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff222222));
}

void CalibrationComponent::resized() {}
