/*
 * A fixed-size window that holds a TestPatternComponent; closing it only hides it and then calls
 * onClose when one is set.
 */
#include "app/TestPatternWindow.h"

TestPatternWindow::TestPatternWindow()
    : juce::DocumentWindow ("Hardware Test Patterns", juce::Colour (0xff222222), juce::DocumentWindow::closeButton)
{
    setLookAndFeel (&titleLookAndFeel);
    content = new TestPatternComponent();
    setContentOwned (content, true);
    setResizable (false, false);
}

TestPatternWindow::~TestPatternWindow()
{
    // The content is removed before the look-and-feel is reset.
    clearContentComponent();
    setLookAndFeel (nullptr);
}

void TestPatternWindow::closeButtonPressed()
{
    setVisible (false);

    if (onClose)
        onClose();
}
