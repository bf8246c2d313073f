#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The common base of the MIX VIEW page's graphic panels. */
class MixGraphicsComponent  : public juce::Component
{
public:
    MixGraphicsComponent();
    ~MixGraphicsComponent() override;

    /** Rebuilds the panel's objects; nothing by default. */
    virtual void initializeObjects();

    /** Set by the owner ("Large Faders" or "Small Faders"); not drawn. */
    juce::String title;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixGraphicsComponent)
};
