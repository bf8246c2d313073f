/*
 * Shows the boxes of MessageBoxes. Each public call builds a Box and hands it to a presenter kept
 * in a function-local static or, when that presenter is empty, to a JUCE window built here. Plain
 * and two-button boxes go through present, text boxes through the text presenter or
 * showTextWindow, and folders through the folder presenter or a FileChooser. Every answer comes
 * later through a callback, so no caller waits, and the asserts hold all of it to the message
 * thread. askBeforeUndoable wraps its answer in a shared flag so that the box and its withdrawal
 * together answer once.
 */
#include "lookandfeel/MessageBoxes.h"
#include "lookandfeel/FieldFocusOnShow.h"
#include "lookandfeel/MultiLineTextWindow.h"
#include "lookandfeel/RepaintBehindBox.h"

namespace
{
    // A function-local static is built on first use, so it exists whatever order other statics are
    // built in; it starts empty, which selects the default windows.
    MessageBoxes::Presenter& currentPresenter()
    {
        static MessageBoxes::Presenter presenter;
        return presenter;
    }

    MessageBoxes::TextPresenter& currentTextPresenter()
    {
        static MessageBoxes::TextPresenter presenter;
        return presenter;
    }

    MessageBoxes::FolderPresenter& currentFolderPresenter()
    {
        static MessageBoxes::FolderPresenter presenter;
        return presenter;
    }

    // Builds either the multi-line note window or an AlertWindow with one named text field, then
    // shows it modally; the last argument of enterModalState makes the window delete itself when
    // dismissed.
    void showTextWindow (const MessageBoxes::Box& box, MessageBoxes::TextAnswer answer)
    {
        juce::AlertWindow* window = nullptr;
        juce::TextEditor* field = nullptr;

        if (box.multiLine)
        {
            auto* notes = new MultiLineTextWindow (box);
            window = notes;
            field = &notes->getField();
        }
        else
        {
            window = new juce::AlertWindow (box.title, box.message, box.icon);
            window->addTextEditor (box.textFieldName, box.text, box.textFieldLabel);
            field = window->getTextEditor (box.textFieldName);
        }

        // The first button returns 1 and takes Return; every later one returns 0 and takes Escape.
        // With { "Save", "Cancel" }, Return gives 1 and Escape gives 0; with three buttons, both
        // later ones give 0.
        for (int i = 0; i < box.buttons.size(); ++i)
            window->addButton (box.buttons[i], i == 0 ? 1 : 0,
                               i == 0 ? juce::KeyPress (juce::KeyPress::returnKey) : juce::KeyPress (juce::KeyPress::escapeKey));

        // JUCE gives a box's buttons the first place in its focus order, so whenever the box takes the focus
        // back (a warning over it has gone) it would go to the first button, where a typed key goes nowhere;
        // the field shares that place and, standing above them, comes first.
        field->setExplicitFocusOrder (1);

        // Lives as long as the modal callback, which is deleted after the window.
        const auto focus = std::make_shared<FieldFocusOnShow> (*field);
        RepaintBehindBox::watch (*window);

        // The window is deleted only after the callback, which can still read the field.
        window->enterModalState (true, juce::ModalCallbackFunction::create ([field, focus, answer] (int result)
        {
            // An empty answer is allowed; the box then just closes.
            if (answer != nullptr)
                answer (result, field->getText());
        }), true);

        // Called only after the window has become modal and taken the focus, so that the field is
        // the last to be focused.
        focus->focusField();
    }

    void showFolderChooser (const juce::String& title, const juce::File& start, std::function<void (const juce::File&)> onChosen)
    {
        // Kept in a static so that the chooser outlives this call while launchAsync runs; each
        // call replaces the previous chooser.
        static std::unique_ptr<juce::FileChooser> chooser;
        chooser = std::make_unique<juce::FileChooser> (title, start, juce::String(), true);
        chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                              [onChosen] (const juce::FileChooser& fc)
                              {
                                  if (onChosen != nullptr)
                                      onChosen (fc.getResult());
                              });
    }

    /** JUCE's two-button box gives its first button Return and the first letter of its text as keys, and the
        keyboard focus; this one gives Return and Escape to the last button and lets only that one take the focus,
        since a key goes to the focused button before any shortcut. */
    juce::Component* showWindowWithFirstButtonOnlyByClick (const MessageBoxes::Box& box, MessageBoxes::Answer answer)
    {
        auto* window = new juce::AlertWindow (box.title, box.message, box.icon);
        // The only button with result 1, so Return and Escape, both on the second button, can
        // never choose it.
        window->addButton (box.buttons[0], 1);
        window->addButton (box.buttons[1], 0, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));

        // The buttons are told apart by their text: only the one whose text is the first button's
        // stops taking the focus.
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                button->setWantsKeyboardFocus (button->getButtonText() != box.buttons[0]);

        RepaintBehindBox::watch (*window);
        window->enterModalState (true, juce::ModalCallbackFunction::create ([answer] (int result)
        {
            if (answer != nullptr)
                answer (result);
        }), true);

        // Returned so that askBeforeUndoable can close it; because the window deletes itself when
        // dismissed, the caller keeps it only through a SafePointer.
        return window;
    }

    juce::Component* showAlertWindow (const MessageBoxes::Box& box, MessageBoxes::Answer answer)
    {
        // Only a two-button box gets this; with any other count the flag is ignored and JUCE's own
        // box is shown.
        if (box.firstButtonOnlyByClick && box.buttons.size() == 2)
            return showWindowWithFirstButtonOnlyByClick (box, std::move (answer));

        auto options = juce::MessageBoxOptions().withIconType (box.icon).withTitle (box.title).withMessage (box.message);

        for (const auto& button : box.buttons)
            options = options.withButton (button);

        juce::AlertWindow::showAsync (options, [answer] (int result)
        {
            if (answer != nullptr)
                answer (result);
        });

        // JUCE's box is on screen, and modal, once showAsync returns on the message thread.
        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
            RepaintBehindBox::watch (*box);

        // JUCE owns this box, so a withdrawal has nothing to close and only answers.
        return nullptr;
    }
}

