#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Redraws the program's windows where a box stood, once the box has gone.

    On X11 JUCE waits, as it destroys a window, until the server has done so, and Xlib takes in every event
    the server has sent by then, among them those telling the windows below which part to draw again. They
    stay in Xlib's queue, unseen by the message loop, until more comes from the server: on a server without a
    window manager nothing more comes until the user's next key or move of the mouse, so a box that was
    closed stays on screen, and looks as if its key had done nothing. The windows are told here instead.
*/
class RepaintBehindBox  : private juce::ComponentListener
{
public:
    /** Watches the box (a top-level window); once it is deleted, every other window of the program redraws
        the part it covered. The watcher goes with the box. */
    static void watch (juce::Component& box);

private:
    explicit RepaintBehindBox (juce::Component& box);

    void componentBeingDeleted (juce::Component& box) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepaintBehindBox)
};
