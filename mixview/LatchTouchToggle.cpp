/*
 * A two-half switch that flips on each mouse press and paints the chosen half lit with a white
 * letter and the other half dark with a grey one.
 */
#include "mixview/LatchTouchToggle.h"

void LatchTouchToggle::mouseDown (const juce::MouseEvent&)
{
    // The flip happens on the press, not on release, so dragging away does not undo it; onChange
    // then receives the new value.
    latchSelected = ! latchSelected;
    repaint();

    if (onChange != nullptr)
        onChange (latchSelected);
}

void LatchTouchToggle::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> left (0.0f, 0.0f, w / 2.0f, h);
    const juce::Rectangle<float> right (w / 2.0f, 0.0f, w / 2.0f, h);
    const juce::Colour unlit (0xff2a2a2a), dim (0xff888888);

    g.setColour (latchSelected ? juce::Colour (0xff00aaff) : unlit);
    g.fillRect (left);
    g.setColour (latchSelected ? unlit : juce::Colour (0xffff8800));
    g.fillRect (right);

    g.setFont (juce::Font (0.7f * h, juce::Font::bold));
    g.setColour (latchSelected ? juce::Colours::white : dim);
    g.drawText ("L", left, juce::Justification::centred, false);
    g.setColour (latchSelected ? dim : juce::Colours::white);
    g.drawText ("T", right, juce::Justification::centred, false);
}
