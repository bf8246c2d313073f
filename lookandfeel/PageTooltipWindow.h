#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>

/**
    The tooltip window of a page or window, kept only while that component is on screen and the mouse
    is over it.

    JUCE's tooltip window asks the windowing system where the mouse is eight times a second, and ten
    times a second more through the desktop's mouse watch, for as long as it exists, shown or not. A
    page that is hidden, or that the mouse is not over (the engineer is working in the DAW), has no
    tip to show, so it keeps no tooltip window.
*/
class PageTooltipWindow  : private juce::ComponentMovementWatcher,
                           private juce::MouseListener
{
public:
    /** @param owner    the component whose tooltips are shown; the tooltip window becomes its child
        @param delayMs  the time the mouse must rest before a tip appears
        @param style    applied to each new tooltip window (colours, say) */
    PageTooltipWindow (juce::Component& owner, int delayMs, std::function<void (juce::TooltipWindow&)> style = {});
    ~PageTooltipWindow() override;

    /** The tooltip window while the owner is on screen and under the mouse, else nullptr. */
    juce::TooltipWindow* getWindow() const noexcept    { return window.get(); }

private:
    /** Makes or drops the tooltip window to match where the owner and the mouse are now. */
    void update();

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    juce::Component& owner;
    const int delay;
    const std::function<void (juce::TooltipWindow&)> applyStyle;
    std::unique_ptr<juce::TooltipWindow> window;

    JUCE_DECLARE_NON_COPYABLE (PageTooltipWindow)
};
