/*
 * Wraps a new CalibrationComponent in a ServiceWindow; closing only hides the window.
 */
#include "app/setup/CalibrationWindow.h"

CalibrationWindow::CalibrationWindow()
    : ServiceWindow ("Fader Calibration", new CalibrationComponent(), 370, 300)
{
}

void CalibrationWindow::closeButtonPressed()
{
    setVisible (false);
}
