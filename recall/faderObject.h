#pragma once

#include "recall/recallObject.h"

/** The small fader: a cap that moves over 71 % of the height, and a red bar with a green target line
    while it differs from the snapshot. */
class faderObject : public recallObject
{
public:
    faderObject (int objectId, int channel, int section, const juce::String& type);
    ~faderObject() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void updateValue (float newValue) override;

    juce::Image capImage;
    juce::ImageComponent capComponent;
    int capWidth = 0;
    int travel = 0;
    /** Top of the green target line, set by resized(): a new target shows at the next value or relayout,
        both of which come before a mark is drawn. */
    float targetY = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (faderObject)
};
