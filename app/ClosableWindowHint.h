#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Lets the window manager close a window that has no close button of its own.

    On X11 JUCE writes a window's Motif hints from its title-bar buttons, and allows the close function only with a
    close button. GNOME's and KDE's window managers take the hints' functions as the full list of what the user may
    do with the window, so without it they offer no Alt+F4, no Close in the window menu and no close button, and the
    window cannot be closed at all. This adds the close function and leaves the rest of the hints as JUCE wrote them.
*/
struct ClosableWindowHint
{
    /** Adds the close function to the Motif hints of the window's native X11 window, when it has a peer and JUCE
        wrote functions into its hints; does nothing elsewhere. */
    static void allowClosing (juce::Component& window);

    /** The Motif hints' bit for "the functions field is given" and the close function's bit. */
    static constexpr unsigned long functionsGiven = 1, closeFunction = 32;
};
