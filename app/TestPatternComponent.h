#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The content of the "Hardware Test Patterns" window. */
class TestPatternComponent : public juce::Component
{
public:
    TestPatternComponent();
    ~TestPatternComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The pattern hook, called with the pattern chosen; installed by the main component. */
    std::function<void (int)> onPatternChosen;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestPatternComponent)
};
