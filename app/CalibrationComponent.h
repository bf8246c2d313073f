#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** The content of the "Fader Calibration" window. */
class CalibrationComponent : public juce::Component
{
public:
    CalibrationComponent();
    ~CalibrationComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The calibration hook, called with a bank 0 to 11 or 255 for all banks; installed by the main component. */
    std::function<void (int)> onCalibrate;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CalibrationComponent)
};
