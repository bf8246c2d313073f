#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "app/ScopedSharedRoot.h"
#include "PumpUntil.h"

namespace mixtest
{
    /** The component painted, children included, into an image of its size (no display needed). */
    inline juce::Image render (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }

    /** Pumps the message loop until the condition holds or the time is up. */
    inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = patientWaitMs)
    {
        return pumpMessagesUntil (condition, timeoutMs, 5);
    }

    /** A mouse event on a component at a position, pressed at another. */
    inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::Point<float> downAt,
                                        bool dragged = false)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, juce::Time::getCurrentTime(), downAt, juce::Time::getCurrentTime(),
                                 1, dragged);
    }

    /** A shared-data root of its own, so nothing touches the real settings. */
    struct ScopedSharedRoot  : public ::ScopedSharedRoot
    {
        juce::File mixViewFile() const   { return folder.getChildFile ("Brisvane9K/config.json"); }
    };
}
