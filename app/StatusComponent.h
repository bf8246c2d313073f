#pragma once

#include "app/PageActionQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <functional>

/** The MIDI-device page: the system's MIDI ports and the device watcher that opens the marker ports. */
class StatusComponent : public juce::Component,
                        public juce::ChangeBroadcaster
{
public:
    /** One port name with the ports opened for it; destroying it closes the output, then the input. */
    class MidiDeviceListEntry : public juce::ReferenceCountedObject
    {
    public:
        explicit MidiDeviceListEntry (const juce::String& name) : portName (name) {}

        ~MidiDeviceListEntry() override
        {
            output = nullptr;
            input = nullptr;
        }

        juce::String portName;
        std::unique_ptr<juce::MidiInput> input;
        std::unique_ptr<juce::MidiOutput> output;

        using Ptr = juce::ReferenceCountedObjectPtr<MidiDeviceListEntry>;
    };

    StatusComponent();
    ~StatusComponent() override;

    /** The device watcher for inputs or outputs. */
    void updateDeviceList (bool isInput);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Opens an input port by identifier (the pending input row is set); installed by the main component. */
    std::function<void (juce::String)> onInputOpen;

    /** 0 logo clicked three times, 2 marker port lost, 3 marker port opened, 4 "RESET CONSOLE". */
    int actionCode = 0;

    /** Every action raised since the main component last read them, oldest first, each with its values. */
    PageActionQueue pageActions;
    int pendingInputRow = 0;
    juce::ReferenceCountedArray<MidiDeviceListEntry> inputEntries, outputEntries;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusComponent)
};
