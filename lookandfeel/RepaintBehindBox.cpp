#include "lookandfeel/RepaintBehindBox.h"

void RepaintBehindBox::watch (juce::Component& box)
{
    // Deletes itself with the box.
    new RepaintBehindBox (box);
}

RepaintBehindBox::RepaintBehindBox (juce::Component& box)
{
    box.addComponentListener (this);
}

void RepaintBehindBox::componentBeingDeleted (juce::Component& box)
{
    box.removeComponentListener (this);
    const auto covered = box.getScreenBounds();

    // Posted: the box's window is taken off the screen after its listeners have heard of its deletion.
    juce::MessageManager::callAsync ([covered]
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* window = desktop.getComponent (i); window->isShowing())
                if (const auto area = window->getLocalArea (nullptr, covered).getIntersection (window->getLocalBounds()); ! area.isEmpty())
                    window->repaint (area);
    });

    delete this;
}
