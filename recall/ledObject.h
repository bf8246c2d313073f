#pragma once

#include "recall/recallObject.h"

/** An LED above a button cap: lit from a value of 0.5 up, with a red disc under the cap while its state
    differs from the snapshot. */
class ledObject : public recallObject
{
public:
    ledObject (int objectId, int channel, int section, const juce::String& type);
    ~ledObject() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void updateValue (float newValue) override;

    /** Lit and unlit, and the limit of a mismatch. */
    static constexpr float limit = 0.5f;

    juce::Image ledOnImage, ledOffImage;
    juce::Image capOnImage, capOffImage;
    juce::ImageComponent ledComponent;
    juce::ImageComponent capComponent;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ledObject)
};
