// The RECALL page's pictures: the panels of the five console sections, and the knob caps, pointer, lamps,
// LEDs, fader cap and thumbwheel arrows of its controls. The section panels are drawn stretched over a strip
// whose coordinate space is the layout document's (320 by 1280), so their markings are placed by the same
// fractions as the controls that land on them.

#include "resources/generator/DrawingRegistry.h"

#include <iostream>

namespace
{
    // Base colour of every section panel; drawSection brightens it for the top and darkens it for
    // the bottom of the panel's gradient.
    const juce::Colour panelGround (0xff2a2c30);
    // Stroke colour for ticks and switch frame outlines; faintMarking below fills pot circles and
    // switch frames.
    const juce::Colour marking (0x38ffffff);
    const juce::Colour faintMarking (0x1cffffff);

    //==============================================================================
    juce::var readLayout()
    {
        // The macro names the layout file's path; a missing or unreadable file gives an empty
        // string, which parses to a document with no strips.
        const juce::File file (BRISVANE_CONSOLE_LAYOUT);
        const auto document = juce::JSON::parse (file.loadFileAsString());

        // A missing strips array is only reported: the document is still returned, drawSection
        // then finds no controls, and the panels are drawn bare.
        if (! document["strips"].isArray())
            std::cerr << "RecallImages: no layout strips in " << file.getFullPathName() << std::endl;

        return document;
    }

