#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/SetupWindowTestSupport.h"
#undef KeyPress

/**
    Picks an item of a picker as an operator does in its open list: opens the list and presses the item through
    the item's accessibility handler, which is what a click on it (or Return on it) does, at once, while the list
    is open. What the picker does later, once the list has closed, is left to the message loop. False when the
    list or the item could not be found.
*/
inline bool pickFromOpenList (juce::ComboBox& picker, const juce::String& itemText)
{
    // The list is a window of its own on the desktop.
    setuptest::tolerateXErrorsAsTheApplicationDoes();
    picker.showPopup();

    std::function<juce::AccessibilityHandler* (juce::Component&)> findItem = [&] (juce::Component& c) -> juce::AccessibilityHandler*
    {
        if (auto* handler = c.getAccessibilityHandler())
            if (handler->getRole() == juce::AccessibilityRole::menuItem && handler->getTitle() == itemText)
                return handler;

        for (auto* child : c.getChildren())
            if (auto* found = findItem (*child))
                return found;

        return nullptr;
    };

    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        if (auto* item = findItem (*desktop.getComponent (i)))
            return item->getActions().invoke (juce::AccessibilityActionType::press);
    }

    picker.hidePopup();
    return false;
}
