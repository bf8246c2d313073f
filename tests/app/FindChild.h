#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The first direct child of a component that is of the given type, or null. */
template <typename ComponentType>
ComponentType* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
        if (auto* found = dynamic_cast<ComponentType*> (child))
            return found;

    return nullptr;
}
