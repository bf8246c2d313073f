#include "app/setup/TestPatternWindow.h"

TestPatternWindow::TestPatternWindow()
    : juce::DocumentWindow ("Hardware Test Patterns", juce::Colour (0xff222222), juce::DocumentWindow::closeButton, false)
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

void TestPatternWindow::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();

    // A window on the desktop keeps a native peer that repaints at the display rate even while hidden,
    // so the window is on the desktop only while it shows.
    if (isVisible() && ! isOnDesktop())
        addToDesktop();
    else if (! isVisible() && isOnDesktop())
        removeFromDesktop();
}
