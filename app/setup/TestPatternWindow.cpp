#include "app/setup/TestPatternWindow.h"

TestPatternWindow::TestPatternWindow()
    : juce::DocumentWindow ("Hardware Test Patterns", juce::Colour (0xff222222), juce::DocumentWindow::closeButton)
{
    setLookAndFeel (&titleLookAndFeel);
    setUsingNativeTitleBar (false);
    content = new TestPatternComponent();
    content->setSize (320, 380);
    setContentOwned (content, true);
    setResizable (false, false);
    centreWithSize (320, 380);
    setVisible (false);
}

TestPatternWindow::~TestPatternWindow()
{
    setLookAndFeel (nullptr);
    clearContentComponent();
}

void TestPatternWindow::closeButtonPressed()
{
    if (onClose != nullptr)
        onClose();

    setVisible (false);
}
