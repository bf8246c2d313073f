/*
 * Builds one confirm-then-calibrate button per bank plus one for all banks. Every click goes
 * through requestCalibration, which shows an OK/Cancel box through confirmCalibration and calls
 * onCalibrate with the bank only when the answer is "Calibrate". The hook gets 0 to 11, or 255 for
 * all banks. resized stacks the title and the note, gives the bank buttons a grid and puts the
 * all-banks button in a strip at the bottom.
 */
#include "app/setup/CalibrationComponent.h"
#include "lookandfeel/MessageBoxes.h"

CalibrationComponent::CalibrationComponent()
{
    for (int bank = 0; bank < numBanks; ++bank)
    {
        // emplace_back returns the new unique_ptr, so the vector owns each button and the panel
        // only shows it.
        auto& button = *bankButtons.emplace_back (std::make_unique<juce::TextButton> ("Bank " + juce::String (bank)));
        setButtonColours (button, 0xff2a2a2a, 0xff3a3a3a, 0xffcccccc, 0xffffffff);
        // The bank is captured by value, so each button keeps its own number.
        button.onClick = [this, bank] { requestCalibration (bank); };
        addAndMakeVisible (button);
    }

    setButtonColours (allBanksButton, 0xff3d2a15, 0xff5a3d1a, 0xfff17a26, 0xffffffff);
    allBanksButton.onClick = [this] { requestCalibration (allBanks); };
    addAndMakeVisible (allBanksButton);

    showTitle ("Fader Calibration");

    noteLabel.setText ("Faders will move through their full range during calibration.", juce::dontSendNotification);
    noteLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    noteLabel.setJustificationType (juce::Justification::centred);
    noteLabel.setColour (juce::Label::textColourId, juce::Colour (0xff888888));
    addAndMakeVisible (noteLabel);
}

CalibrationComponent::~CalibrationComponent() = default;

std::pair<juce::String, juce::String> CalibrationComponent::getConfirmationTexts (int bank)
{
    // Only the value 255 gets the all-banks text; any other number gets the single-bank wording.
    if (bank == allBanks)
        return { "Calibrate All Banks",
                 "This will calibrate ALL faders across all 12 banks.\n\nFaders will move through their full range.\n\nProceed?" };

    return { "Calibrate Bank " + juce::String (bank),
             "This will calibrate the 8 faders on Bank " + juce::String (bank)
                 + ".\n\nFaders will move through their full range.\n\nProceed?" };
}

void CalibrationComponent::confirmCalibration (int bank, std::function<void (bool)> onAnswer)
{
    const auto [title, message] = getConfirmationTexts (bank);
    MessageBoxes::showOkCancel (juce::MessageBoxIconType::QuestionIcon, title, message, "Calibrate", "Cancel", std::move (onAnswer));
}

void CalibrationComponent::requestCalibration (int bank)
{
    // The answer is handled in a callback that checks the SafePointer, so an answer that comes
    // after the panel is gone calls nothing.
    confirmCalibration (bank, [safeThis = juce::Component::SafePointer<CalibrationComponent> (this), bank] (bool confirmed)
    {
        if (confirmed && safeThis != nullptr && safeThis->onCalibrate != nullptr)
            safeThis->onCalibrate (bank);
    });
}

void CalibrationComponent::resized()
{
    // A 15-pixel margin on all sides; the grid gets what is left once the top rows and the
    // 45-pixel foot strip with its 15-pixel gap are taken.
    auto area = getLocalBounds().reduced (15);

    titleLabel.setBounds (area.removeFromTop (28));
    area.removeFromTop (5);
    noteLabel.setBounds (area.removeFromTop (20));
    area.removeFromTop (15);

    const auto bottomStrip = area.removeFromBottom (45);
    area.removeFromBottom (15);

    placeGrid (bankButtons, area, 4, 3, 8, 8);
    placeFootButton (allBanksButton, bottomStrip, 220);
}
