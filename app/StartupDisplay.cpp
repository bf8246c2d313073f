#include "app/StartupDisplay.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <vector>

StartupDisplay::StartupDisplay()
{
    const auto* name = std::getenv ("DISPLAY");

    // JUCE falls back to ":0.0" without DISPLAY; a program started over ssh would then open its windows on
    // whoever's desktop that is, or crash.
    if (name == nullptr || *name == 0)
        return;

    // JUCE uses Xlib from its threads; the first call into Xlib must be this one.
    XInitThreads();
    display = XOpenDisplay (name);

    if (display == nullptr)
        return;

    std::vector<char*> names;

    for (auto* atomName : atomNames)
        names.push_back (const_cast<char*> (atomName));

    std::vector<Atom> atoms (names.size());
    XInternAtoms (display, names.data(), (int) names.size(), False, atoms.data());
}

StartupDisplay::~StartupDisplay()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

juce::String StartupDisplay::describeUnreachable (const char* displayVariable)
{
    const juce::String start = "BRISVANE cannot start: no X display can be reached";

    if (displayVariable == nullptr || *displayVariable == 0)
        return start + " (DISPLAY is not set); scripts/run.sh starts BRISVANE on a virtual display (Xvfb)";

    return start + " (DISPLAY is \"" + juce::String::fromUTF8 (displayVariable) + "\", where no X server answers); "
           "scripts/run.sh with DISPLAY unset starts BRISVANE on a virtual display (Xvfb)";
}
