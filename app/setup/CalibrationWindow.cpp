#include "app/setup/CalibrationWindow.h"

CalibrationWindow::CalibrationWindow()
    : juce::DocumentWindow ("Fader Calibration", juce::Colour (0xff222222), juce::DocumentWindow::closeButton)
{
    setLookAndFeel (&titleLookAndFeel);
    setUsingNativeTitleBar (false);
    content = new CalibrationComponent();
    content->setSize (370, 300);
    setContentOwned (content, true);
    setResizable (false, false);
    centreWithSize (370, 300);
    setVisible (false);
}

CalibrationWindow::~CalibrationWindow()
{
    setLookAndFeel (nullptr);
    clearContentComponent();
}

void CalibrationWindow::closeButtonPressed()
{
    setVisible (false);
}
