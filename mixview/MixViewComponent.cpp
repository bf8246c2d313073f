#include "mixview/MixViewComponent.h"

MixViewComponent::MixViewComponent()
{
    addAndMakeVisible (largeFaderPanel);
    addChildComponent (smallFaderPanel);
    addAndMakeVisible (snapshotManager);
}

MixViewComponent::~MixViewComponent() = default;

void MixViewComponent::setMidiController (MidiController* link)
{
    midiController = link;
}

void MixViewComponent::init_UI()
{
    smallFaderPanel.setVisible (systemType == 7);
    resized();
}

void MixViewComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void MixViewComponent::resized()
{
    auto area = getLocalBounds().reduced (4);
    snapshotManager.setBounds (area.removeFromRight (area.getWidth() / 6));

    if (smallFaderPanel.isVisible())
        smallFaderPanel.setBounds (area.removeFromBottom (area.getHeight() / 3));

    largeFaderPanel.setBounds (area);
}
