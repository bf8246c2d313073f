/*
 * Draws an image button as a filled, outlined square with its icon inset by a quarter of the image
 * height on each side. The overlay colour decides the passes: an opaque overlay is drawn alone, a
 * transparent one leaves only a first dark pass, and a translucent one is drawn over that dark
 * pass.
 */
#include "mixview/IconButtonLAF.h"

void IconButtonLAF::drawImageButton (juce::Graphics& g, juce::Image* image, int, int, int, int imageH,
                                     const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button)
{
    const int w = button.getWidth(), h = button.getHeight();
    // Half-pixel offsets put the 1 px outline on pixel centres so it stays sharp.
    const juce::Rectangle<float> frame (0.5f, 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (h - 1, 0));
    const int p = imageH / 4;
    const juce::Rectangle<float> imageArea ((float) p + 0.5f, (float) p + 0.5f,
                                            (float) juce::jmax (w - 1 - 2 * p, 0), (float) juce::jmax (h - 1 - 2 * p, 0));
    const auto outline = button.findColour (juce::ComboBox::outlineColourId);

    auto drawIcon = [&]
    {
        if (image != nullptr && image->isValid())
            g.drawImage (*image, imageArea, juce::RectanglePlacement::centred);
    };

    g.setColour (juce::Colour (0xff222222));

    if (overlayColour.getAlpha() < 255)
    {
        // A disabled button's dark pass is drawn at 30% of the given opacity.
        g.setOpacity (button.isEnabled() ? imageOpacity : imageOpacity * 0.3f);
        g.fillRect (frame);
        g.setColour (outline);
        g.drawRect (frame, 1.0f);
        drawIcon();

        if (overlayColour.getAlpha() == 0)
            return;
    }

    g.setColour (overlayColour);
    g.fillRect (frame);
    g.setColour (outline);
    g.drawRect (frame, 1.0f);
    drawIcon();
}
