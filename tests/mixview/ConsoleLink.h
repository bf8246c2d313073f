#pragma once

#include <gtest/gtest.h>

#include "core/HardwareLinkHandle.h"
#include "link/MidiController.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"
#include "PumpUntil.h"

#include <ostream>
#include <vector>

namespace mixviewtest
{
    /** A host-to-device frame: its type and the payload after it. */
    struct Frame
    {
        int type = -1;
        std::vector<int> payload;

        bool operator== (const Frame& other) const  { return type == other.type && payload == other.payload; }
    };

    inline std::ostream& operator<< (std::ostream& os, const Frame& f)
    {
        os << "type " << f.type << " [";
        for (auto b : f.payload)
            os << b << " ";
        return os << "]";
    }

    /** A register write as it travels: the register, then the value in four 7-bit groups. */
    inline Frame reg (int number, juce::uint32 value)
    {
        return { 4, { number, (int) ((value >> 21) & 0x7F), (int) ((value >> 14) & 0x7F), (int) ((value >> 7) & 0x7F), (int) (value & 0x7F) } };
    }

    /** The global zone-mode message: a zone mask and a mode for every channel. */
    inline Frame zoneMode (int mask, int mode)
    {
        return { 10, { 0x51, mask, mode } };
    }

    /**
        A hardware link connected to a stand-in console over the simulated ports, and the handle the panels
        send through. framesSentBy() tells exactly what an action sent: the frames that reach the console
        before a marker sent after the action.
    */
    class ConsoleLink
    {
    public:
        explicit ConsoleLink (const juce::String& portName = "Quorvella 9k")
            : console (portName, 96)
        {
            console.setKeepsReceived (true);
            ports.addConsole (console);
            controller.stopTimer();
            controller.timerCallback();
            EXPECT_TRUE (controller.isOutputOpen());
            framesSentBy ([] {});
            handle.set (&controller);
        }

        ~ConsoleLink()
        {
            handle.set (nullptr);
        }

        /** Runs the action and returns the frames the console received because of it, in order. */
        std::vector<Frame> framesSentBy (const std::function<void()>& action)
        {
            console.clearReceived();
            action();
            controller.sendRawMessage (marker);

            const bool arrived = console.waitForReceived ([] (const std::vector<juce::MidiMessage>& received)
            {
                return ! received.empty() && isMarker (received.back());
            }, patientWaitMs);

            EXPECT_TRUE (arrived);

            std::vector<Frame> frames;

            for (const auto& m : console.getReceived())
                if (! isMarker (m) && m.isSysEx() && m.getSysExDataSize() >= 2)
                    frames.push_back ({ m.getSysExData()[1], std::vector<int> (m.getSysExData() + 2, m.getSysExData() + m.getSysExDataSize()) });

            return frames;
        }

        SimulatedMidiPortSystem ports;
        StandInConsole console;
        MidiController controller { ports };
        HardwareLinkHandle handle;

    private:
        /** A frame of a type the console does not know, so it answers nothing. */
        inline static const std::vector<juce::uint8> marker { 0x0C, 0x2A };

        static bool isMarker (const juce::MidiMessage& m)
        {
            return m.isSysEx() && m.getSysExDataSize() == 3 && m.getSysExData()[1] == 0x0C && m.getSysExData()[2] == 0x2A;
        }
    };
}
