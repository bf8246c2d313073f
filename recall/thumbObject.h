#pragma once

#include "recall/recallObject.h"

/**
    The VCA thumbwheel: a window with the wheel's position, one character of "123456780I". While the
    position differs from the snapshot's, the wheel turns red and an arrow shows the shorter way round.
*/
class thumbObject : public recallObject
{
public:
    thumbObject (int objectId, int channel, int section, const juce::String& type);
    ~thumbObject() override;

    void paint (juce::Graphics& g) override;
    void updateTarget (float newTarget) override;
    void updateValue (float newValue) override;

    /** The wheel's positions in order ("I" is the tenth). */
    static const juce::String positionSequence;

    /** The position a value 0 to 1 stands for: ten equal steps of the value's range, nearest first. */
    static juce::String positionForValue (float value);

    /** True when turning forward (down the sequence) is no longer than turning back; a tie goes forward. */
    static bool isForwardShorter (const juce::String& from, const juce::String& to);

    juce::Colour boxColour { 0xff888888 };
    juce::Colour textColour { 0xffffffff };
    juce::String positionText;
    juce::String targetPositionText;
    juce::Image arrowUpImage, arrowDownImage;
    juce::Image arrowImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (thumbObject)
};
