/*
 * Draws the switch as a disc or square, lit when state is set, otherwise a half-transparent tone
 * picked by the id's parity; every press goes to onClick and state is left alone.
 */
#include "mixview/AutomatableButton.h"

AutomatableButton::AutomatableButton (int id, bool round)  : buttonId (id), isRound (round) {}
AutomatableButton::~AutomatableButton() = default;

void AutomatableButton::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void AutomatableButton::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    if (state)
        g.setColour (juce::Colour (0xffe4e4e4));
    else
        g.setColour (juce::Colour ((buttonId % 2) == 0 ? 0xff8f8f8f : 0xffe4e4e4).withMultipliedAlpha (0.5f));

    if (isRound)
        g.fillRoundedRectangle (0.0f, 0.0f, (float) (w - 1), (float) (h - 1), (float) ((w - 1) / 2));
    else
        g.fillRect (0.0f, 0.0f, (float) (w - 2), (float) (h - 2));
}
