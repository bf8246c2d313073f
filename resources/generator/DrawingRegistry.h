#pragma once

#include <juce_graphics/juce_graphics.h>
#include <functional>

/**
    The pictures the program embeds, each drawn in code by a function registered under the picture's name.

    Every file in resources/drawings/ registers its drawings at static-initialisation time; the build's
    generator then draws each listed picture at its pixel size and writes it as a PNG to be embedded.
*/
class DrawingRegistry
{
public:
    /** Draws one picture into the whole of the given area of a transparent image. */
    using Drawing = std::function<void (juce::Graphics&, juce::Rectangle<float> area)>;

    /** Registers a drawing; returns true so a file can register at static-initialisation time. */
    static bool add (const juce::String& name, Drawing drawing);

    /** The drawing registered under a name, or null. */
    static const Drawing* find (const juce::String& name);

    /** Draws a registered picture into a new ARGB image of the given size; invalid when the name is unknown. */
    static juce::Image render (const juce::String& name, int width, int height);
};
