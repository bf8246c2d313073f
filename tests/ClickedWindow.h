#pragma once

#include "app/SetupWindowTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <X11/Xlib.h>
#undef KeyPress

#include <functional>

/**
    A small window on the desktop that an operator clicks through the X server: each click() sends a press and
    a release of the left button over the window from a display connection of its own, so the click reaches the
    program through its display connection and its message loop, as a real one does. onPress runs on the
    message thread when the program handles the press.

    click() may be called from any one thread at a time; the window itself belongs to the message thread.
*/
class ClickedWindow
{
public:
    /** Puts the window on the desktop when a display can be reached; isReady() says whether it was. */
    ClickedWindow()
    {
        if (auto* probe = XOpenDisplay (nullptr))
            XCloseDisplay (probe);
        else
            return;

        operatorDisplay = XOpenDisplay (nullptr);

        if (operatorDisplay == nullptr)
            return;

        setuptest::tolerateXErrorsAsTheApplicationDoes();

        target.setBounds (10, 10, 40, 40);
        target.setOpaque (true);
        target.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        target.setVisible (true);
    }

    ~ClickedWindow()
    {
        target.removeFromDesktop();

        if (operatorDisplay != nullptr)
            XCloseDisplay (operatorDisplay);
    }

    /** Why the window cannot be clicked; empty when it can. */
    juce::String whyNotReady() const
    {
        if (operatorDisplay == nullptr)
            return "no display to click on";

        return target.getPeer() == nullptr ? "the window did not reach the desktop" : juce::String();
    }

    /** True when the window is on a desktop and can be clicked. */
    bool isReady() const        { return operatorDisplay != nullptr && target.getPeer() != nullptr; }

    /** Sends one click to the window's middle and returns once the X server has it; false when it could not. */
    bool click()
    {
        if (! isReady())
            return false;

        const auto window = (::Window) (juce::pointer_sized_uint) target.getWindowHandle();
        XEvent event {};
        auto& button = event.xbutton;
        button.display = operatorDisplay;
        button.window = window;
        button.root = DefaultRootWindow (operatorDisplay);
        button.x = button.y = 20;
        button.x_root = button.y_root = 30;
        button.button = Button1;
        button.same_screen = True;
        button.time = CurrentTime;

        button.type = ButtonPress;
        bool sent = XSendEvent (operatorDisplay, window, False, ButtonPressMask, &event) != 0;

        button.type = ButtonRelease;
        button.state = Button1Mask;
        sent = XSendEvent (operatorDisplay, window, False, ButtonReleaseMask, &event) != 0 && sent;

        XSync (operatorDisplay, False);
        return sent;
    }

    /** Called on the message thread as the program handles each press. */
    std::function<void()> onPress;

private:
    struct Target  : public juce::Component
    {
        explicit Target (ClickedWindow& w) : owner (w) {}

        void paint (juce::Graphics& g) override                 { g.fillAll (juce::Colours::black); }

        void mouseDown (const juce::MouseEvent&) override
        {
            if (owner.onPress != nullptr)
                owner.onPress();
        }

        ClickedWindow& owner;
    };

    Display* operatorDisplay = nullptr;
    Target target { *this };

    JUCE_DECLARE_NON_COPYABLE (ClickedWindow)
};
