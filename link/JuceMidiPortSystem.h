#pragma once

#include "link/MidiPortSystem.h"

/** The computer's real MIDI ports, through juce::MidiInput and juce::MidiOutput. */
class JuceMidiPortSystem : public MidiPortSystem
{
public:
    JuceMidiPortSystem() = default;

    juce::Array<MidiPortInfo> getAvailableInputs() override;
    juce::Array<MidiPortInfo> getAvailableOutputs() override;
    std::unique_ptr<MidiPortInput> openInput (const juce::String& identifier, MidiPortInputCallback* callback) override;
    std::unique_ptr<MidiPortOutput> openOutput (const juce::String& identifier) override;

private:
    JUCE_DECLARE_NON_COPYABLE (JuceMidiPortSystem)
};
