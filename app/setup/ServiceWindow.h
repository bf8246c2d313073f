#pragma once

#include "app/setup/MainTitleLookAndFeel.h"

/**
    A separate desktop window of the setup page's services: a dark title bar with only a close button,
    a fixed size, hidden until asked for.

    It is on the desktop only while it shows: a window on the desktop keeps a native peer that repaints
    at the display rate even while hidden.
*/
class ServiceWindow : public juce::DocumentWindow
{
public:
    /** Owns the content, sized to the window's content area. */
    ServiceWindow (const juce::String& title, juce::Component* contentToOwn, int width, int height);
    ~ServiceWindow() override;

    /** Puts the window on the desktop while it shows and takes it off while it is hidden. */
    void visibilityChanged() override;

private:
    MainTitleLookAndFeel titleLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ServiceWindow)
};
