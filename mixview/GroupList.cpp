/*
 * Builds a row of eight GroupButtons, makes the first one the plus button and turns its clicks
 * into a selection with a recorded step.
 */
#include "mixview/GroupList.h"

GroupList::GroupList()
{
    for (int i = 0; i < numButtons; ++i)
    {
        auto* button = groupButtons.add (new GroupButton());
        button->onClick = [this, i] { buttonClicked (i); };
        addAndMakeVisible (button);
    }

    groupButtons[0]->isPlusButton = true;
    groupButtons[0]->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    groupButtons[0]->repaint();
}

void GroupList::buttonClicked (int index)
{
    if (! groupButtons[index]->isPlusButton)
        return;

    // Cleared first, so a repeat click on the selected button leaves lastDelta at 0 and notifies
    // no one; the first selection from -1 sets it to -1.
    lastDelta = 0;

    if (index == selectedIndex)
        return;

    lastDelta = selectedIndex == -1 ? -1 : index - selectedIndex;
    selectedIndex = index;

    if (onSelectionChanged != nullptr)
        onSelectionChanged();
}

void GroupList::resized()
{
    for (int k = 0; k < numButtons; ++k)
        groupButtons[k]->setBounds (80 + 30 * k, 0, 25, 25);
}
