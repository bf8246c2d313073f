#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    Receives the events of the automation hardware from a MidiController.

    Connection changes from the controller's timer arrive on the message thread; everything decoded
    from an incoming message arrives on the MIDI input thread, so implementations hand anything that
    touches a component to the message thread.
*/
class MidiControllerListener
{
public:
    virtual ~MidiControllerListener() = default;

    /** The link came up (with the open ports' names) or went down (with two empty names). */
    virtual void midiConnectionStatusChanged (bool connected, const juce::String& inputName, const juce::String& outputName) = 0;

    /** A message that is not system exclusive. */
    virtual void midiMessageReceived (const juce::MidiMessage& message) = 0;

    /** The system type (from the port name) or a larger channel count (from a heartbeat). */
    virtual void systemInfoUpdated (juce::uint8 systemType, juce::uint8 channelCount) = 0;

    /** One strip's level from a fader-levels report; kind 1 is the large fader, 2 the small one. */
    virtual void faderValueChanged (juce::uint8 channel, juce::uint8 faderKind, juce::uint16 level) = 0;

    /** A whole fader-levels report has been delivered for the bank. */
    virtual void faderBankUpdated (juce::uint8 bank, juce::uint8 faderKind) = 0;

    /** A heartbeat arrived. */
    virtual void heartbeatReceived() = 0;

    /** A channel's automation-object word (switch k = bit k). */
    virtual void automationObjectsChanged (juce::uint8 channel, juce::uint16 objects) = 0;

    /** A channel's cut state, of the large fader or the small one. */
    virtual void cutStateChanged (juce::uint8 channel, bool cutOn, bool smallFader) = 0;

    /** A configuration register's value as the hardware reports it. */
    virtual void configRegisterUpdated (juce::uint8 registerNumber, juce::uint32 value) = 0;

    /** A channel's automation mode in one zone. */
    virtual void automationModeChanged (juce::uint8 channel, juce::uint8 mode, juce::uint8 zone) = 0;

    /** Console recall values of one channel; both arrays are valid only during the call. */
    virtual void recallObjectsReceived (juce::uint8 channel, juce::uint8 count, const juce::uint8* objectNumbers, const juce::uint8* values) = 0;

    /** A firmware reply; the payload is valid only during the call. */
    virtual void firmwareUpdateMessageReceived (const juce::uint8* payload, size_t length, juce::uint32 value) = 0;
};
