#pragma once

#include "mixview/GroupList.h"

/**
    The "Group Manager" popup: a row for the hardware's groups and one for its links, a waste bin and
    a Save button. It sends nothing itself: each action stores its code and tells the page at once,
    which hands the code and the rows' last moves to the core as one action.

    Action codes: 0 new group selection, 1 new link selection, 4 waste bin on the groups, 5 waste bin
    on the links, 6 Save.
*/
class MixGroupPanel : public juce::Component
{
public:
    MixGroupPanel();
    ~MixGroupPanel() override;

    void userTriedToCloseWindow() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The waste-bin click: marks the selection it acts on; the groups win while they have one. */
    void trashClicked();

    /** The Save click. */
    void saveClicked();

    juce::ImageButton& getTrashButton()         { return *imageButtons[0]; }
    juce::ImageButton& getSaveButton()          { return *imageButtons[1]; }

    /** Called on a close request of the panel's window. */
    std::function<void()> onClose;
    /** Called at once after each action, while actionCode and the rows' lastDelta are the action's own. */
    std::function<void()> onAction;

    GroupList groupsList;
    GroupList linksList;

    /** The last action; -1 before the first. */
    int actionCode = -1;

private:
    void raise (int code);

    juce::OwnedArray<juce::ImageButton> imageButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixGroupPanel)
};
