/*
 * Paints the MIDI-device page black and releases its port entries on destruction.
 */
#include "app/StatusComponent.h"

StatusComponent::StatusComponent() = default;

StatusComponent::~StatusComponent()
{
    // An entry freed here closes its output, then its input.
    outputEntries.clear();
    inputEntries.clear();
}

void StatusComponent::updateDeviceList (bool) {}

void StatusComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void StatusComponent::resized() {}
