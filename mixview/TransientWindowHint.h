#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Makes a window belong to another, as a tool window of a program belongs to its main window.

    On X11 JUCE names no owner for a top-level window, so a window manager takes every window for a program
    window of its own. Marked transient for the main window, a tool window stays above it and is minimised and
    restored with it. Window managers read the mark when a window is shown.
*/
struct TransientWindowHint
{
    /** Marks the native X11 window of the first peer as transient for the second's; does nothing elsewhere.
        Call it while the window is hidden. */
    static void makeTransientFor (juce::ComponentPeer& window, juce::ComponentPeer& owner);
};
