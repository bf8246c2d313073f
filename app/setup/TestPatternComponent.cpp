/*
 * Builds the test-pattern page: one button for each table entry from 1 up, laid out in a grid,
 * plus a separate exit button for entry 0. Every click goes through choosePattern. It records the
 * number, lights only the matching button and passes the number to the pattern hook.
 */
#include "app/setup/TestPatternComponent.h"

const std::vector<TestPatternComponent::PatternInfo> TestPatternComponent::patternInfo {
    { "Exit",      "Exit test mode and return to normal operation" },
    { "All Zero",  "All faders at minimum position" },
    { "All Max",   "All faders at maximum position" },
    { "All Mid",   "All faders at midpoint" },
    { "Ramp Up",   "Ascending ramp pattern" },
    { "Ramp Down", "Descending ramp pattern" },
    { "Alternate", "Alternating high/low" },
    { "Chase",     "Chase pattern (animated)" },
    { "Sparkle",   "Vegas mode (animated)" },
    { "Wave",      "Sine wave (animated)" },
    { "Snake",     "Traveling bump across all banks" }
};

TestPatternComponent::TestPatternComponent()
{
    // The loop starts at 1 because entry 0 is the exit, which has its own button. So each button's
    // index in patternButtons is its pattern number minus one.
    for (int pattern = 1; pattern < (int) patternInfo.size(); ++pattern)
    {
        const auto& info = patternInfo[(size_t) pattern];
        auto& button = *patternButtons.emplace_back (std::make_unique<juce::TextButton> (info.name, info.description));
        setButtonColours (button, 0xff2a2a2a, 0xff3a3a3a, 0xffcccccc, 0xfff17a26);
        button.onClick = [this, pattern] { choosePattern (pattern); };
        addAndMakeVisible (button);
    }

    exitButton.setTooltip (patternInfo[0].description);
    setButtonColours (exitButton, 0xff4a1515, 0xff6a2020, 0xffff6666, 0xffffffff);
    exitButton.onClick = [this] { choosePattern (0); };
    addAndMakeVisible (exitButton);

    showTitle ("Test Patterns");
}

TestPatternComponent::~TestPatternComponent() = default;

void TestPatternComponent::choosePattern (int pattern)
{
    activePattern = pattern;

    for (size_t i = 0; i < patternButtons.size(); ++i)
        patternButtons[i]->setToggleState ((int) i + 1 == pattern, juce::dontSendNotification);

    exitButton.setToggleState (activePattern == 0, juce::dontSendNotification);

    // The hook may be unset; the buttons still update without it.
    if (onPatternChosen != nullptr)
        onPatternChosen (pattern);
}

void TestPatternComponent::resized()
{
    auto area = getLocalBounds().reduced (15);

    titleLabel.setBounds (area.removeFromTop (30));
    area.removeFromTop (10);

    const auto bottomStrip = area.removeFromBottom (45);
    area.removeFromBottom (15);

    // The grid gets whatever is left between the title and the 45-pixel foot strip.
    placeGrid (patternButtons, area, 2, 5, 10, 8);
    placeFootButton (exitButton, bottomStrip, 200);
}
