/*
 * Draws a label's text fitted to its whole bounds, then frames the label in its outline colour.
 * When the label is disabled, text and frame are drawn at half alpha.
 */
#include "app/setup/StatusLabelLookAndFeel.h"

void StatusLabelLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));

    if (! label.isBeingEdited())
    {
        const auto alpha = label.isEnabled() ? 1.0f : 0.5f;
        const auto font = getLabelFont (label);

        g.setColour (label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setFont (font);
        // The fourth argument is the most lines the text may wrap to: 0.43 of the font height, but
        // at least one. A 14-pixel font gives (int) 6.02 = 6 lines.
        g.drawFittedText (label.getText(), label.getLocalBounds(), label.getJustificationType(),
                          juce::jmax (1, (int) (0.43f * font.getHeight())), label.getMinimumHorizontalScale());

        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}
