#pragma once

#include <juce_core/juce_core.h>

#include <array>

struct _XDisplay;

/**
    The program's first connection to the X display, opened in main() before JUCE starts.

    It tells whether a display can be reached at all: without one, JUCE 7.0.5 crashes during its start-up, after it
    has taken the single-instance lock.

    And it creates the window manager's atoms. JUCE looks them up once, when it opens its own connection, and only
    if they exist already; a window manager creates them, so on a desktop they do. On an X server the program
    reaches first (a window manager that starts after it, a kiosk's start-up script) they would not exist: no window
    of the program would offer the window manager's close (WM_DELETE_WINDOW), whose close then ends the program
    outright, with no question during a flash, no configuration saved and no leave notice for the console.

    The connection stays open while the object lives: an X server that loses its last client resets and forgets
    every atom, and JUCE's own connection is opened only later.

    Xlib gives the opening no deadline: a display whose port accepts and never answers (a stale forwarded display)
    would hold the start for ever, without a word. A display that has not answered the opening and the atoms within
    handshakeDeadlineMs counts as one that is not there. Xlib cannot be told to give up, so the opening then goes on
    waiting on a thread of its own: a process that finds no display must end without running its exit handlers
    (std::_Exit), since libXau's would free a buffer that thread may still use.
*/
class StartupDisplay
{
public:
    /** Opens the display that DISPLAY names, none when it is unset or empty, and creates the atoms on it; none when
        that has not completed within the deadline. */
    explicit StartupDisplay (int deadlineMs = handshakeDeadlineMs);

    /** Closes the connection; the atoms stay while the X server keeps other clients. */
    ~StartupDisplay();

    /** True when the display could be reached and the atoms exist on it. */
    bool isOpen() const noexcept        { return display != nullptr; }

    /** The one line the program prints when no display can be reached, for the DISPLAY given (null when unset). */
    static juce::String describeUnreachable (const char* displayVariable);

    /** How long the display may take to answer the opening and the creation of the atoms. */
    static constexpr int handshakeDeadlineMs = 5000;

    /** The atoms created: the window manager's protocols and the states and types JUCE looks up once, then those it
        writes into each new window's hints (its functions, its type, staying on top), as a window manager would
        find them. */
    static constexpr std::array<const char*, 13> atomNames
    {
        "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
        "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_TASKBAR", "_MOTIF_WM_HINTS"
    };

private:
    _XDisplay* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (StartupDisplay)
};
