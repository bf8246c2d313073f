#pragma once

#include "core/PageActionQueue.h"
#include "lookandfeel/TopMenuLookAndFeel.h"
#include <map>

/**
    The bar of page tabs along the top of the main window: "MIX VIEW", "RECALL", "FILE" and "SETUP".

    A tab click selects its page, queues the click (its code the page number) in pageActions and sends a
    change message; the main component does the page change.
    The RECALL tab is offered only for system type 7 (SSL 9000 K).
*/
class TopMenuComponent : public juce::Component,
                         public juce::ChangeBroadcaster
{
public:
    TopMenuComponent();
    ~TopMenuComponent() override;

    /** Shows RECALL only for type 7; leaves page 1 for page 0 (with a change message) when it hides it. */
    void setSystemType (juce::uint8 systemType);

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The four tabs; index = the page number the tab selects. */
    juce::OwnedArray<juce::TextButton> viewButtons;
    /** Whether a tab is offered; an index not in the map counts as hidden. */
    std::map<int, bool> buttonVisible;
    /** The page number shown (0 MIX VIEW, 1 RECALL, 2 FILE, 3 SETUP, others see the main component). */
    int currentView = 0;

    /** The tab clicks not yet handled, each with the operator's mark of the click. */
    PageActionQueue pageActions;

private:
    void tabClicked (int index);
    void toggleOnly (int index);

    TopMenuLookAndFeel menuLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopMenuComponent)
};
