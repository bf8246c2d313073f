/*
 * The fader calibration window, which hides on close and hands out its panel so the calibration
 * hook can be installed.
 */
#pragma once

#include "app/setup/CalibrationComponent.h"
#include "app/setup/ServiceWindow.h"

/** The "Fader Calibration" window. */
class CalibrationWindow : public ServiceWindow
{
public:
    CalibrationWindow();

    /** Hides the window. */
    void closeButtonPressed() override;

    /* The static_cast relies on the content being the panel the constructor set. */
    CalibrationComponent& getContent() noexcept  { return *static_cast<CalibrationComponent*> (getContentComponent()); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalibrationWindow)
};
