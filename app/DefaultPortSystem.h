#pragma once

#include "link/MidiPortSystem.h"

/**
    Chooses the port system the whole program uses, once: a simulated one holding a stand-in console, whose
    firmware device answers the firmware page's flash, when the environment variable BRISVANE_SIMULATED_CONSOLE
    names one ("port name:channel count"), JUCE's MIDI otherwise, and installs it as the links' default.
*/
class DefaultPortSystem
{
public:
    /** The chosen port system, built and installed on first use. */
    static MidiPortSystem& get();
};
