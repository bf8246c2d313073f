#include "recall/knobSwitchObject.h"

knobSwitchObject::knobSwitchObject (int id, int channelIndex, int sectionIndex, const juce::String& typeText)
    : recallObject (id, channelIndex, sectionIndex, typeText)
{
}

knobSwitchObject::~knobSwitchObject() = default;

void knobSwitchObject::updateValue (float newValue)
{
    currentValue = newValue;
    mismatch = std::abs (currentValue - targetValue) >= limit;
    hasValue = true;
}

void knobSwitchObject::paint (juce::Graphics& g)
{
    if (! isMismatchShown())
        return;

    // The square follows the width; a switch laid out lower than wide is cut at its bottom.
    g.reduceClipRegion (getLocalBounds());

    const auto w = (float) getWidth();
    g.setColour (juce::Colour (0x99ff0000));
    g.drawRect (0.0f, 0.0f, w, w, 3.0f);
}
