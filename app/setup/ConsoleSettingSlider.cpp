#include "app/setup/ConsoleSettingSlider.h"

/**
    The value box: JUCE's own, except that it tells its slider how an edit ended instead of handing the
    slider the changed text. JUCE's box passes the text on only when it differs from what the box showed,
    so a typed value equal to the shown one would be no command even though the console holds another by now.
*/
class ConsoleSettingSlider::ValueBox  : public juce::Label
{
public:
    explicit ValueBox (ConsoleSettingSlider& sliderToTell)  : juce::Label ({}, {}), slider (&sliderToTell)
    {
        slider->valueBox = this;
    }

    ~ValueBox() override
    {
        if (slider != nullptr && slider->valueBox == this)
            slider->valueBox = nullptr;
    }

    /** The slider is going; JUCE's part of it deletes the box later. */
    void forgetSlider() noexcept  { slider = nullptr; }

    /** Ends the edit under way as leaving the box does. */
    void leave()
    {
        if (auto* editor = getCurrentTextEditor())
        {
            const juce::ScopedValueSetter<bool> whileLeaving (leaving, true);
            textEditorReturnKeyPressed (*editor);
        }
    }

    // As in JUCE's own box, the wheel over the box moves nothing.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override
    {
        return createIgnoredAccessibilityHandler (*this);
    }

protected:
    void editorShown (juce::TextEditor* editor) override
    {
        textAtStart = editor->getText();
        juce::Label::editorShown (editor);
    }

    void editorAboutToBeHidden (juce::TextEditor* editor) override
    {
        juce::Label::editorAboutToBeHidden (editor);

        // Closed by something other than the operator's keys or focus (a drag on the slider): no command.
        if (! endingEdit && slider != nullptr)
            slider->typingEnded (std::nullopt);
    }

    /** Return, and also the ways of leaving the box (JUCE ends those through this call too). */
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override
    {
        if (! isBeingEdited())
            return;

        const auto text = editor.getText();
        endEdit (! leaving || text != textAtStart ? std::optional<juce::String> (text) : std::nullopt);
    }

    void textEditorEscapeKeyPressed (juce::TextEditor&) override
    {
        if (isBeingEdited())
            endEdit (std::nullopt);
    }

    void textEditorTextChanged (juce::TextEditor& editor) override
    {
        const juce::ScopedValueSetter<bool> whileLeaving (leaving, true);
        juce::Label::textEditorTextChanged (editor);
    }

    void textEditorFocusLost (juce::TextEditor& editor) override
    {
        const juce::ScopedValueSetter<bool> whileLeaving (leaving, true);
        juce::Label::textEditorFocusLost (editor);
    }

    void inputAttemptWhenModal() override
    {
        const juce::ScopedValueSetter<bool> whileLeaving (leaving, true);
        juce::Label::inputAttemptWhenModal();
    }

private:
    void endEdit (const std::optional<juce::String>& committedText)
    {
        {
            const juce::ScopedValueSetter<bool> whileEnding (endingEdit, true);
            hideEditor (true);
        }

        if (slider != nullptr)
            slider->typingEnded (committedText);
    }

    ConsoleSettingSlider* slider;
    juce::String textAtStart;

    /** Set while the edit ends because the operator left the box, not by Return. */
    bool leaving = false;

    /** Set while the box itself closes its editor. */
    bool endingEdit = false;
};

//==============================================================================
ConsoleSettingSlider::~ConsoleSettingSlider()
{
    if (valueBox != nullptr)
        valueBox->forgetSlider();
}

void ConsoleSettingSlider::showConsoleValue (double value)
{
    if (isBeingTyped())
    {
        reportedWhileTyping = value;
        return;
    }

    reportedWhileTyping.reset();
    setValue (value, juce::dontSendNotification);
}

bool ConsoleSettingSlider::isBeingTyped() const
{
    return valueBox != nullptr && valueBox->isBeingEdited();
}

void ConsoleSettingSlider::commitTyping()
{
    if (valueBox != nullptr)
        valueBox->leave();
}

std::unique_ptr<juce::Label> ConsoleSettingSlider::makeValueBox (const juce::Label& standardBox)
{
    auto box = std::make_unique<ValueBox> (*this);
    standardBox.copyAllExplicitColoursTo (*box);
    box->setJustificationType (standardBox.getJustificationType());
    box->setBorderSize (standardBox.getBorderSize());
    box->setMinimumHorizontalScale (standardBox.getMinimumHorizontalScale());
    box->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    return box;
}

double ConsoleSettingSlider::getValueFromText (const juce::String& text)
{
    return valueOfTypedText (text).value_or (getValue());
}

std::optional<double> ConsoleSettingSlider::valueOfTypedText (const juce::String& text) const
{
    const auto trimmed = text.trim();
    const auto digits = trimmed.startsWithChar ('-') || trimmed.startsWithChar ('+') ? trimmed.substring (1) : trimmed;
    const auto point = digits.indexOfChar ('.');
    const auto whole = point < 0 ? digits : digits.substring (0, point);
    const auto fraction = point < 0 ? juce::String() : digits.substring (point + 1);

    if ((whole.isEmpty() && fraction.isEmpty()) || ! whole.containsOnly ("0123456789") || ! fraction.containsOnly ("0123456789"))
        return std::nullopt;

    return juce::jlimit (getMinimum(), getMaximum(), trimmed.getDoubleValue());
}

void ConsoleSettingSlider::typingEnded (const std::optional<juce::String>& typedText)
{
    const auto reported = std::exchange (reportedWhileTyping, std::nullopt);

    if (typedText.has_value())
    {
        if (const auto typed = valueOfTypedText (*typedText))
        {
            const auto before = getValue();
            setValue (*typed, juce::sendNotificationSync);

            // The slider stood at the typed value already: setValue announced nothing, but the operator's
            // value is still their command, since the console may hold another by now.
            if (getValue() == before && onValueChange != nullptr)
                onValueChange();

            return;
        }
    }

    if (reported.has_value())
        setValue (*reported, juce::dontSendNotification);
}
