#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The pictures of the RECALL page, drawn by the project at build time and compiled into the program.
    Each comes from the image cache, so every control that shows one shares its decoded pixels.
*/
class RecallImages
{
public:
    /** The embedded picture of that name ("fader_cap", "knob_pointer"...); a null image for an unknown name. */
    static juce::Image get (const char* name);

    /** The embedded picture of that name with every alpha multiplied, made once and kept in the image cache. */
    static juce::Image faded (const char* name, float alpha);

    /** Section panel 0 to 4 (routing, dynamics, EQ, cues, monitor); a null image outside that range. */
    static juce::Image section (int index);

    /** The knob cap of a colour name ("black", "blue"...); a null image for a colour without one. */
    static juce::Image knob (const juce::String& colourName);
};
