#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A button of a group manager row: a dark square, with a plus sign on the row's first button. */
class GroupButton : public juce::Button
{
public:
    GroupButton();
    ~GroupButton() override = default;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** The row's first button, the only one that takes clicks: it draws a plus sign. */
    bool isPlusButton = false;
    /** The button the waste bin last acted on: outlined, with a smaller grey plus. */
    bool isMarked = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupButton)
};
