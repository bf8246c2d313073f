#pragma once

#include "app/setup/ServicePanel.h"
#include <functional>
#include <memory>
#include <vector>

/** The content of the "Hardware Test Patterns" window: ten fader test patterns and the way out of test mode. */
class TestPatternComponent : public ServicePanel
{
public:
    /** The name and description of one pattern; the index in patternInfo is the number sent to the hardware. */
    struct PatternInfo
    {
        juce::String name;
        juce::String description;
    };

    static const std::vector<PatternInfo> patternInfo;

    TestPatternComponent();
    ~TestPatternComponent() override;

    void resized() override;

    /** The pattern hook, called with the pattern chosen (0 leaves test mode); installed by the main component. */
    std::function<void (int)> onPatternChosen;

    /** Buttons of patterns 1 to 10, in table order. */
    std::vector<std::unique_ptr<juce::TextButton>> patternButtons;
    juce::TextButton exitButton { "EXIT TEST MODE" };

    /** The last pattern chosen, 0 at start. */
    int activePattern = 0;

private:
    void choosePattern (int pattern);


    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestPatternComponent)
};
