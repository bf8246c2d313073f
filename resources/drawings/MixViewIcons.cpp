// The MIX VIEW page's icons: the header buttons' camera, chain link, bar graph, stopwatch and unity disc, the
// group manager's floppy disk and the bank panel's pencil. The floppy disk and the pencil are opaque shapes on
// transparency, since the buttons that show them fill the shape with a colour of their own.

#include "resources/generator/DrawingRegistry.h"

namespace
{
    /** The scene panel's camera: an orange body with a dark lens and a viewfinder hump. */
    void drawCamera (juce::Graphics& g, float w, float h)
    {
        const juce::Colour orange (0xffff8a1c);
        g.setColour (orange);
        g.fillRoundedRectangle (w * 0.30f, h * 0.08f, w * 0.40f, h * 0.22f, h * 0.05f);
        g.fillRoundedRectangle (w * 0.03f, h * 0.20f, w * 0.94f, h * 0.74f, h * 0.12f);

        g.setColour (juce::Colour (0xff2a1200));
        g.fillEllipse (w * 0.5f - h * 0.27f, h * 0.57f - h * 0.27f, h * 0.54f, h * 0.54f);
        g.setColour (orange.brighter (0.4f));
        g.fillEllipse (w * 0.5f - h * 0.18f, h * 0.57f - h * 0.18f, h * 0.36f, h * 0.36f);
        g.setColour (juce::Colour (0xff2a1200));
        g.fillEllipse (w * 0.5f - h * 0.1f, h * 0.57f - h * 0.1f, h * 0.2f, h * 0.2f);
        g.setColour (juce::Colours::white.withAlpha (0.8f));
        g.fillEllipse (w * 0.12f, h * 0.30f, h * 0.1f, h * 0.1f);
    }

