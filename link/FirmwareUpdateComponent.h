#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "link/MidiController.h"

/**
    The firmware page (page number 10). It owns a second hardware link of its own, separate from the
    main component's, listens to it, and talks upward only through the action messages "BACK_TO_SETUP"
    and "BACK_TO_MIX".
*/
class FirmwareUpdateComponent : public juce::Component,
                                public MidiControllerListener,
                                public juce::ActionBroadcaster
{
public:
    /** Builds the page and its own hardware link over the given ports; the link starts searching at once. */
    explicit FirmwareUpdateComponent (MidiPortSystem& ports = MidiPortSystem::getDefault());
    ~FirmwareUpdateComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void midiConnectionStatusChanged (bool connected, const juce::String& inputName, const juce::String& outputName) override;
    void midiMessageReceived (const juce::MidiMessage& message) override;
    void systemInfoUpdated (juce::uint8 systemType, juce::uint8 channelCount) override;
    void faderValueChanged (juce::uint8 channel, juce::uint8 faderKind, juce::uint16 level) override;
    void faderBankUpdated (juce::uint8 bank, juce::uint8 faderKind) override;
    void heartbeatReceived() override;
    void automationObjectsChanged (juce::uint8 channel, juce::uint16 objects) override;
    void cutStateChanged (juce::uint8 channel, bool cutOn, bool smallFader) override;
    void configRegisterUpdated (juce::uint8 registerNumber, juce::uint32 value) override;
    void automationModeChanged (juce::uint8 channel, juce::uint8 mode, juce::uint8 zone) override;
    void recallObjectsReceived (juce::uint8 channel, juce::uint8 count, const juce::uint8* objectNumbers, const juce::uint8* values) override;
    void firmwareUpdateMessageReceived (const juce::uint8* payload, size_t length, juce::uint32 value) override;

    /** The version text of the running program, shown as the current version. */
    juce::String currentVersion;

private:
    std::unique_ptr<MidiController> midiController;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateComponent)
};
