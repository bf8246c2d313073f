#pragma once

#include "recall/recallObject.h"

/** The pull switch of a pot, laid over the pot's knob: no picture of its own, only a red square while its
    state differs from the snapshot. */
class knobSwitchObject : public recallObject
{
public:
    knobSwitchObject (int objectId, int channel, int section, const juce::String& type);
    ~knobSwitchObject() override;

    void paint (juce::Graphics& g) override;
    void updateValue (float newValue) override;

    /** Pulled and pushed differ by at least this much. */
    static constexpr float limit = 0.5f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (knobSwitchObject)
};
