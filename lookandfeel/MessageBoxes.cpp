#include "lookandfeel/MessageBoxes.h"

namespace
{
    MessageBoxes::Presenter& currentPresenter()
    {
        static MessageBoxes::Presenter presenter;
        return presenter;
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

void MessageBoxes::setPresenter (Presenter presenter)
{
    currentPresenter() = std::move (presenter);
}
