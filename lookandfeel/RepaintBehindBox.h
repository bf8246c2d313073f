#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Redraws the program's windows where a box stood, once the box has gone or left that place.

    On X11 JUCE waits, as it destroys a window, until the server has done so, and Xlib takes in every event
    the server has sent by then, among them those telling the windows below which part to draw again. They
    stay in Xlib's queue, unseen by the message loop, until more comes from the server: on a server without a
    window manager nothing more comes until the user's next key or move of the mouse, so a box that was
    closed stays on screen, and looks as if its key had done nothing. The windows are told here instead.

    A box may shrink or move before it goes, even as it is being torn down (a box that takes a field of its
    own out lays itself out again, smaller): every place it stood is redrawn, not only its last.
*/
class RepaintBehindBox  : private juce::ComponentListener
{
public:
    /** Watches the box (a top-level window); whenever it moves or changes size on screen, and once it is
        deleted, every window of the program redraws the part the box covered. The watcher goes with the box. */
    static void watch (juce::Component& box);

private:
    explicit RepaintBehindBox (juce::Component& box);

    void componentMovedOrResized (juce::Component& box, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& box) override;

    /** Has every window of the program on screen redraw the part of it that lies in the screen area, once the
        messages already posted (the box's own removal among them) have run. */
    static void repaintWindowsUnder (juce::Rectangle<int> screenArea);

    /** The screen area the box stood on when last moved or sized. */
    juce::Rectangle<int> covered;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepaintBehindBox)
};
