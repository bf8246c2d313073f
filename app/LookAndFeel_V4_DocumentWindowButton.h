#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A title-bar button drawn as a filled shape on 0xFF222222; the upper 90 % lights up under the mouse. */
class LookAndFeel_V4_DocumentWindowButton : public juce::Button
{
public:
    /** The name becomes the button's name; the shapes are drawn for the off and on toggle states. */
    LookAndFeel_V4_DocumentWindowButton (const juce::String& name, juce::Colour colour,
                                         const juce::Path& normal, const juce::Path& toggled);

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour colour;
    juce::Path normalShape, toggledShape;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel_V4_DocumentWindowButton)
};
