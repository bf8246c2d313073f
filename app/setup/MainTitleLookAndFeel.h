#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The look of the secondary windows' own title bar: nothing drawn but the window's background,
    and white line-drawn buttons (LookAndFeel_V4_DocumentWindowButton).
*/
class MainTitleLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MainTitleLookAndFeel() = default;

    /** Draws nothing: no title text, no icon. */
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int, int, int, int,
                                     const juce::Image*, bool) override;

    /** Close (a cross), minimise (a bar) and maximise (a square, two overlapping ones when toggled);
        null for any other type. */
    juce::Button* createDocumentWindowButton (int buttonType) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainTitleLookAndFeel)
};
