#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The pages' message boxes, always asynchronous, shown through one replaceable presenter.

    By default a box is a juce::AlertWindow; tests install a presenter that records the box and answers it,
    so that nothing ever waits on a dialog. Used on the message thread only.
*/
class MessageBoxes
{
public:
    /** One box as the page asks for it. */
    struct Box
    {
        juce::MessageBoxIconType icon = juce::MessageBoxIconType::NoIcon;
        juce::String title;
        juce::String message;
        juce::StringArray buttons;
        /** A box with a text field: the field's name, its label and the text it starts with. */
        juce::String textFieldName, textFieldLabel, text;
    };

    /** Receives the answer: 1 for the first of two buttons, 0 for the last (or the only) one. */
    using Answer = std::function<void (int)>;
    using Presenter = std::function<void (const Box&, Answer)>;

    /** A box with one "OK" button. */
    static void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);

    /** A box with two buttons; onAnswer is told whether the first one was chosen. */
    static void showOkCancel (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                              const juce::String& okText, const juce::String& cancelText,
                              std::function<void (bool)> onAnswer);

    /** Receives the answer of a box with a text field: 1 and the field's text for "OK", 0 for "Cancel". */
    using TextAnswer = std::function<void (int, const juce::String&)>;
    using TextPresenter = std::function<void (const Box&, TextAnswer)>;

    /** A box with one text field and the buttons "OK" (Return) and "Cancel" (Escape); onConfirmed is called
        with the field's text when "OK" was chosen. */
    static void showTextInput (const juce::String& title, const juce::String& message,
                               const juce::String& fieldName, const juce::String& fieldLabel, const juce::String& text,
                               std::function<void (const juce::String&)> onConfirmed);

    /** Replaces the presenter; an empty one brings back the alert windows. */
    static void setPresenter (Presenter presenter);

    /** Replaces the presenter of boxes with a text field; an empty one brings back the alert windows. */
    static void setTextPresenter (TextPresenter presenter);

private:
    static void present (const Box& box, Answer answer);
};
