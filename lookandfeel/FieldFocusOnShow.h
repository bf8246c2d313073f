#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Gives a box's text field the keyboard once the box's window is on screen.

    On X11 an AlertWindow is override-redirect: no window manager hands it the keyboard, and JUCE asks for
    the focus as the box is made visible, before the X server has mapped its window, so the request fails
    and what is typed next goes nowhere. This asks again whenever the window is brought to the front (JUCE
    reports so when the server says the window is mapped) until the field has had the keyboard once; from
    then on the focus moves only as the user moves it.
*/
class FieldFocusOnShow  : private juce::ComponentListener
{
public:
    /** Watches the field's top-level window; the field must already be inside it. */
    explicit FieldFocusOnShow (juce::Component& field);
    ~FieldFocusOnShow() override;

    /** Gives the field the keyboard now, when its window can take it. */
    void focusField();

private:
    void componentBroughtToFront (juce::Component&) override;

    juce::Component::SafePointer<juce::Component> field, window;
    bool focused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FieldFocusOnShow)
};
