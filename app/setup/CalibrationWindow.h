#pragma once

#include "app/setup/CalibrationComponent.h"
#include "app/setup/MainTitleLookAndFeel.h"

/** The "Fader Calibration" window: a separate desktop window with only a close button, hidden until asked for. */
class CalibrationWindow : public juce::DocumentWindow
{
public:
    CalibrationWindow();
    ~CalibrationWindow() override;

    /** Hides the window. */
    void closeButtonPressed() override;

    /** Puts the window on the desktop while it shows and takes it off while it is hidden. */
    void visibilityChanged() override;

    CalibrationComponent& getContent() noexcept  { return *content; }

private:
    MainTitleLookAndFeel titleLookAndFeel;
    CalibrationComponent* content = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalibrationWindow)
};
