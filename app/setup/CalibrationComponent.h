#pragma once

#include "app/setup/ServicePanel.h"
#include <functional>
#include <memory>
#include <vector>

/**
    The content of the "Fader Calibration" window: one button per bank and one for all banks.
    Each asks for confirmation before the calibration hook is called.
*/
class CalibrationComponent : public ServicePanel
{
public:
    static constexpr int numBanks = 12;
    static constexpr int allBanks = 255;

    CalibrationComponent();
    ~CalibrationComponent() override;

    void resized() override;

    /** Asks whether to calibrate the bank (or all banks for 255); onAnswer is told true for "Calibrate". */
    static void confirmCalibration (int bank, std::function<void (bool)> onAnswer);

    /** The title and text of the confirmation box for a bank. */
    static std::pair<juce::String, juce::String> getConfirmationTexts (int bank);

    /** The calibration hook, called with a bank 0 to 11 or 255 for all banks; installed by the main component. */
    std::function<void (int)> onCalibrate;

    std::vector<std::unique_ptr<juce::TextButton>> bankButtons;
    juce::TextButton allBanksButton { "CALIBRATE ALL BANKS" };

private:
    void requestCalibration (int bank);

    juce::Label noteLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalibrationComponent)
};
