#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

/**
    A slider for a setting the console holds, whose value the operator can also type into its value box.

    The console's reports of the setting reach it through showConsoleValue(), whoever wrote the setting
    (the operator, the plug-in or the console's own panel). While the operator types into the box, a report
    leaves the typing alone and is kept: the operator's edit is theirs until they end it.
    - Return, or leaving the box after changing its text, commits: the typed value (limited to the range and
      snapped to the interval) becomes the slider's value and onValueChange runs, even when the slider
      already stood at that value, because the console may hold another by now.
    - Escape, leaving the box with its text unchanged, or text that is not a number ends the edit without a
      command: the box shows the console's value as last reported.

    The value box is made by the slider's look-and-feel; only a box made with makeValueBox() behaves as
    above (SliderLookAndFeel makes one for every ConsoleSettingSlider).
*/
class ConsoleSettingSlider  : public juce::Slider
{
public:
    ConsoleSettingSlider() = default;
    ~ConsoleSettingSlider() override;

    /** Shows a value the console reported, without notification; while the operator types, the value is
        shown once the edit ends without a command. */
    void showConsoleValue (double value);

    /** True while the operator edits the value box. */
    bool isBeingTyped() const;

    /** Ends an edit of the value box as leaving the box does: text changed since the edit began is committed;
        nothing happens while no edit runs. */
    void commitTyping();

    /** Makes this slider's value box, looking as the given standard box does. */
    std::unique_ptr<juce::Label> makeValueBox (const juce::Label& standardBox);

    /** The value of typed text; text that is no number stands for the value the slider has, so it changes nothing. */
    double getValueFromText (const juce::String& text) override;

private:
    class ValueBox;

    /** The value typed text stands for, limited to the range; nothing when the text, leading and trailing
        spaces aside, is not a decimal number (digits with an optional sign and decimal point). */
    std::optional<double> valueOfTypedText (const juce::String& text) const;

    /** The edit in the value box ended; typedText holds the text when the operator committed it. */
    void typingEnded (const std::optional<juce::String>& typedText);

    ValueBox* valueBox = nullptr;

    /** The console's value reported while the operator was typing. */
    std::optional<double> reportedWhileTyping;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConsoleSettingSlider)
};
