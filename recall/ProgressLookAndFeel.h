#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The scan's progress bar: a flat bar, filled from the left, with its text centred in a colour that reads
    on both the filled and the empty part. */
class ProgressLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ProgressLookAndFeel() = default;
    ~ProgressLookAndFeel() override = default;

    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                          double progress, const juce::String& text) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressLookAndFeel)
};
