#include "mixview/MixViewComponent.h"

MixViewComponent::MixViewComponent()
{
    addAndMakeVisible (largeFaderPanel);
    largeFaderPanel.title = "Large Faders";
    largeFaderPanel.addChangeListener (this);
    largeFaderPanel.extendedLayout = true;

    addChildComponent (smallFaderPanel);
    smallFaderPanel.title = "Small Faders";
    smallFaderPanel.extendedLayout = true;

    addAndMakeVisible (snapshotManager);
}

MixViewComponent::~MixViewComponent()
{
    largeFaderPanel.removeChangeListener (this);
}

void MixViewComponent::setMidiController (MidiController* link)
{
    midiController = link;
}

void MixViewComponent::init_UI()
{
    largeFaderPanel.setVisible (true);
    smallFaderPanel.setVisible (false);
    largeFaderPanel.extendedLayout = (systemType == 7);
    largeFaderPanel.initializeObjects();

    if (systemType == 7)
        smallFaderPanel.initializeObjects();

    resized();
}

void MixViewComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &largeFaderPanel)
    {
        // A negative channel means the core has already taken the last press.
        actionCode = largeFaderPanel.lastEventChannel < 0 ? 6 : 1;
        sendChangeMessage();
    }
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
