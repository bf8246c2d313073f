/*
 * Wraps owned content in a fixed-size window with its own title look. The window is created off
 * the desktop and hidden, and visibilityChanged then adds or removes its desktop peer.
 */
#include "app/setup/ServiceWindow.h"

ServiceWindow::ServiceWindow (const juce::String& title, juce::Component* contentToOwn, int width, int height)
    : juce::DocumentWindow (title, juce::Colour (0xff222222), juce::DocumentWindow::closeButton, false)
{
    setLookAndFeel (&titleLookAndFeel);
    setUsingNativeTitleBar (false);
    contentToOwn->setSize (width, height);
    setContentOwned (contentToOwn, true);
    setResizable (false, false);
    centreWithSize (width, height);
    setVisible (false);
}

ServiceWindow::~ServiceWindow()
{
    // The look-and-feel member is destroyed before the base window's destructor runs, so the
    // window lets go of it here.
    setLookAndFeel (nullptr);
    clearContentComponent();
}

void ServiceWindow::visibilityChanged()
{
    juce::DocumentWindow::visibilityChanged();

    if (isVisible() && ! isOnDesktop())
        addToDesktop();
    else if (! isVisible() && isOnDesktop())
        removeFromDesktop();
}
