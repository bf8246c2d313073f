#include "app/StartupDisplay.h"
#include "link/StrictUtf8.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>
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

    // The variable is outside text shown on a terminal: control characters (an escape sequence) go as '?', and so
    // does all of it when it is not well-formed UTF-8.
    std::string shown (displayVariable);

    if (! StrictUtf8::isValid (reinterpret_cast<const juce::uint8*> (shown.data()), shown.size()))
        shown.assign (shown.size(), '?');

    for (size_t i = 0; i < shown.size(); ++i)
    {
        const auto c = (unsigned char) shown[i];

        if (c < 0x20 || c == 0x7f)
            shown[i] = '?';

        // U+0080 to U+009F, which some terminals take as controls too.
        if (c == 0xc2 && i + 1 < shown.size() && (unsigned char) shown[i + 1] < 0xa0)
            shown.replace (i, 2, "?");
    }

    return start + " (DISPLAY is \"" + juce::String::fromUTF8 (shown.data(), (int) shown.size())
           + "\", where no X server answers); scripts/run.sh with DISPLAY unset starts BRISVANE on a virtual display (Xvfb)";
}
