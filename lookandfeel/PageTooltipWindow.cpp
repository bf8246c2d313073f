#include "lookandfeel/PageTooltipWindow.h"

PageTooltipWindow::PageTooltipWindow (juce::Component& ownerToFollow, int delayMs,
                                      std::function<void (juce::TooltipWindow&)> style)
    : juce::ComponentMovementWatcher (&ownerToFollow),
      owner (ownerToFollow), delay (delayMs), applyStyle (std::move (style))
{
    owner.addMouseListener (this, true);
    update();
}

PageTooltipWindow::~PageTooltipWindow()
{
    owner.removeMouseListener (this);
}

void PageTooltipWindow::update()
{
    // The component the last mouse event found, not a fresh question to the display; by the time a
    // child's exit arrives it is already whatever the mouse entered.
    auto* underMouse = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    const bool hovered = underMouse != nullptr && (underMouse == &owner || owner.isParentOf (underMouse));

    if (! (owner.isShowing() && hovered))
    {
        window = nullptr;
        return;
    }

    if (window != nullptr)
        return;

    window = std::make_unique<juce::TooltipWindow> (&owner, delay);

    if (applyStyle)
        applyStyle (*window);
}

void PageTooltipWindow::componentPeerChanged()
{
    update();
}

void PageTooltipWindow::componentVisibilityChanged()
{
    update();
}

void PageTooltipWindow::mouseEnter (const juce::MouseEvent&)
{
    update();
}

void PageTooltipWindow::mouseExit (const juce::MouseEvent&)
{
    update();
}
