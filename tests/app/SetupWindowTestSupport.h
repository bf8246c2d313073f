#pragma once

#include <X11/Xlib.h>

namespace setuptest
{
    /**
        The application object installs JUCE's X error handler, which ignores errors; a test program has no
        application object, so Xlib's default handler would end it at the first error. Without a window
        manager (Xvfb) JUCE asks for properties of atoms that no client has created yet, which is such an error.
        Tests that put windows on the desktop install the same tolerant handler first.
    */
    inline void tolerateXErrorsAsTheApplicationDoes()
    {
        static const auto installed = []
        {
            XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
            return true;
        }();

        (void) installed;
    }
}
