#pragma once

#include "core/HardwareLinkHandle.h"
#include "mixview/TwoLineButton.h"

#include <memory>

/**
    The "Groups / Links" panel: GROUPS and LINKS put the hardware into its group or link mode through
    register 38 and, reading EXIT while that mode is in force, take it out again. The panel shows only
    the mode the hardware reports (register 6); it never changes it by itself.
*/
class GroupsLinksPanel : public juce::Component
{
public:
    explicit GroupsLinksPanel (HardwareLinkHandle hardwareLink);
    ~GroupsLinksPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Relabels, lights and enables GROUPS and LINKS from groupLinkMode. */
    void updateButtonStates();

    /** A report of register 6: the mode in its low two bits; 3 and the mode already shown are ignored. */
    void showReportedMode (juce::uint32 value);

    std::unique_ptr<TwoLineButton> groupsButton, linksButton, previousButton, nextButton, tempGroupsButton, tempLinksButton;

    /** The mode the hardware last reported: 0 neither, 1 group mode, 2 link mode. */
    juce::uint8 groupLinkMode = 0;

private:
    HardwareLinkHandle link;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupsLinksPanel)
};
