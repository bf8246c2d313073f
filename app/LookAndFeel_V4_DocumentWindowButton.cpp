/*
 * Paints a title-bar button as a dark band with a shape on it; the toggle state picks the shape,
 * which is scaled into a centred square.
 */
#include "app/LookAndFeel_V4_DocumentWindowButton.h"

LookAndFeel_V4_DocumentWindowButton::LookAndFeel_V4_DocumentWindowButton (const juce::String& name, juce::Colour c,
                                                                          const juce::Path& normal, const juce::Path& toggled)
    : juce::Button (name), colour (c), normalShape (normal), toggledShape (toggled)
{
}

void LookAndFeel_V4_DocumentWindowButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                                                       bool shouldDrawButtonAsDown)
{
    const auto background = juce::Colour (0xff222222);
    // The band is 90 % of the height. For example, a 30 px button gets 27 px.
    const juce::Rectangle<int> upperPart (0, 0, getWidth(), (int) (0.9f * (float) getHeight()));

    g.setColour (background);
    g.fillRect (upperPart);

    // A disabled or pressed button draws at alpha 0x99, about 60 %.
    auto drawingColour = (! isEnabled() || shouldDrawButtonAsDown) ? colour.withAlpha ((juce::uint8) 0x99) : colour;

    // Under the mouse the colours swap: the band takes the shape's colour, and the shape takes the
    // background's.
    if (shouldDrawButtonAsHighlighted)
    {
        g.setColour (drawingColour);
        g.fillRect (upperPart);
        drawingColour = background;
    }

    g.setColour (drawingColour);

    auto& shape = getToggleState() ? toggledShape : normalShape;
    const auto side = (float) getHeight();
    // The square's side equals the height and loses 30 % on each edge. For example, 30 px leaves
    // 12 px.
    const auto square = juce::Rectangle<float> (side, side).withCentre (getLocalBounds().toFloat().getCentre())
                                                          .reduced (side * 0.3f);

    // The copy is scaled, so the stored shapes never change.
    auto path = shape;
    path.applyTransform (path.getTransformToScaleToFit (square, true));
    g.fillPath (path);
}
