#include "mixview/TransientWindowHint.h"

#if JUCE_LINUX || JUCE_BSD
 // JUCE's own X11 layer, for its display connection and lock. juce_gui_basics.h leaves it out unless asked
 // before it is first included, which the precompiled header is not.
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>
 #undef KeyPress
 #undef SIZEOF
 #include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>
#endif

void TransientWindowHint::makeTransientFor (juce::ComponentPeer& window, juce::ComponentPeer& owner)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr || windowSystem->getDisplay() == nullptr)
        return;

    const auto windowHandle = (::Window) (juce::pointer_sized_uint) window.getNativeHandle();
    const auto ownerHandle = (::Window) (juce::pointer_sized_uint) owner.getNativeHandle();

    if (windowHandle == 0 || ownerHandle == 0 || windowHandle == ownerHandle)
        return;

    juce::XWindowSystemUtilities::ScopedXLock xLock;
    XSetTransientForHint (windowSystem->getDisplay(), windowHandle, ownerHandle);
   #else
    juce::ignoreUnused (window, owner);
   #endif
}
