#pragma once

#include "recall/recallObject.h"

/**
    A rotary pot: its cap turns through 315° from the lower left as the value goes from 0 to 1. While it
    differs from the snapshot a red ring circles it and a green pointer shows the target angle beyond the cap.
    Three-step pots ("gray_3steps") snap both values to three detents before comparing them.
*/
class knobObject : public recallObject
{
public:
    knobObject (int objectId, int channel, int section, const juce::String& type, const juce::String& colourName);
    ~knobObject() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void updateTarget (float newTarget) override;
    void updateValue (float newValue) override;

    /** The detent of a three-step pot: below 0.33 the full turn, up to 0.66 half, above that none. */
    static float quantiseThreeSteps (float value);

    /** The full turn of a pot, 315° in radians. */
    static constexpr float fullTurn = 5.4977875f;

    const juce::String colourName;
    juce::Image knobImage;
    juce::Image blackImage, orangeImage, greenImage, brownImage, blueImage, grayImage, tealImage, redImage, pinkImage;
    /** The target pointer at 80 % opacity. */
    juce::Image pointerImage;
    juce::ImageComponent pointerComponent;
    juce::ImageComponent knobComponent;
    float angleOffset = 0.0f;
    bool threeSteps = false;
    int ringThickness = 10;
    int knobSize = 0;
    float valueAngle = 0.0f;
    float targetAngle = 0.0f;

private:
    bool isBig() const    { return colourName == "big"; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (knobObject)
};
