/*
 * Hosts one CalibrationComponent in a fixed-size window that owns it and draws its title bar with
 * titleLookAndFeel.
 */
#include "app/CalibrationWindow.h"

CalibrationWindow::CalibrationWindow()
    : juce::DocumentWindow ("Fader Calibration", juce::Colour (0xff222222), juce::DocumentWindow::closeButton)
{
    setLookAndFeel (&titleLookAndFeel);
    content = new CalibrationComponent();
    setContentOwned (content, true);
    setResizable (false, false);
}

CalibrationWindow::~CalibrationWindow()
{
    clearContentComponent();
    setLookAndFeel (nullptr);
}

void CalibrationWindow::closeButtonPressed()
{
    // Closing only hides the window, so the content and its hook stay for the next showing.
    setVisible (false);
}
