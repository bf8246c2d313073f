/*
 * A page that builds its own MidiController over the given ports and listens to it for as long as
 * the page lives. It paints itself black, and every listener callback and resized() does nothing.
 */
#include "link/FirmwareUpdateComponent.h"

FirmwareUpdateComponent::FirmwareUpdateComponent (MidiPortSystem& ports)
    : midiController (std::make_unique<MidiController> (ports))
{
    midiController->addListener (this);
}

FirmwareUpdateComponent::~FirmwareUpdateComponent()
{
    // The listener is removed before the controller is destroyed, so the controller holds no
    // pointer to this page while it is torn down.
    midiController->removeListener (this);
    midiController = nullptr;
}

void FirmwareUpdateComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void FirmwareUpdateComponent::resized() {}

void FirmwareUpdateComponent::midiConnectionStatusChanged (bool, const juce::String&, const juce::String&) {}
void FirmwareUpdateComponent::midiMessageReceived (const juce::MidiMessage&) {}
void FirmwareUpdateComponent::systemInfoUpdated (juce::uint8, juce::uint8) {}
void FirmwareUpdateComponent::faderValueChanged (juce::uint8, juce::uint8, juce::uint16) {}
void FirmwareUpdateComponent::faderBankUpdated (juce::uint8, juce::uint8) {}
void FirmwareUpdateComponent::heartbeatReceived() {}
void FirmwareUpdateComponent::automationObjectsChanged (juce::uint8, juce::uint16) {}
void FirmwareUpdateComponent::cutStateChanged (juce::uint8, bool, bool) {}
void FirmwareUpdateComponent::configRegisterUpdated (juce::uint8, juce::uint32) {}
void FirmwareUpdateComponent::automationModeChanged (juce::uint8, juce::uint8, juce::uint8) {}
void FirmwareUpdateComponent::recallObjectsReceived (juce::uint8, juce::uint8, const juce::uint8*, const juce::uint8*) {}
void FirmwareUpdateComponent::firmwareUpdateMessageReceived (const juce::uint8*, size_t, juce::uint32) {}
