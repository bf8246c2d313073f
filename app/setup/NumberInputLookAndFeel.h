#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The setup page's number editors: rounded outline, dark background only while disabled. */
class NumberInputLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ~NumberInputLookAndFeel() override = default;

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
};
