#include <X11/Xlib.h>

namespace
{
    int ignoreError (Display*, XErrorEvent*)  { return 0; }
}

/** The program (a JUCE application) ignores X errors such as a window-manager atom missing under Xvfb;
    a test process is no JUCE application, so its X layer would end the process on the first one. The
    application tests have the same handler; this binary does not link theirs. */
void tolerateXErrorsLikeTheProgram()
{
    XSetErrorHandler (ignoreError);
}