    /** The group manager's chain link: two blue rounded links crossing at 45 degrees. */
    void drawChainLink (juce::Graphics& g, float w, float h)
    {
        const auto size = juce::jmin (w, h);
        const auto thickness = size * 0.09f;
        const juce::Colour blue (0xff2f8cff);

        juce::Path links;
        links.addRoundedRectangle (size * 0.10f, size * 0.36f, size * 0.50f, size * 0.28f, size * 0.14f);
        links.addRoundedRectangle (size * 0.40f, size * 0.36f, size * 0.50f, size * 0.28f, size * 0.14f);

        g.setColour (blue);
        g.strokePath (links, juce::PathStrokeType (thickness), juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 4.0f,
                                                                                                  size * 0.5f, size * 0.5f)
                                                                   .translated ((w - size) * 0.5f, (h - size) * 0.5f));
    }

    /** The test panel's bar graph: four green bars of rising height on a base line. */
    void drawBarGraph (juce::Graphics& g, float w, float h)
    {
        const juce::Colour green (0xff2ee05a);
        g.setColour (green);
        g.fillRect (w * 0.06f, h * 0.88f, w * 0.88f, h * 0.05f);

        const float heights[] = { 0.30f, 0.50f, 0.40f, 0.75f };

        for (int i = 0; i < 4; ++i)
        {
            const auto x = w * (0.12f + 0.2f * (float) i);
            g.fillRoundedRectangle (x, h * (0.85f - heights[i]), w * 0.14f, h * heights[i], w * 0.02f);
        }
    }

    /** The timecode panel's stopwatch: a white ring with a crown, a button and two hands. */
    void drawStopwatch (juce::Graphics& g, float w, float h)
    {
        const auto cx = w * 0.5f, cy = h * 0.56f, radius = juce::jmin (w, h) * 0.38f;
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (cx - w * 0.07f, h * 0.04f, w * 0.14f, h * 0.08f, w * 0.02f);
        g.fillRect (cx - w * 0.03f, h * 0.10f, w * 0.06f, h * 0.1f);
        g.drawEllipse (cx - radius, cy - radius, radius * 2.0f, radius * 2.0f, w * 0.07f);

        juce::Path button;
        button.addRoundedRectangle (cx + radius * 0.75f, cy - radius * 1.05f, w * 0.1f, h * 0.07f, w * 0.02f);
        g.fillPath (button, juce::AffineTransform::rotation (juce::MathConstants<float>::pi / 4.0f, cx + radius * 0.8f, cy - radius));

        g.drawLine (cx, cy, cx, cy - radius * 0.7f, w * 0.05f);
        g.drawLine (cx, cy, cx + radius * 0.5f, cy + radius * 0.1f, w * 0.05f);
        g.fillEllipse (cx - w * 0.05f, cy - w * 0.05f, w * 0.1f, w * 0.1f);
    }

    /** The console-unity disc: a black "U" on an orange disc. */
    void drawUnityDisc (juce::Graphics& g, float w, float h)
    {
        const auto size = juce::jmin (w, h);
        g.setColour (juce::Colour (0xffff8c00));
        g.fillEllipse ((w - size) * 0.5f + size * 0.02f, (h - size) * 0.5f + size * 0.02f, size * 0.96f, size * 0.96f);

        juce::Path u;
        const auto left = w * 0.5f - size * 0.22f, right = w * 0.5f + size * 0.22f;
        const auto top = h * 0.5f - size * 0.26f, bottom = h * 0.5f + size * 0.14f;
        u.startNewSubPath (left, top);
        u.lineTo (left, bottom);
        u.addCentredArc (w * 0.5f, bottom, size * 0.22f, size * 0.14f, 0.0f,           // down through six o'clock
                         1.5f * juce::MathConstants<float>::pi, juce::MathConstants<float>::halfPi);
        u.lineTo (right, top);

        g.setColour (juce::Colours::black);
        g.strokePath (u, juce::PathStrokeType (size * 0.11f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    /** The floppy disk: an opaque outline shape with the shutter and the label cut out. */
    void drawFloppyDisk (juce::Graphics& g, float w, float h)
    {
        juce::Path disk;
        disk.startNewSubPath (w * 0.08f, h * 0.08f);
        disk.lineTo (w * 0.78f, h * 0.08f);
        disk.lineTo (w * 0.92f, h * 0.22f);
        disk.lineTo (w * 0.92f, h * 0.92f);
        disk.lineTo (w * 0.08f, h * 0.92f);
        disk.closeSubPath();

        disk.addRectangle (w * 0.26f, h * 0.08f, w * 0.44f, h * 0.26f);
        disk.addRoundedRectangle (w * 0.2f, h * 0.5f, w * 0.6f, h * 0.34f, w * 0.04f);
        disk.setUsingNonZeroWinding (false);

        g.setColour (juce::Colours::white);
        g.fillPath (disk);
        g.fillRect (w * 0.52f, h * 0.12f, w * 0.1f, h * 0.18f);
    }

    /** The bank-order pencil: an opaque shape on a clear ground, drawn on the diagonal. */
    void drawPencil (juce::Graphics& g, float w, float h)
    {
        juce::Path pencil;
        pencil.startNewSubPath (0.0f, -0.09f);
        pencil.lineTo (0.62f, -0.09f);
        pencil.lineTo (0.80f, 0.0f);
        pencil.lineTo (0.62f, 0.09f);
        pencil.lineTo (0.0f, 0.09f);
        pencil.closeSubPath();
        pencil.addRectangle (-0.18f, -0.09f, 0.14f, 0.18f);

        g.setColour (juce::Colours::white);
        g.fillPath (pencil, juce::AffineTransform::rotation (-juce::MathConstants<float>::pi / 4.0f)
                                .scaled (w * 0.95f, h * 0.95f)
                                .translated (w * 0.22f, h * 0.78f));
    }

    /** Registers a drawing made for an area at the origin. */
    bool add (const char* name, void (*draw) (juce::Graphics&, float, float))
    {
        return DrawingRegistry::add (name, [draw] (juce::Graphics& g, juce::Rectangle<float> area)
        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.addTransform (juce::AffineTransform::translation (area.getX(), area.getY()));
            draw (g, area.getWidth(), area.getHeight());
        });
    }

    const bool registered = add ("camera", drawCamera) && add ("chain_link", drawChainLink) && add ("bar_graph", drawBarGraph)
                         && add ("stopwatch", drawStopwatch) && add ("unity_disc", drawUnityDisc)
                         && add ("floppy_disk", drawFloppyDisk) && add ("pencil", drawPencil);
}
