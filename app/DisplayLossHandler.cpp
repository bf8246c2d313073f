#include "app/DisplayLossHandler.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace
{
    /** The function of the handler installed now; null while none is. */
    std::atomic<const std::function<void()>*> installedFunction { nullptr };

    int onConnectionLost (Display*)
    {
        static std::atomic<bool> taken { false };
        static thread_local bool runningHere = false;

        // An X call made from within the function itself, which it must not make: nothing more can be done.
        if (runningHere)
            ::_exit (DisplayLossHandler::exitStatus);

        // Another thread runs the function, and ends the process once it has.
        if (taken.exchange (true))
            for (;;)
                ::pause();

        runningHere = true;

        if (const auto* function = installedFunction.load())
            if (*function != nullptr)
                (*function)();

        // Not exit(): the window system and JUCE are left as they stand, their threads still running, and the
        // destructors of static objects (the port system's among them) would pull things away under those threads.
        // Whatever the function wrote has reached its files by now; only buffered standard streams remain.
        std::fflush (nullptr);
        ::_exit (DisplayLossHandler::exitStatus);
    }
}

DisplayLossHandler::DisplayLossHandler (std::function<void()> function)
    : onConnectionLost (std::move (function))
{
    jassert (installedFunction.load() == nullptr);   // one handler at a time

    installedFunction = &onConnectionLost;
    previous = XSetIOErrorHandler (::onConnectionLost);
}

DisplayLossHandler::~DisplayLossHandler()
{
    XSetIOErrorHandler (previous);
    installedFunction = nullptr;
}
