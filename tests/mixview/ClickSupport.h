#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace mixviewtest
{
    /** Clicks a button as the mouse would (toggling it first when it toggles on click) and lets the click run. */
    inline void click (juce::Button& button)
    {
        button.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}
