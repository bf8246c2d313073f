#pragma once

#include <juce_core/juce_core.h>

#include <functional>

struct _XDisplay;

/**
    What the program does when its X connection is lost: a logout that ends the X server before any signal reaches
    the program, a desktop that crashes, a remote display that drops.

    Xlib then calls its I/O error handler and, once that returns, ends the process. JUCE's own handler only stops the
    message loop, which never gets to run again, so nothing of the program's quit would happen: the console would
    not hear that the program leaves, and a flash under way would simply be cut off. This handler, installed after
    JUCE's, takes its place: it calls onConnectionLost, on the thread that found the connection gone (the message
    thread, which makes every X call of the program), then ends the process with exitStatus, as Xlib would.
    Xlib finds the loss by a read as often as by a write, and a write to the lost connection raises SIGPIPE, which
    would end the process before Xlib calls any handler: the program catches it from the start (FailedWriteSignals).

    onConnectionLost must make no X call: the connection is gone, and Xlib holds its display locked meanwhile.
    It runs once however many threads or connections find the loss; a thread that finds it while onConnectionLost
    runs on another waits there until the process ends.

    One handler at a time; its destructor gives Xlib back the handler it replaced.
*/
class DisplayLossHandler
{
public:
    /** Installs the handler. Install it after JUCE has opened its display, whose opening installs JUCE's. */
    explicit DisplayLossHandler (std::function<void()> onConnectionLost);

    /** Gives Xlib back the handler that this one replaced. */
    ~DisplayLossHandler();

    /** The process's exit status once the connection is lost, Xlib's own. */
    static constexpr int exitStatus = 1;

private:
    std::function<void()> onConnectionLost;
    int (*previous) (_XDisplay*) = nullptr;

    JUCE_DECLARE_NON_COPYABLE (DisplayLossHandler)
};
