#include "app/ClosableWindowHint.h"

#include <algorithm>
#include <cstring>

#if JUCE_LINUX || JUCE_BSD
 // JUCE's own X11 layer, for its display connection and lock. juce_gui_basics.h leaves it out unless asked
 // before it is first included, which the precompiled header is not.
 #include <X11/Xlib.h>
 #include <X11/Xatom.h>
 #include <X11/Xutil.h>
 #undef KeyPress
 #undef SIZEOF
 #include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>
#endif

void ClosableWindowHint::allowClosing (juce::Component& window)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* peer = window.getPeer();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr || peer == nullptr)
        return;

    auto* display = windowSystem->getDisplay();
    const auto windowHandle = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    const auto hintsAtom = juce::XWindowSystemUtilities::Atoms::getIfExists (display, "_MOTIF_WM_HINTS");

    // No window manager on this display has asked for the atom, so none reads the hints.
    if (hintsAtom == None)
        return;

    const juce::XWindowSystemUtilities::GetXProperty hints (display, windowHandle, hintsAtom, 0, 5, false, hintsAtom);

    if (! hints.success || hints.data == nullptr || hints.actualFormat != 32 || hints.numItems < 2)
        return;

    // Format 32 properties arrive as longs, one for each field.
    unsigned long fields[5] {};
    const auto count = std::min<unsigned long> (hints.numItems, 5);
    std::memcpy (fields, hints.data, (size_t) count * sizeof (unsigned long));

    if ((fields[0] & functionsGiven) == 0 || (fields[1] & closeFunction) != 0)
        return;

    fields[1] |= closeFunction;
    XChangeProperty (display, windowHandle, hintsAtom, hintsAtom, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (fields), (int) count);
   #else
    juce::ignoreUnused (window);
   #endif
}
