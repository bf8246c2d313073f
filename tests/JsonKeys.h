#pragma once

#include <juce_core/juce_core.h>

/** The member names of a JSON object, in the order the document holds them. */
inline juce::StringArray keysOf (const juce::var& object)
{
    juce::StringArray keys;

    if (auto* members = object.getDynamicObject())
        for (auto& p : members->getProperties())
            keys.add (p.name.toString());

    return keys;
}
