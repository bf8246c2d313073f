#include "lookandfeel/RepaintBehindBox.h"

void RepaintBehindBox::watch (juce::Component& box)
{
    // Deletes itself with the box.
    new RepaintBehindBox (box);
}

RepaintBehindBox::RepaintBehindBox (juce::Component& box)
    : covered (box.getScreenBounds())
{
    box.addComponentListener (this);
}

void RepaintBehindBox::componentMovedOrResized (juce::Component& box, bool, bool)
{
    // The windows below hear of a place the box has left on screen only as they hear of the one it leaves as
    // it goes: through events that may wait in Xlib's queue.
    if (box.isOnDesktop())
        repaintWindowsUnder (covered);

    covered = box.getScreenBounds();
}

void RepaintBehindBox::componentBeingDeleted (juce::Component& box)
{
    box.removeComponentListener (this);
    repaintWindowsUnder (box.getScreenBounds());
    delete this;
}

void RepaintBehindBox::repaintWindowsUnder (juce::Rectangle<int> screenArea)
{
    // Posted: the box's window is taken off the screen after its listeners have heard of its deletion.
    juce::MessageManager::callAsync ([screenArea]
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* window = desktop.getComponent (i); window->isShowing())
                if (const auto area = window->getLocalArea (nullptr, screenArea).getIntersection (window->getLocalBounds()); ! area.isEmpty())
                    window->repaint (area);
    });
}
