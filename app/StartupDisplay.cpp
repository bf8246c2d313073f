#include "app/StartupDisplay.h"
#include "link/StrictUtf8.h"

#include <X11/Xlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
    /** An opening of the display on a thread of its own, which the start gives up on after its deadline. */
    struct DisplayOpening
    {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false, abandoned = false;
        Display* display = nullptr;
    };

    void createAtoms (Display* display)
    {
        std::vector<char*> names;

        for (auto* atomName : StartupDisplay::atomNames)
            names.push_back (const_cast<char*> (atomName));

        std::vector<Atom> atoms (names.size());
        XInternAtoms (display, names.data(), (int) names.size(), False, atoms.data());
    }
}

StartupDisplay::StartupDisplay (int deadlineMs)
{
    const auto* name = std::getenv ("DISPLAY");

    // JUCE falls back to ":0.0" without DISPLAY; a program started over ssh would then open its windows on
    // whoever's desktop that is, or crash.
    if (name == nullptr || *name == 0)
        return;

    // JUCE uses Xlib from its threads; the first call into Xlib must be this one.
    XInitThreads();

    // Xlib cannot be told to give up: a display that never answers keeps the opening thread waiting until the process
    // ends, which it does at once when the start gives up.
    auto opening = std::make_shared<DisplayOpening>();

    std::thread ([opening, displayName = std::string (name)]
    {
        auto* opened = XOpenDisplay (displayName.c_str());

        if (opened != nullptr)
            createAtoms (opened);

        const std::lock_guard<std::mutex> held (opening->lock);

        if (opening->abandoned)
        {
            if (opened != nullptr)
                XCloseDisplay (opened);

            return;
        }

        opening->display = opened;
        opening->done = true;
        opening->finished.notify_all();
    }).detach();

    std::unique_lock<std::mutex> held (opening->lock);

    if (opening->finished.wait_for (held, std::chrono::milliseconds (deadlineMs), [&opening] { return opening->done; }))
        display = opening->display;
    else
        opening->abandoned = true;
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
