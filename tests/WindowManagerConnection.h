#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef KeyPress

#include <algorithm>
#include <vector>

/** A second connection to the display, doing what a window manager does: it interns the atoms of the window
    manager's protocols and hints before any window is made, reads windows' hints and asks windows to close.
    JUCE reads only atoms that exist when it first connects, so make this before the test's first window. */
struct WindowManagerConnection
{
    /** Connects to the display DISPLAY names, or to the one named. */
    explicit WindowManagerConnection (const char* displayName = nullptr)
        : display (XOpenDisplay (displayName))
    {
        if (display != nullptr)
        {
            motifHints = XInternAtom (display, "_MOTIF_WM_HINTS", False);
            protocols = XInternAtom (display, "WM_PROTOCOLS", False);
            deleteWindow = XInternAtom (display, "WM_DELETE_WINDOW", False);
            pingProtocol = XInternAtom (display, "_NET_WM_PING", False);
            windowType = XInternAtom (display, "_NET_WM_WINDOW_TYPE", False);
            normalWindowType = XInternAtom (display, "_NET_WM_WINDOW_TYPE_NORMAL", False);
            windowState = XInternAtom (display, "_NET_WM_STATE", False);
            aboveState = XInternAtom (display, "_NET_WM_STATE_ABOVE", False);
            XSync (display, False);
        }
    }

    ~WindowManagerConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    /** The 32-bit fields of one of the window's properties; empty when it has none of that type. */
    std::vector<unsigned long> readProperty (::Window window, Atom property, Atom type, long count) const
    {
        Atom actualType = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> fields;

        if (XGetWindowProperty (display, window, property, 0, count, False, type, &actualType, &format, &items, &left,
                                &data) == Success && data != nullptr && format == 32)
        {
            // Format 32 properties arrive as longs, one for each field.
            const auto* longs = reinterpret_cast<const unsigned long*> (data);
            fields.assign (longs, longs + items);
        }

        if (data != nullptr)
            XFree (data);

        return fields;
    }

    /** The five fields of the window's Motif hints; empty when it has none. */
    std::vector<unsigned long> readMotifHints (::Window window) const
    {
        return readProperty (window, motifHints, motifHints, 5);
    }

    /** True when the window lists the atom in one of its properties of atoms. */
    bool lists (::Window window, Atom property, Atom atom) const
    {
        const auto atoms = readProperty (window, property, XA_ATOM, 32);
        return std::find (atoms.begin(), atoms.end(), (unsigned long) atom) != atoms.end();
    }

    /** True for a window that no window manager may manage: it has neither decorations nor a close. */
    bool isOverrideRedirect (::Window window) const
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.override_redirect != 0;
    }

    /** The window the window says it belongs to; 0 for none. */
    ::Window transientFor (::Window window) const
    {
        ::Window owner = 0;
        return XGetTransientForHint (display, window, &owner) != 0 ? owner : 0;
    }

    /** Alt+F4, the title bar's close button or the window menu's Close: the close request a window manager sends. */
    void askToClose (::Window window) const
    {
        sendProtocolMessage (window, deleteWindow, 0);
    }

    /** The window manager's check that the window's program still answers: a program that lists _NET_WM_PING
        sends the message back to the root window as soon as it reads it. */
    void ping (::Window window) const
    {
        sendProtocolMessage (window, pingProtocol, (long) window);
    }

    Display* display = nullptr;
    Atom motifHints = None, protocols = None, deleteWindow = None, pingProtocol = None, windowType = None, normalWindowType = None,
         windowState = None, aboveState = None;

private:
    /** Sends the window one WM_PROTOCOLS message, as a window manager does, and flushes it to the server. */
    void sendProtocolMessage (::Window window, Atom protocol, long detail) const
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) protocol;
        event.xclient.data.l[1] = CurrentTime;
        event.xclient.data.l[2] = detail;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
    }
};
