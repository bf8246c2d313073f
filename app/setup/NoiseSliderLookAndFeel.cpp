/*
 * Places a slider's value box at a fifth of the slider's width and two thirds of its height, on
 * the side its text box position names, and gives the track the rest. A bar slider puts the box
 * over its whole area and only insets the track by one pixel on each side.
 */
#include "app/setup/NoiseSliderLookAndFeel.h"

juce::Slider::SliderLayout NoiseSliderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    const auto bounds = slider.getLocalBounds();
    const auto width = bounds.getWidth();
    const auto height = bounds.getHeight();
    const auto boxWidth = juce::jmax (0, width / 5);
    const auto boxHeight = juce::jmax (0, 2 * height / 3);
    const auto position = slider.getTextBoxPosition();

    juce::Slider::SliderLayout layout;

    if (position != juce::Slider::NoTextBox)
    {
        if (slider.isBar())
        {
            layout.textBoxBounds = bounds;
        }
        else
        {
            // Example: a 350 by 40 slider with TextBoxRight gets a 70 by 26 box at x 280, y 7.
            const auto x = position == juce::Slider::TextBoxLeft    ? 0
                         : position == juce::Slider::TextBoxRight   ? width - boxWidth
                                                                    : (width - boxWidth) / 2;
            const auto y = position == juce::Slider::TextBoxAbove   ? 0
                         : position == juce::Slider::TextBoxBelow   ? height - boxHeight
                                                                    : (height - boxHeight) / 2;
            layout.textBoxBounds = { x, y, boxWidth, boxHeight };
        }
    }

    layout.sliderBounds = bounds;

    if (slider.isBar())
    {
        layout.sliderBounds.reduce (1, 1);
        return layout;
    }

    // A left box takes 1.1 times its width off the track, leaving a small gap after the box,
    // capped at the whole width; the other sides take exactly the box's size.
    if (position == juce::Slider::TextBoxLeft)
        layout.sliderBounds.removeFromLeft (juce::jmin (width, (int) (1.1 * boxWidth)));
    else if (position == juce::Slider::TextBoxRight)
        layout.sliderBounds.removeFromRight (boxWidth);
    else if (position == juce::Slider::TextBoxAbove)
        layout.sliderBounds.removeFromTop (boxHeight);
    else if (position == juce::Slider::TextBoxBelow)
        layout.sliderBounds.removeFromBottom (boxHeight);

    const auto thumbRadius = getSliderThumbRadius (slider);

    // The track is narrowed by the thumb radius at both ends so the thumb stays inside; rotary
    // sliders are left as they are.
    if (slider.isHorizontal())
        layout.sliderBounds.reduce (thumbRadius, 0);
    else if (slider.isVertical())
        layout.sliderBounds.reduce (0, thumbRadius);

    return layout;
}
