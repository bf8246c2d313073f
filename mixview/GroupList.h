#pragma once

#include "mixview/GroupButton.h"

/**
    One row of the group manager: eight buttons of which the first, the plus button, selects. A new
    selection records how far it moved from the previous one (-1 for the first) and tells the owner.
*/
class GroupList : public juce::Component
{
public:
    static constexpr int numButtons = 8;

    GroupList();
    ~GroupList() override = default;

    void resized() override;

    /** The click on button index: only the plus button selects. */
    void buttonClicked (int index);

    GroupButton& getButton (int index)              { return *groupButtons[index]; }

    /** Called after each new selection. */
    std::function<void()> onSelectionChanged;
    /** The selected button; -1 none. */
    int selectedIndex = -1;
    /** How far the last selection moved from the previous one. */
    int lastDelta = 0;

private:
    juce::OwnedArray<GroupButton> groupButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroupList)
};
