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

namespace
{
    void setButtonColours (juce::TextButton& button, juce::uint32 off, juce::uint32 on, juce::uint32 textOff, juce::uint32 textOn)
    {
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (off));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (on));
        button.setColour (juce::TextButton::textColourOffId, juce::Colour (textOff));
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (textOn));
    }
}

TestPatternComponent::TestPatternComponent()
{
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

    titleLabel.setText ("Test Patterns", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff17a26));
    addAndMakeVisible (titleLabel);
}

TestPatternComponent::~TestPatternComponent() = default;

void TestPatternComponent::choosePattern (int pattern)
{
    activePattern = pattern;

    for (size_t i = 0; i < patternButtons.size(); ++i)
        patternButtons[i]->setToggleState ((int) i + 1 == pattern, juce::dontSendNotification);

    exitButton.setToggleState (activePattern == 0, juce::dontSendNotification);

    if (onPatternChosen != nullptr)
        onPatternChosen (pattern);
}

void TestPatternComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a1a));
    g.setColour (juce::Colour (0xff3a3a3a));
    g.drawRect (getLocalBounds(), 1);
}

void TestPatternComponent::resized()
{
    auto area = getLocalBounds().reduced (15);
    const auto width = juce::jmax (0, area.getWidth());

    titleLabel.setBounds (area.removeFromTop (30));
    area.removeFromTop (10);

    const auto bottomStrip = area.removeFromBottom (45);
    area.removeFromBottom (15);

    const auto cellWidth = (width - 10) / 2;
    const auto cellHeight = (area.getHeight() - 32) / 5;

    for (size_t i = 0; i < patternButtons.size(); ++i)
    {
        const auto column = (int) i % 2;
        const auto row = (int) i / 2;
        patternButtons[i]->setBounds (15 + column * (cellWidth + 10), area.getY() + row * (cellHeight + 8), cellWidth, cellHeight);
    }

    const auto buttonWidth = juce::jmin (width, 200);
    exitButton.setBounds (bottomStrip.getX() + (bottomStrip.getWidth() - buttonWidth) / 2,
                          bottomStrip.getY() + (45 - 40) / 2, buttonWidth, 40);
}
