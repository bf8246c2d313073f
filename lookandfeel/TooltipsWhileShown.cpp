/*
 * Keeps a tooltip window for the owner only while the owner is showing: peer and visibility
 * changes both run update, which drops the window once the owner is hidden and builds and styles a
 * new one once it is shown.
 */
#include "lookandfeel/TooltipsWhileShown.h"

TooltipsWhileShown::TooltipsWhileShown (juce::Component& ownerToFollow, int delayMs,
                                        std::function<void (juce::TooltipWindow&)> style)
    : juce::ComponentMovementWatcher (&ownerToFollow),
      owner (ownerToFollow), delay (delayMs), applyStyle (std::move (style))
{
    update();
}

TooltipsWhileShown::~TooltipsWhileShown() = default;

void TooltipsWhileShown::update()
{
    if (! owner.isShowing())
    {
        window = nullptr;
        return;
    }

    // A window already made is kept as it is.
    if (window != nullptr)
        return;

    window = std::make_unique<juce::TooltipWindow> (&owner, delay);

    if (applyStyle)
        applyStyle (*window);
}

void TooltipsWhileShown::componentPeerChanged()
{
    update();
}

void TooltipsWhileShown::componentVisibilityChanged()
{
    update();
}
