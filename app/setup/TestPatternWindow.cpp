/*
 * Wraps a new pattern page in a window that runs its close hook and then hides itself when closed.
 */
#include "app/setup/TestPatternWindow.h"

TestPatternWindow::TestPatternWindow()
    : ServiceWindow ("Hardware Test Patterns", new TestPatternComponent(), 320, 380)
{
}

void TestPatternWindow::closeButtonPressed()
{
    if (onClose != nullptr)
        onClose();

    setVisible (false);
}
