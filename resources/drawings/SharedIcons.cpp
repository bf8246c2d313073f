// Icons used on more than one page. Drawn as opaque shapes on transparency, since the buttons that show them
// fill the shape with a colour of their own.

#include "resources/generator/DrawingRegistry.h"

namespace
{
    /** A waste bin seen from the front: a lid with a handle above a tapered, ribbed body. */
    void drawWasteBin (juce::Graphics& g, juce::Rectangle<float> area)
    {
        const auto w = area.getWidth(), h = area.getHeight();
        const auto x = area.getX(), y = area.getY();
        g.setColour (juce::Colours::black);

        // Handle and lid.
        juce::Path handle;
        handle.addRoundedRectangle (x + w * 0.38f, y + h * 0.02f, w * 0.24f, h * 0.10f, w * 0.03f);
        handle.addRoundedRectangle (x + w * 0.44f, y + h * 0.055f, w * 0.12f, h * 0.05f, w * 0.015f);
        handle.setUsingNonZeroWinding (false);
        g.fillPath (handle);
        g.fillRoundedRectangle (x + w * 0.08f, y + h * 0.11f, w * 0.84f, h * 0.10f, w * 0.03f);

        // Body, narrower at the bottom, with three slots cut out of it.
        juce::Path body;
        body.startNewSubPath (x + w * 0.14f, y + h * 0.25f);
        body.lineTo (x + w * 0.86f, y + h * 0.25f);
        body.lineTo (x + w * 0.79f, y + h * 0.98f);
        body.lineTo (x + w * 0.21f, y + h * 0.98f);
        body.closeSubPath();

        for (const auto slot : { 0.31f, 0.47f, 0.63f })
            body.addRoundedRectangle (x + w * slot, y + h * 0.33f, w * 0.06f, h * 0.56f, w * 0.03f);

        body.setUsingNonZeroWinding (false);
        g.fillPath (body);
    }

    const bool registered = DrawingRegistry::add ("waste_bin", drawWasteBin);
}
