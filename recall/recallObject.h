#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    One recallable control of a console channel strip on the RECALL page.

    It holds the control's target value (from the loaded recall snapshot) and its current value (as the
    console reports it), both 0 to 1, and decides whether they differ. This base class draws nothing; the
    control classes derived from it draw the current value and, while a mismatch is shown, a red mark.
    The page also keeps plain objects of this class, with the type "none", as placeholders in the slots
    that the layout leaves empty.
*/
class recallObject : public juce::Component
{
public:
    recallObject (int objectId, int channel, int section, const juce::String& type);
    ~recallObject() override;

    /** Stores the system type; nothing drawn depends on it. */
    virtual void setSystemType (int newSystemType);

    /** Takes the snapshot's value. The mark stays hidden until the next current value. */
    virtual void updateTarget (float newTarget);

    /** Takes the console's live value and decides the mismatch. */
    virtual void updateValue (float newValue);

    /** True while the mark belongs on screen: a mismatch, a value since the last target, and a snapshot. */
    bool isMismatchShown() const noexcept     { return mismatch && hasValue && ! noTarget; }

    /** True for the page's placeholders, which are never shown. */
    bool isPlaceholder() const                { return type == "none"; }

    const int objectId;
    const int channel;
    const int section;
    const juce::String type;

    float targetValue = 0.0f;
    float currentValue = 0.0f;
    bool mismatch = false;
    /** The largest difference that still counts as equal, for the kinds that use it. */
    float tolerance = 0.0f;
    bool hasValue = false;
    /** Set while no snapshot is loaded: values are drawn, marks never. */
    bool noTarget = false;
    int systemType = 0;

protected:
    /** The difference rule shared by the base class and the fader. */
    void compareWithTolerance();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (recallObject)
};
