#include "app/FailedWriteSignals.h"
#include "app/StartupDisplay.h"
#include "app/ZOLBrisvane.h"

#include <cstdlib>
#include <iostream>

// START_JUCE_APPLICATION (ZOLBrisvane), with the display opened first: see StartupDisplay.
juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new ZOLBrisvane(); }

int main (int argc, char* argv[])
{
    // Before anything connects or writes: a lost X server or a file-size limit must not end the program before it
    // can answer them, not even while it starts.
    FailedWriteSignals::catchInThisProcess();

    // Before JUCE starts, so that a start without a display writes nothing, not even the single-instance lock.
    const StartupDisplay display;

    if (! display.isOpen())
    {
        std::cerr << StartupDisplay::describeUnreachable (std::getenv ("DISPLAY")) << std::endl;

        // Without the exit handlers: an opening given up on still waits inside Xlib, and libXau's handler would free
        // a buffer under it. Nothing of the program's own needs them yet.
        std::_Exit (1);
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