    /** A pot's scale: a faint circle and eleven ticks over the 315° of its travel, from the lower left. */
    void drawPotScale (juce::Graphics& g, juce::Point<float> centre, float radius)
    {
        // The circle lies exactly on the radius; the ticks start just outside it, at 1.12 times
        // the radius.
        g.setColour (faintMarking);
        g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre), 1.5f);

        g.setColour (marking);
        const auto start = juce::MathConstants<float>::pi * 1.25f;   // lower left, clockwise from the top

        for (int tick = 0; tick <= 10; ++tick)
        {
            // Eleven ticks spread over 1.75π (315°) in ten equal steps of 31.5°, from 1.25π at
            // tick 0 to 3π at tick 10.
            const auto angle = start + (float) tick * (juce::MathConstants<float>::pi * 1.75f) / 10.0f;
            const auto inner = centre.getPointOnCircumference (radius * 1.12f, angle);
            // Ticks 0, 5 and 10 reach 1.38 times the radius and are 3 wide; the rest stop at 1.26
            // and are 2 wide. For a radius of 40, a long tick runs from 44.8 to 55.2 out from the
            // centre.
            const auto outer = centre.getPointOnCircumference (radius * (tick % 5 == 0 ? 1.38f : 1.26f), angle);
            g.drawLine ({ inner, outer }, tick % 5 == 0 ? 3.0f : 2.0f);
        }
    }

    /** The small fader's slot with its scale. */
    void drawFaderSlot (juce::Graphics& g, juce::Point<float> centre, float width, float height)
    {
        // The slot is 8% of the given width and 80% of the given height, centred on the control;
        // its ticks share its top and bottom.
        const auto slot = juce::Rectangle<float> (width * 0.08f, height * 0.8f).withCentre (centre);
        g.setColour (juce::Colour (0xff111214));
        g.fillRoundedRectangle (slot, width * 0.04f);

        g.setColour (marking);

        for (int tick = 0; tick <= 10; ++tick)
        {
            // Tick 0 is at the slot's top and tick 10 at its bottom, a tenth of the slot height
            // apart; for a 400-high slot that is every 40.
            const auto y = slot.getY() + slot.getHeight() * (float) tick / 10.0f;
            const auto length = tick % 5 == 0 ? width * 0.32f : width * 0.2f;
            // Ticks begin 6% of the width right of the slot; ticks 0, 5 and 10 are 32% of the
            // width long, the others 20%.
            g.drawLine (slot.getRight() + width * 0.06f, y, slot.getRight() + width * 0.06f + length, y, 2.0f);
        }
    }

    /** One section panel: the dark ground, an edge, and a marking under every control the layout places. */
    void drawSection (juce::Graphics& g, juce::Rectangle<float> area, int stripIndex)
    {
        // Vertical gradient over the whole area: brighter at the top edge, darker at the bottom.
        g.setGradientFill (juce::ColourGradient (panelGround.brighter (0.08f), area.getX(), area.getY(),
                                                 panelGround.darker (0.15f), area.getX(), area.getBottom(), false));
        g.fillRect (area);

        g.setColour (juce::Colour (0xff17181a));
        g.drawRect (area, 3.0f);

        // Read once, on the first call, and shared by all five section drawings.
        static const auto layout = readLayout();
        const auto strip = layout["strips"][stripIndex];
        // Scale from layout coordinates to pixels, falling back to 320 by 1280 when the strip
        // gives no size. For a 160 by 640 area on a 320 by 1280 strip, sx = sy = 0.5, so a control
        // at (160, 400) centres 80 right and 200 down from the area's top left.
        const auto sx = area.getWidth() / (float) (double) strip.getProperty ("width", 320.0);
        const auto sy = area.getHeight() / (float) (double) strip.getProperty ("height", 1280.0);
        // Knob, fader and most switch sizes are fractions of the area's width, so the markings
        // keep their proportion to the strip at any pixel size.
        const auto unit = area.getWidth();

        // getArray is null when the strip has no controls array, and the panel then keeps only its
        // ground and edge.
        if (auto* controls = strip["controls"].getArray())
        {
            for (auto& control : *controls)
            {
                const auto type = control["type"].toString();
                // The var values convert through double to float; a control without x or y puts
                // its marking on the area's left or top edge.
                const juce::Point<float> centre (area.getX() + (float) (double) control["x"] * sx,
                                                 area.getY() + (float) (double) control["y"] * sy);

                // Any type containing knob gets a scale; only knob_big gets the larger radius. On
                // a 320-wide area that is 60.8 against 44.8.
                if (type.contains ("knob"))
                {
                    drawPotScale (g, centre, unit * (type == "knob_big" ? 0.19f : 0.14f));
                }
                else if (type == "fader")
                {
                    // The slot takes 23.3% of the strip width and 60% of the section height,
                    // whatever size the layout gives the control.
                    drawFaderSlot (g, centre, unit * 0.233f, area.getHeight() * 0.6f);
                }
                else if (type.contains ("switch"))
                {
                    // Sizes as the page gives the switches, as fractions of the strip.
                    auto size = juce::Point<float> (0.21f, 0.21f) * unit;

                    // The type's last letter picks the frame; any other letter keeps the default
                    // 0.21-unit square. The h and r frames take their heights from the section
                    // height, and the rest are squares sized on the width.
                    switch (type.getLastCharacter())
                    {
                        case 'h': size = { unit * 0.39f, area.getHeight() * 0.056f }; break;
                        case 'r': size = { unit * 0.63f, area.getHeight() * 0.087f }; break;
                        case 'k': size = { unit * 0.235f, unit * 0.235f }; break;
                        case 's': size = { unit * 0.35f, unit * 0.35f }; break;
                        case 'g': size = { unit * 0.26f, unit * 0.26f }; break;
                        default: break;
                    }

                    // The frame reaches 2% of the width past the switch on each side; for the
                    // default square on a 320-wide area, 67.2 plus 12.8 gives 80.
                    const auto frame = juce::Rectangle<float> (size.x, size.y).withCentre (centre).expanded (unit * 0.02f);
                    g.setColour (faintMarking);
                    g.fillRoundedRectangle (frame, unit * 0.015f);
                    g.setColour (marking);
                    g.drawRoundedRectangle (frame, unit * 0.015f, 1.5f);
                }
            }
        }
    }

    //==============================================================================
    /** A knob cap seen from above: a shaded body, a darker skirt and a white line pointing to the lower left. */
    void drawKnob (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
    {
        // The skirt fills nearly the whole area and the top is inset 14% of the width, so a dark
        // ring shows around the coloured body.
        const auto skirt = area.reduced (area.getWidth() * 0.03f);
        const auto top = area.reduced (area.getWidth() * 0.14f);
        const auto centre = area.getCentre();

        g.setColour (juce::Colour (0xff0c0c0c));
        g.fillEllipse (skirt);

        // Diagonal shading, lighter at the top left and darker at the bottom right.
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.5f), top.getX(), top.getY(),
                                                 colour.darker (0.6f), top.getRight(), top.getBottom(), false));
        g.fillEllipse (top);

        g.setColour (colour.darker (0.8f));
        g.drawEllipse (top, area.getWidth() * 0.02f);

        // The line runs from 10% to 47% of the width at 1.25π, the same angle as tick 0 of
        // drawPotScale, so a cap that is not turned points at the start of its scale.
        const auto tip = centre.getPointOnCircumference (area.getWidth() * 0.47f, juce::MathConstants<float>::pi * 1.25f);
        const auto root = centre.getPointOnCircumference (area.getWidth() * 0.1f, juce::MathConstants<float>::pi * 1.25f);
        g.setColour (juce::Colours::white);
        g.drawLine ({ root, tip }, area.getWidth() * 0.06f);
    }

    /** The target pointer: a green bar from the centre towards the lower left, on transparency. */
    void drawPointer (juce::Graphics& g, juce::Rectangle<float> area)
    {
        const auto centre = area.getCentre();
        // Same 1.25π angle as the knob cap's line, reaching 48% of the width from the centre.
        const auto tip = centre.getPointOnCircumference (area.getWidth() * 0.48f, juce::MathConstants<float>::pi * 1.25f);
        g.setColour (juce::Colour (0xff2ee82e));
        g.drawLine ({ centre, tip }, area.getWidth() * 0.06f);
    }

    // Draws a round lamp or LED: a dark disc, a lens inset 12% and shaded top to bottom, and a
    // highlight when lit. A lit lens runs from brighter to the full colour; an unlit one runs from
    // slightly brighter to darker, so the off colour stays dull.
    void drawLamp (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour, bool lit)
    {
        g.setColour (juce::Colour (0xff101010));
        g.fillEllipse (area.reduced (0.5f));

        const auto lens = area.reduced (area.getWidth() * 0.12f);
        g.setGradientFill (juce::ColourGradient (lit ? colour.brighter (0.6f) : colour.brighter (0.2f), lens.getCentreX(), lens.getY(),
                                                 lit ? colour : colour.darker (0.4f), lens.getCentreX(), lens.getBottom(), false));
        g.fillEllipse (lens);

        // The highlight is an ellipse in the lens's upper left, 30% of its width and 25% of its
        // height.
        if (lit)
        {
            g.setColour (juce::Colours::white.withAlpha (0.7f));
            g.fillEllipse (lens.getX() + lens.getWidth() * 0.25f, lens.getY() + lens.getHeight() * 0.15f,
                           lens.getWidth() * 0.3f, lens.getHeight() * 0.25f);
        }
    }

    // Draws a round LED cap 1 pixel inside the area, with a lighter face when lit and an outline
    // in a darker shade of the same face.
    void drawCap (juce::Graphics& g, juce::Rectangle<float> area, bool lit)
    {
        const auto cap = area.reduced (1.0f);
        const juce::Colour face (lit ? 0xfff6f3e6 : 0xffc9c6b8);
        g.setGradientFill (juce::ColourGradient (face.brighter (0.2f), cap.getX(), cap.getY(),
                                                 face.darker (0.25f), cap.getRight(), cap.getBottom(), false));
        g.fillEllipse (cap);
        g.setColour (face.darker (0.6f));
        g.drawEllipse (cap, 1.0f);
    }

    /** A green triangle at the top (pointing up) or the bottom (pointing down), clear of the corners. */
    void drawArrow (juce::Graphics& g, juce::Rectangle<float> area, bool up)
    {
        // Points are fractions of the area: the apex is 2% in from the top or bottom edge, and the
        // base is 22% in, spanning 20% to 80% of the width. In a 40 by 40 area the up arrow's apex
        // is at 0.8 and its base at 8.8.
        const auto w = area.getWidth(), h = area.getHeight();
        juce::Path triangle;

        if (up)
            triangle.addTriangle (area.getX() + w * 0.5f, area.getY() + h * 0.02f,
                                  area.getX() + w * 0.2f, area.getY() + h * 0.22f,
                                  area.getX() + w * 0.8f, area.getY() + h * 0.22f);
        else
            triangle.addTriangle (area.getX() + w * 0.5f, area.getBottom() - h * 0.02f,
                                  area.getX() + w * 0.2f, area.getBottom() - h * 0.22f,
                                  area.getX() + w * 0.8f, area.getBottom() - h * 0.22f);

        g.setColour (juce::Colour (0xff2ee82e));
        g.fillPath (triangle);
        g.setColour (juce::Colour (0xff0b5a0b));
        g.strokePath (triangle, juce::PathStrokeType (1.5f));
    }

    /** A fader cap from above: a grey block with ridges and a white centre line. */
    void drawFaderCap (juce::Graphics& g, juce::Rectangle<float> area)
    {
        const auto w = area.getWidth(), h = area.getHeight();
        // The body is inset 6% of the width and 4% of the height; the dark backing, inset half as
        // much, shows around it as an outline.
        const auto body = area.reduced (w * 0.06f, h * 0.04f);

        g.setColour (juce::Colour (0xff0e0e0e));
        g.fillRoundedRectangle (area.reduced (w * 0.03f, h * 0.02f), w * 0.1f);

        // Horizontal shading from the body's left edge to its right edge.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff9a9a9a), body.getX(), body.getY(),
                                                 juce::Colour (0xff4a4a4a), body.getRight(), body.getY(), false));
        g.fillRoundedRectangle (body, w * 0.08f);

        g.setColour (juce::Colour (0x66000000));

        // Ridges sit at each twelfth of the body height; the sixth, at the middle, is skipped
        // because the white centre line covers it.
        for (int ridge = 1; ridge < 12; ++ridge)
        {
            if (ridge == 6)
                continue;

            const auto y = body.getY() + body.getHeight() * (float) ridge / 12.0f;
            g.drawLine (body.getX() + w * 0.08f, y, body.getRight() - w * 0.08f, y, h * 0.008f);
        }

        g.setColour (juce::Colours::white);
        // The centre line is 2.4% of the area height thick, centred on the body's middle and as
        // wide as the body.
        g.fillRect (body.getX(), body.getCentreY() - h * 0.012f, body.getWidth(), h * 0.024f);
    }

    //==============================================================================
    struct Knob { const char* name; juce::uint32 colour; };

    // Each entry becomes one drawing under its name, and all of them share drawKnob with their own
    // colour.
    const Knob knobs[] = {
        { "knob_black", 0xff2a2a2a }, { "knob_orange", 0xffe0701e }, { "knob_green", 0xff2e8b3a },
        { "knob_brown", 0xff7a4a22 }, { "knob_blue", 0xff2a5db0 },   { "knob_gray", 0xff8a8a8a },
        { "knob_teal", 0xff1e9a96 },  { "knob_red", 0xffc0282a },    { "knob_pink", 0xffe07aa8 },
    };

    bool registerAll()
    {
        // The i-th name here is drawn from the i-th strip of the layout by drawSection.
        const char* sections[] = { "section_assign", "section_dynamics", "section_eq", "section_cues", "section_monitor" };

        // Each lambda captures its own index by value, so every section draws its own strip.
        for (int i = 0; i < 5; ++i)
            DrawingRegistry::add (sections[i], [i] (juce::Graphics& g, juce::Rectangle<float> area) { drawSection (g, area, i); });

        for (auto& knob : knobs)
        {
            const juce::Colour colour (knob.colour);
            DrawingRegistry::add (knob.name, [colour] (juce::Graphics& g, juce::Rectangle<float> area) { drawKnob (g, area, colour); });
        }

        // Plain functions with the Drawing signature convert to std::function directly.
        DrawingRegistry::add ("knob_pointer", drawPointer);
        DrawingRegistry::add ("switch_lamp_off", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawLamp (g, a, juce::Colour (0xff0f4a4a), false); });
        DrawingRegistry::add ("switch_lamp_on", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawLamp (g, a, juce::Colour (0xff30f0ff), true); });
        DrawingRegistry::add ("led_off", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawLamp (g, a, juce::Colour (0xff0d3d10), false); });
        DrawingRegistry::add ("led_on", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawLamp (g, a, juce::Colour (0xff3cff3c), true); });
        DrawingRegistry::add ("led_cap_off", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawCap (g, a, false); });
        DrawingRegistry::add ("led_cap_on", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawCap (g, a, true); });
        DrawingRegistry::add ("thumb_arrow_up", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawArrow (g, a, true); });
        DrawingRegistry::add ("thumb_arrow_down", [] (juce::Graphics& g, juce::Rectangle<float> a) { drawArrow (g, a, false); });
        DrawingRegistry::add ("fader_cap", drawFaderCap);
        // The result exists only so that registerAll can run from a namespace-scope initialiser.
        return true;
    }

    // Registers everything during static initialisation, before the generator's main looks up any
    // name.
    const bool registered = registerAll();
}