// A set presenter takes the box instead of any window and nothing is returned, so a withdrawn box
// under a presenter is answered but never closed.
juce::Component* MessageBoxes::present (const Box& box, Answer answer)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto& presenter = currentPresenter())
    {
        presenter (box, std::move (answer));
        return nullptr;
    }

    return showAlertWindow (box, std::move (answer));
}

void MessageBoxes::showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    // An empty answer: nothing is told when the box closes.
    present ({ icon, title, message, { "OK" } }, {});
}

void MessageBoxes::showOkCancel (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message,
                                 const juce::String& okText, const juce::String& cancelText,
                                 std::function<void (bool)> onAnswer)
{
    present ({ icon, title, message, { okText, cancelText } },
             [onAnswer = std::move (onAnswer)] (int result)
             {
                 if (onAnswer != nullptr)
                     onAnswer (result == 1);
             });
}

MessageBoxes::Withdrawal MessageBoxes::askBeforeUndoable (juce::MessageBoxIconType icon, const juce::String& title,
                                                          const juce::String& message, const juce::String& undoableText,
                                                          const juce::String& keepText, std::function<void (bool)> onAnswer)
{
    // The undoable action is the first button, so it is the one with result 1 and the one left to
    // a click.
    Box box { icon, title, message, { undoableText, keepText } };
    box.firstButtonOnlyByClick = true;

    // Answered once: by the box, or by its withdrawal, whichever comes first.
    auto answered = std::make_shared<bool> (false);

    // The first call wins: the user's click or key, or the withdrawal's answer of 0. Any later
    // call returns at once, so onAnswer hears at most once.
    Answer answer = [answered, onAnswer = std::move (onAnswer)] (int result)
    {
        if (*answered)
            return;

        *answered = true;

        if (onAnswer != nullptr)
            onAnswer (result == 1);
    };

    // Null when a presenter or JUCE's own box showed it; it also turns null once the window
    // deletes itself after being answered.
    const juce::Component::SafePointer<juce::Component> window (present (box, answer));

    return [answered, answer, window]
    {
        if (*answered)
            return;

        // Answers with 0 first and sets the flag, so the modal callback that exitModalState then
        // fires finds the flag set and does not tell onAnswer a second time.
        answer (0);

        if (window != nullptr)
            window->exitModalState (0);
    };
}

void MessageBoxes::askForText (const juce::String& title, const juce::String& message,
                              const juce::String& fieldName, const juce::String& fieldLabel, const juce::String& initialText, bool multiLine,
                              const juce::String& okText, const juce::String& cancelText,
                              std::function<void (bool, const juce::String&)> onAnswer)
{
    // The text box uses its own presenter, because its answer also carries the field's text.
    JUCE_ASSERT_MESSAGE_THREAD

    Box box { juce::MessageBoxIconType::NoIcon, title, message, { okText, cancelText }, fieldName, fieldLabel, initialText, multiLine };
    // Example: the first button gives result 1, so onAnswer hears true with the field's text;
    // Escape gives 0 and false, with the text still passed.
    TextAnswer answer = [onAnswer = std::move (onAnswer)] (int result, const juce::String& text)
    {
        if (onAnswer != nullptr)
            onAnswer (result == 1, text);
    };

    if (auto& presenter = currentTextPresenter())
        presenter (box, std::move (answer));
    else
        showTextWindow (box, std::move (answer));
}

void MessageBoxes::showTextInput (const juce::String& title, const juce::String& message,
                                  const juce::String& fieldName, const juce::String& fieldLabel, const juce::String& text,
                                  std::function<void (const juce::String&)> onConfirmed)
{
    // Always a single-line field; a cancelled box calls nothing, so the caller hears only about a
    // confirmed text.
    askForText (title, message, fieldName, fieldLabel, text, false, "OK", "Cancel",
                [onConfirmed = std::move (onConfirmed)] (bool confirmed, const juce::String& entered)
                {
                    if (confirmed && onConfirmed != nullptr)
                        onConfirmed (entered);
                });
}

void MessageBoxes::chooseFolder (const juce::String& title, const juce::File& startFolder,
                                 std::function<void (const juce::File&)> onChosen)
{
    // The folder presenter takes the title, the start folder and the callback unchanged.
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto& presenter = currentFolderPresenter())
        presenter (title, startFolder, std::move (onChosen));
    else
        showFolderChooser (title, startFolder, std::move (onChosen));
}

void MessageBoxes::setTextPresenter (TextPresenter presenter)
{
    currentTextPresenter() = std::move (presenter);
}

void MessageBoxes::setFolderPresenter (FolderPresenter presenter)
{
    currentFolderPresenter() = std::move (presenter);
}

void MessageBoxes::setPresenter (Presenter presenter)
{
    // A box already shown keeps the answer it was given, so replacing the presenter affects only
    // later boxes.
    currentPresenter() = std::move (presenter);
}
