/*
 * Adapts JUCE's MIDI device classes to the MidiPortSystem interface. The listing functions turn
 * JUCE device infos into MidiPortInfo values, and the open functions wrap each opened device in a
 * small owning class whose destructor stops it. Every device listing first probes whether a MIDI
 * system can be opened. checkMidiSystem compares that result with the last one, so a notice goes
 * out only when it changes. On Linux the probe opens and closes an ALSA sequencer, and the
 * constructor silences ALSA's own error printing; elsewhere the probe always reports a system.
 */
#include "link/JuceMidiPortSystem.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <iostream>

#if JUCE_LINUX
 #include <alsa/asoundlib.h>
#endif

namespace
{
   #if JUCE_LINUX
    /** Takes ALSA's own error printing, which would repeat the same failure at every device poll. */
    void ignoreAlsaError (const char*, int, const char*, int, const char*, ...) {}

    // Opens the sequencer in non-blocking duplex mode only to see that it can be opened, and
    // closes it at once, so nothing stays open between polls.
    bool canOpenMidiSystem()
    {
        snd_seq_t* sequencer = nullptr;

        if (snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0)
            return false;

        snd_seq_close (sequencer);
        return true;
    }
   #else
    bool canOpenMidiSystem()  { return true; }
   #endif

    juce::Array<MidiPortInfo> toPortInfos (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::Array<MidiPortInfo> ports;

        for (const auto& device : devices)
            ports.add ({ device.name, device.identifier });

        return ports;
    }

    /** An open juce::MidiInput whose callbacks are passed on to our callback with this port as the source. */
    class JuceInput : public MidiPortInput,
                      private juce::MidiInputCallback
    {
    public:
        // openDevice gives null when the identifier cannot be opened and the constructor does not
        // throw, so callers check isOpen() before start, stop or the getters, which use input
        // unchecked.
        JuceInput (const juce::String& identifier, MidiPortInputCallback& callbackToUse)
            : callback (callbackToUse), input (juce::MidiInput::openDevice (identifier, this))
        {
        }

        ~JuceInput() override
        {
            // Stops only a device that did open; the unique_ptr member then destroys it.
            if (input != nullptr)
                input->stop();
        }

        bool isOpen() const noexcept                   { return input != nullptr; }

        void start() override                          { input->start(); }
        void stop() override                           { input->stop(); }
        juce::String getName() const override          { return input->getName(); }
        juce::String getIdentifier() const override    { return input->getIdentifier(); }

    private:
        // Reports this wrapper as the source rather than the juce::MidiInput, so the callback only
        // ever sees MidiPortInput objects.
        void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
        {
            callback.handleIncomingMidiMessage (this, message);
        }

        MidiPortInputCallback& callback;
        std::unique_ptr<juce::MidiInput> input;
    };

    /** An open juce::MidiOutput; its background thread runs while the port is open. */
    class JuceOutput : public MidiPortOutput
    {
    public:
        // Expects a non-null output; openOutput returns before constructing this when the device
        // failed to open.
        explicit JuceOutput (std::unique_ptr<juce::MidiOutput> outputToUse)
            : output (std::move (outputToUse))
        {
            // Starts at high priority; stopBackgroundThread() waits up to 5000 ms for it.
            output->startBackgroundThread();
        }

        ~JuceOutput() override
        {
            output->stopBackgroundThread();
        }

        void sendMessageNow (const juce::MidiMessage& message) override   { output->sendMessageNow (message); }
        juce::String getName() const override                             { return output->getName(); }
        juce::String getIdentifier() const override                       { return output->getIdentifier(); }

    private:
        std::unique_ptr<juce::MidiOutput> output;
    };
}

const char* const JuceMidiPortSystem::noMidiSystemNotice
    = "BRISVANE: no MIDI system is available; looking for one every second";
const char* const JuceMidiPortSystem::midiSystemAvailableNotice
    = "BRISVANE: a MIDI system is available";

JuceMidiPortSystem::JuceMidiPortSystem (NoticeSink noticeSink)
    : notices (std::move (noticeSink))
{
    // An empty sink falls back to standard error, so notices is never empty when checkMidiSystem
    // calls it.
    if (! notices)
        notices = [] (const juce::String& text) { std::cerr << text << std::endl; };

   #if JUCE_LINUX
    // The handler is process-wide, so ALSA error printing is silenced for every ALSA user in the
    // process, not only this object.
    snd_lib_error_set_handler (ignoreAlsaError);
   #endif
}

void JuceMidiPortSystem::checkMidiSystem()
{
    // exchange reads and replaces the state in one atomic step, so polls on two threads report one
    // change once. Traced: unknown to available gives no notice, unknown to unavailable gives the
    // no-system notice, unavailable to available gives the available notice, and an unchanged
    // state returns.
    const auto now = canOpenMidiSystem() ? SystemState::available : SystemState::unavailable;
    const auto before = systemState.exchange (now);

    if (now == before)
        return;

    if (now == SystemState::unavailable)
        notices (noMidiSystemNotice);
    else if (before == SystemState::unavailable)
        notices (midiSystemAvailableNotice);
}

juce::Array<MidiPortInfo> JuceMidiPortSystem::getAvailableInputs()
{
    checkMidiSystem();
    return toPortInfos (juce::MidiInput::getAvailableDevices());
}

juce::Array<MidiPortInfo> JuceMidiPortSystem::getAvailableOutputs()
{
    checkMidiSystem();
    return toPortInfos (juce::MidiOutput::getAvailableDevices());
}

std::unique_ptr<MidiPortInput> JuceMidiPortSystem::openInput (const juce::String& identifier, MidiPortInputCallback* callback)
{
    // A null callback gives no port, since JuceInput keeps a reference to it for every incoming
    // message.
    if (callback == nullptr)
        return {};

    auto input = std::make_unique<JuceInput> (identifier, *callback);

    if (! input->isOpen())
        return {};

    return input;
}

std::unique_ptr<MidiPortOutput> JuceMidiPortSystem::openOutput (const juce::String& identifier)
{
    auto output = juce::MidiOutput::openDevice (identifier);

    // JuceOutput starts a background thread, so it is built only for a device that did open.
    if (output == nullptr)
        return {};

    return std::make_unique<JuceOutput> (std::move (output));
}
