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
        /** A box with a text field: the field takes several lines. */
        bool multiLine = false;
        /** Two buttons, of which the first does what cannot be undone: Return, like Escape, chooses the last, which
            alone takes the keyboard focus, and the first takes a click. */
        bool firstButtonOnlyByClick = false;
    };

    /** Receives the answer: 1 for the first of two buttons, 0 for the last (or the only) one. */
    using Answer = std::function<void (int)>;
    using Presenter = std::function<void (const Box&, Answer)>;

    /** Receives a text box's answer: 1 for the first button, 0 for the last; with the field's text. */
    using TextAnswer = std::function<void (int, const juce::String&)>;
    using TextPresenter = std::function<void (const Box&, TextAnswer)>;

    /** Asks for a folder: the title, the folder it opens at, then the answer (juce::File() when cancelled). */
    using FolderPresenter = std::function<void (const juce::String&, const juce::File&, std::function<void (const juce::File&)>)>;

    /** A box with one "OK" button. */
    static void showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);

    /** A box with two buttons; onAnswer is told whether the first one was chosen. */
    static void showOkCancel (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                              const juce::String& okText, const juce::String& cancelText,
                              std::function<void (bool)> onAnswer);

    /** Takes back a question that is no longer to be asked: the box closes, and its answer is its last button (the
        one that changes nothing), given at once. Does nothing once the box has been answered. */
    using Withdrawal = std::function<void()>;

    /** A box with two buttons where the first does what cannot be undone, asked for by someone who may answer a
        box without reading it: Return and Escape choose the second, and the first takes a click. onAnswer is told,
        once, whether the first one was chosen. Returns what takes the question back. */
    static Withdrawal askBeforeUndoable (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                   const juce::String& undoableText, const juce::String& keepText,
                                   std::function<void (bool)> onAnswer);

    /** A box without icon holding one text field and two buttons; onAnswer is told whether the first button
        was chosen, and the field's text. */
    static void askForText (const juce::String& title, const juce::String& message,
                            const juce::String& fieldName, const juce::String& fieldLabel, const juce::String& initialText, bool multiLine,
                            const juce::String& okText, const juce::String& cancelText,
                            std::function<void (bool, const juce::String&)> onAnswer);

    /** A box with one text field and the buttons "OK" (Return) and "Cancel" (Escape); onConfirmed is called
        with the field's text when "OK" was chosen. */
    static void showTextInput (const juce::String& title, const juce::String& message,
                               const juce::String& fieldName, const juce::String& fieldLabel, const juce::String& text,
                               std::function<void (const juce::String&)> onConfirmed);

    /** The native folder chooser; onChosen gets the folder, or nothing when the user cancelled. */
    static void chooseFolder (const juce::String& title, const juce::File& startFolder,
                              std::function<void (const juce::File&)> onChosen);

    /** Replaces the presenter; an empty one brings back the alert windows. */
    static void setPresenter (Presenter presenter);

    /** Replaces the presenter of text boxes; an empty one brings back the alert windows. */
    static void setTextPresenter (TextPresenter presenter);

    /** Replaces the folder chooser; an empty one brings back the native chooser. */
    static void setFolderPresenter (FolderPresenter presenter);

private:
    /** Shows the box; returns its window when it is one of ours to close, else null. */
    static juce::Component* present (const Box& box, Answer answer);
};
