/*
 * The panel fills itself dark grey, and resized places nothing.
 */
#include "app/DevSimulatorPanel.h"

DevSimulatorPanel::DevSimulatorPanel() = default;
DevSimulatorPanel::~DevSimulatorPanel() = default;

void DevSimulatorPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff222222));
}

void DevSimulatorPanel::resized() {}
