#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The column of the nine switch titles, right-aligned, on the same row pitch as the switch rows. */
class AutomationTitles  : public juce::Component
{
public:
    AutomationTitles();
    ~AutomationTitles() override;

    void paint (juce::Graphics& g) override;

    /** Title k of switch k; a missing entry draws as empty. */
    juce::StringArray titles;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomationTitles)
};
