#include "recall/recallObject.h"

recallObject::recallObject (int id, int channelIndex, int sectionIndex, const juce::String& typeText)
    : objectId (id), channel (channelIndex), section (sectionIndex), type (typeText)
{
    // The page handles every click itself; controls only show values.
    setInterceptsMouseClicks (false, false);

    // The page holds thousands of these, nearly all hidden. A clipped child makes its parent look through
    // every later sibling for opaque ones at each paint; unclipped, a shown control costs only its own
    // drawing. Unclipped, a control is handed the whole area the page is redrawing, so every kind limits
    // its own drawing to its bounds, and the kinds whose pictures reach past their bounds stay clipped.
    setPaintingIsUnclipped (true);
}

recallObject::~recallObject() = default;

void recallObject::setSystemType (int newSystemType)
{
    systemType = newSystemType;
}

void recallObject::updateTarget (float newTarget)
{
    targetValue = newTarget;
    hasValue = false;
}

void recallObject::updateValue (float newValue)
{
    currentValue = newValue;
    compareWithTolerance();
    hasValue = true;
}

void recallObject::compareWithTolerance()
{
    mismatch = std::abs (currentValue - targetValue) >= tolerance;
}
