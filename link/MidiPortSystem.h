#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The name and identifier of one MIDI port, as the port system lists it. */
struct MidiPortInfo
{
    juce::String name;
    juce::String identifier;
};

class MidiPortInput;

/** Receives the messages of an open input port, on the port's own thread (never the opener's). */
class MidiPortInputCallback
{
public:
    virtual ~MidiPortInputCallback() = default;

    /** Called on the input's delivery thread for every complete message the port receives. */
    virtual void handleIncomingMidiMessage (MidiPortInput* source, const juce::MidiMessage& message) = 0;
};

/** An open MIDI input port. Messages reach the callback only between start() and stop(). */
class MidiPortInput
{
public:
    virtual ~MidiPortInput() = default;

    /** Starts delivering messages to the callback given when the port was opened. */
    virtual void start() = 0;

    /** Stops delivery; once this returns, the callback is not called again. */
    virtual void stop() = 0;

    virtual juce::String getName() const = 0;
    virtual juce::String getIdentifier() const = 0;
};

/** An open MIDI output port. */
class MidiPortOutput
{
public:
    virtual ~MidiPortOutput() = default;

    /** Sends the message at once, on the caller's thread. */
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;

    virtual juce::String getName() const = 0;
    virtual juce::String getIdentifier() const = 0;
};

/**
    The computer's MIDI ports: what the hardware link lists, opens and sends through.

    The same port may be opened by several owners at once, each with its own input or output object;
    every open input of a port receives every message. Ports may appear and vanish at any time.
*/
class MidiPortSystem
{
public:
    virtual ~MidiPortSystem() = default;

    /** The input ports, in the order the system reports them. */
    virtual juce::Array<MidiPortInfo> getAvailableInputs() = 0;

    /** The output ports, in the order the system reports them. */
    virtual juce::Array<MidiPortInfo> getAvailableOutputs() = 0;

    /** Opens an input by identifier; null when it cannot be opened. The port is not started. */
    virtual std::unique_ptr<MidiPortInput> openInput (const juce::String& identifier, MidiPortInputCallback* callback) = 0;

    /** Opens an output by identifier; null when it cannot be opened. */
    virtual std::unique_ptr<MidiPortOutput> openOutput (const juce::String& identifier) = 0;

    /** The process-wide port system: the one the application installed with setDefault, JUCE's MIDI otherwise. */
    static MidiPortSystem& getDefault();

    /** Makes a port system (which must outlive every user) the process-wide one; call before any link is built. */
    static void setDefault (MidiPortSystem& system);
};
