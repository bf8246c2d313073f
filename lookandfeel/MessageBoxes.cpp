#include "lookandfeel/MessageBoxes.h"

namespace
{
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

    void showTextAlertWindow (const MessageBoxes::Box& box, MessageBoxes::TextAnswer answer)
    {
        auto* window = new juce::AlertWindow (box.title, box.message, box.icon);
        window->addTextEditor (box.textFieldName, box.text, box.textFieldLabel);
        window->addButton (box.buttons[0], 1, juce::KeyPress (juce::KeyPress::returnKey));
        window->addButton (box.buttons[1], 0, juce::KeyPress (juce::KeyPress::escapeKey));

        // The window is deleted only after the callback, which can still read the field.
        const auto fieldName = box.textFieldName;
        window->enterModalState (true, juce::ModalCallbackFunction::create ([window, fieldName, answer] (int result)
        {
            if (answer != nullptr)
                answer (result, window->getTextEditorContents (fieldName));
        }), true);
    }

    void showAlertWindow (const MessageBoxes::Box& box, MessageBoxes::Answer answer)
    {
        auto options = juce::MessageBoxOptions().withIconType (box.icon).withTitle (box.title).withMessage (box.message);

        for (const auto& button : box.buttons)
            options = options.withButton (button);

        juce::AlertWindow::showAsync (options, [answer] (int result)
        {
            if (answer != nullptr)
                answer (result);
        });
    }
}

void MessageBoxes::present (const Box& box, Answer answer)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto& presenter = currentPresenter())
        presenter (box, std::move (answer));
    else
        showAlertWindow (box, std::move (answer));
}

void MessageBoxes::showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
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

void MessageBoxes::showTextInput (const juce::String& title, const juce::String& message,
                                  const juce::String& fieldName, const juce::String& fieldLabel, const juce::String& text,
                                  std::function<void (const juce::String&)> onConfirmed)
{
    JUCE_ASSERT_MESSAGE_THREAD

    Box box { juce::MessageBoxIconType::NoIcon, title, message, { "OK", "Cancel" }, fieldName, fieldLabel, text };
    TextAnswer answer = [onConfirmed = std::move (onConfirmed)] (int result, const juce::String& entered)
    {
        if (result == 1 && onConfirmed != nullptr)
            onConfirmed (entered);
    };

    if (auto& presenter = currentTextPresenter())
        presenter (box, std::move (answer));
    else
        showTextAlertWindow (box, std::move (answer));
}

void MessageBoxes::setTextPresenter (TextPresenter presenter)
{
    currentTextPresenter() = std::move (presenter);
}

void MessageBoxes::setPresenter (Presenter presenter)
{
    currentPresenter() = std::move (presenter);
}
