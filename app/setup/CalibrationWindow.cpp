#include "app/setup/CalibrationWindow.h"

CalibrationWindow::CalibrationWindow()
    : juce::DocumentWindow ("Fader Calibration", juce::Colour (0xff222222), juce::DocumentWindow::closeButton, false)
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

void CalibrationWindow::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();

    // A window on the desktop keeps a native peer that repaints at the display rate even while hidden,
    // so the window is on the desktop only while it shows.
    if (isVisible() && ! isOnDesktop())
        addToDesktop();
    else if (! isVisible() && isOnDesktop())
        removeFromDesktop();
}
