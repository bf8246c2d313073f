/*
 * Tests the JUCE-backed port system: listed ports always carry a non-empty identifier, and unknown
 * identifiers open to null. With no MIDI system, repeated listing polls report a single notice
 * through the constructor's callback and print nothing to standard error.
 */
#include "link/JuceMidiPortSystem.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    struct IgnoringCallback : public MidiPortInputCallback
    {
        // Discards every message; it exists only because openInput needs a callback.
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

TEST (JuceMidiPortSystem, MissingMidiSystemIsSaidOnceInOurOwnWords)
{
    juce::StringArray notices;
    JuceMidiPortSystem ports ([&] (const juce::String& text) { notices.add (text); });

    // Standard error is caught in a file for the polls, so ALSA's own printing would show there.
    const auto caught = juce::File::createTempFile ("stderr");
    // Flushing before the redirect keeps earlier buffered output out of the caught file; the later
    // flush pushes anything printed during the polls into it before restoring.
    std::fflush (stderr);
    const auto savedStderr = ::dup (2);
    const auto file = ::open (caught.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2 (file, 2);

    // Three polls of both listings, so a notice repeated per poll would show as three entries.
    for (int poll = 0; poll < 3; ++poll)
    {
        ports.getAvailableInputs();
        ports.getAvailableOutputs();
    }

    std::fflush (stderr);
    ::dup2 (savedStderr, 2);
    ::close (file);
    ::close (savedStderr);
    const auto printed = caught.loadFileAsString();
    caught.deleteFile();

    // Skipping only after stderr is restored and the file deleted leaves neither behind.
    if (juce::File ("/dev/snd/seq").exists())
        GTEST_SKIP() << "this computer has a MIDI system";

    EXPECT_EQ (notices, juce::StringArray (JuceMidiPortSystem::noMidiSystemNotice));
    EXPECT_TRUE (printed.isEmpty()) << printed;
}
