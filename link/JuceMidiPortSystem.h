#pragma once

#include "link/MidiPortSystem.h"

#include <atomic>
#include <functional>

/**
    The computer's real MIDI ports, through juce::MidiInput and juce::MidiOutput.

    The device lists are polled; a computer without a MIDI system would otherwise have the system's own
    error printed at every poll. Instead the port layer says once, in its own words, that no MIDI system
    is available, keeps polling quietly, and says so again when one appears.
*/
class JuceMidiPortSystem : public MidiPortSystem
{
public:
    /** Receives the port layer's notices about the MIDI system; by default they go to standard error. */
    using NoticeSink = std::function<void (const juce::String&)>;

    explicit JuceMidiPortSystem (NoticeSink noticeSink = {});

    /** The notice given when no MIDI system can be opened, and the one when a MIDI system appears. */
    static const char* const noMidiSystemNotice;
    static const char* const midiSystemAvailableNotice;

    juce::Array<MidiPortInfo> getAvailableInputs() override;
    juce::Array<MidiPortInfo> getAvailableOutputs() override;
    std::unique_ptr<MidiPortInput> openInput (const juce::String& identifier, MidiPortInputCallback* callback) override;
    std::unique_ptr<MidiPortOutput> openOutput (const juce::String& identifier) override;

private:
    /** Looks whether a MIDI system can be opened now and gives a notice when that changed. */
    void checkMidiSystem();

    enum class SystemState { unknown, available, unavailable };

    NoticeSink notices;
    std::atomic<SystemState> systemState { SystemState::unknown };

    JUCE_DECLARE_NON_COPYABLE (JuceMidiPortSystem)
};
