/*
 * Feeds fuzzer bytes to MidiController::handleIncomingMidiMessage through one controller built on
 * simulated MIDI ports, with a listener attached to every callback. The listener folds each number
 * it receives into a volatile sum. It reads every byte behind each pointer-and-count pair, so a
 * count larger than its buffer shows up under a sanitizer. It traps on a channel of 96 or more and
 * on automation mode or zone values outside their ranges.
 */
#include "link/MidiController.h"
#include "standin/SimulatedMidiPortSystem.h"

#include <juce_events/juce_events.h>

namespace
{
    /** Reads every value and every byte behind every pointer it is given, so the sanitizers see any bad one. */
    class TouchingListener : public MidiControllerListener
    {
    public:
        void midiConnectionStatusChanged (bool c, const juce::String& in, const juce::String& out) override
        {
            sum += (unsigned) c + (unsigned) in.length() + (unsigned) out.length();
        }
        void midiMessageReceived (const juce::MidiMessage& m) override
        {
            touch (m.getRawData(), (size_t) m.getRawDataSize());
        }
        void systemInfoUpdated (juce::uint8 t, juce::uint8 c) override                      { sum += t + c; }
        void faderValueChanged (juce::uint8 ch, juce::uint8 k, juce::uint16 l) override     { check (ch); sum += k + l; }
        // The bank number is scaled by 8 before the channel check: bank 11 gives 88 and passes,
        // while bank 12 gives 96 and traps.
        void faderBankUpdated (juce::uint8 b, juce::uint8 k) override                       { check ((juce::uint8) (b * 8)); sum += k; }
        void heartbeatReceived() override                                                   { ++sum; }
        void automationObjectsChanged (juce::uint8 ch, juce::uint16 o) override             { check (ch); sum += o; }
        void cutStateChanged (juce::uint8 ch, bool on, bool small) override                 { check (ch); sum += (unsigned) on + (unsigned) small; }
        void configRegisterUpdated (juce::uint8 r, juce::uint32 v) override                 { sum += r + v; }
        void automationModeChanged (juce::uint8 ch, juce::uint8 m, juce::uint8 z) override
        {
            check (ch);
            if (z >= 5 || m > 15)
                __builtin_trap();
        }
        void recallObjectsReceived (juce::uint8 ch, juce::uint8 c, const juce::uint8* objects, const juce::uint8* values) override
        {
            check (ch);
            touch (objects, c);
            touch (values, c);
        }
        void firmwareUpdateMessageReceived (const juce::uint8* payload, size_t n, juce::uint32 v) override
        {
            touch (payload, n);
            sum += v;
        }

        // volatile keeps the additions from being optimised away, so every byte touched is really
        // read.
        volatile unsigned sum = 0;

    private:
        static void check (juce::uint8 channel)
        {
            if (channel >= 96)
                __builtin_trap();
        }

        void touch (const juce::uint8* data, size_t size)
        {
            for (size_t i = 0; i < size; ++i)
                sum += data[i];
        }
    };

    struct Harness
    {
        Harness()
        {
            // Stopping the timer means only the fuzzer's calls drive the controller, with no timer
            // callback running between inputs.
            controller.stopTimer();
            controller.addListener (&listener);
        }

        ~Harness()
        {
            controller.removeListener (&listener);
        }

        // Members are built in declaration order: JUCE is set up before the ports, and the
        // controller comes last so it is destroyed before the listener and ports it uses.
        juce::ScopedJuceInitialiser_GUI juce;
        SimulatedMidiPortSystem ports;
        TouchingListener listener;
        MidiController controller { ports };
    };
}

// The first byte chooses how the rest arrives: even, as the bytes between F0 and F7 of a system-exclusive
// frame; odd, as one raw MIDI message exactly as given (possibly a broken or unterminated one).
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The harness is static, so JUCE, the ports and the controller are built once and shared by
    // every input. Any state the controller keeps carries over from one input to the next.
    static Harness harness;

    // The first byte only selects the mode, so at least one body byte is needed. The 65536-byte
    // cap also keeps the int cast below in range.
    if (size < 2 || size > 65536)
        return 0;

    const auto* body = data + 1;
    const auto bodySize = (int) size - 1;

    if ((data[0] & 1) == 0)
        harness.controller.handleIncomingMidiMessage (nullptr, juce::MidiMessage::createSysExMessage (body, bodySize));
    else
        harness.controller.handleIncomingMidiMessage (nullptr, juce::MidiMessage (body, bodySize, 0.0));

    return 0;
}
