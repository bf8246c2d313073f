/*
 * Moves a fader cap with the console's current value and, while a mismatch is shown, paints a red
 * bar with a green line at the snapshot's value. updateValue stores the value through the base
 * class, then re-runs resized() to place the cap and recompute the line for paint().
 */
#include "recall/faderObject.h"
#include "recall/RecallImages.h"

faderObject::faderObject (int id, int channelIndex, int sectionIndex, const juce::String& typeText)
    : recallObject (id, channelIndex, sectionIndex, typeText),
      capImage (RecallImages::get ("fader_cap"))
{
    capComponent.setImage (capImage, juce::RectanglePlacement::centred);
    capComponent.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (capComponent);

    // Near the bottom of its travel the cap reaches below the fader; the fader cuts it off.
    setPaintingIsUnclipped (false);
}

faderObject::~faderObject() = default;

void faderObject::updateValue (float newValue)
{
    recallObject::updateValue (newValue);
    resized();
}

void faderObject::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    capWidth = (8 * w) / 10;
    travel = (71 * h) / 100;

    // A value of 1 puts the cap at the top and 0 at the end of its travel: with a height of 100,
    // travel is 71, so a value of 0.5 gives a top of 35 after truncation.
    const auto capTop = (int) ((float) travel - currentValue * (float) travel);
    capComponent.setBounds (0, capTop, capWidth, h / 3);

    targetY = (float) ((16 * h) / 100) + ((float) travel - targetValue * (float) travel);
}

void faderObject::paint (juce::Graphics& g)
{
    if (! isMismatchShown())
        return;

    const auto w = getWidth();
    const auto h = getHeight();

    g.setColour (juce::Colour (0x99ff0000));
    g.fillRoundedRectangle ((float) (w / 2 - w / 4), (float) (h / 10 + 2), (float) ((2 * w) / 9), (float) ((80 * h) / 100), 5.0f);

    g.setColour (juce::Colour (0x9900ff00));
    g.fillRect (w / 4, (int) std::floor (targetY), (3 * w) / 2, h / 60);
}
