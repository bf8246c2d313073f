/*
 * Starts at 400 by 300 and fills with the same dark grey as its window's background.
 */
#include "app/TestPatternComponent.h"

TestPatternComponent::TestPatternComponent()
{
    setSize (400, 300);
}

TestPatternComponent::~TestPatternComponent() = default;

void TestPatternComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff222222));
}

void TestPatternComponent::resized() {}
