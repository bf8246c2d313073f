#include "link/JuceMidiPortSystem.h"

#include <gtest/gtest.h>

namespace
{
    struct IgnoringCallback : public MidiPortInputCallback
    {
        void handleIncomingMidiMessage (MidiPortInput*, const juce::MidiMessage&) override {}
    };
}

TEST (JuceMidiPortSystem, UnknownPortsDoNotOpenAndListingNeverFails)
{
    JuceMidiPortSystem ports;
    IgnoringCallback callback;

    for (const auto& info : ports.getAvailableInputs())
        EXPECT_FALSE (info.identifier.isEmpty()) << info.name;

    for (const auto& info : ports.getAvailableOutputs())
        EXPECT_FALSE (info.identifier.isEmpty()) << info.name;

    EXPECT_EQ (ports.openInput ("no such port", &callback), nullptr);
    EXPECT_EQ (ports.openOutput ("no such port"), nullptr);
}
