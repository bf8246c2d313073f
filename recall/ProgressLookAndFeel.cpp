/*
 * Draws a progress bar as a flat background, a foreground filled from the left, and centred text.
 * The text colour is chosen to contrast with both fill colours.
 */
#include "recall/ProgressLookAndFeel.h"

void ProgressLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                                           double progress, const juce::String& text)
{
    const auto background = bar.findColour (juce::ProgressBar::backgroundColourId);
    const auto foreground = bar.findColour (juce::ProgressBar::foregroundColourId);

    g.setColour (background);
    // The background covers the whole bar, measured by the bar's own size.
    g.fillRect (0, 0, bar.getWidth(), bar.getHeight());

    // A negative progress means "unknown": nothing is filled and nothing animates.
    if (progress >= 0.0 && progress <= 1.0)
    {
        g.setColour (foreground);
        // Example: progress 0.25 on a bar 200 wide fills the left 50 pixels.
        g.fillRect (0.0f, 0.0f, (float) (progress * bar.getWidth()), (float) bar.getHeight());
    }

    if (text.isNotEmpty())
    {
        // One colour that contrasts with both the background and the foreground keeps the text
        // readable where the fill ends beneath it.
        g.setColour (juce::Colour::contrasting (background, foreground));
        g.setFont (juce::Font ((float) height * 0.6f, juce::Font::plain));
        g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
    }
}
