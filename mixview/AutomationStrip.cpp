/*
 * Makes one button per switch, id channel * 8 + k, square for switches 0 and 1 and round after; a
 * press reports k and the opposite of its shown state.
 */
#include "mixview/AutomationStrip.h"

AutomationStrip::AutomationStrip (int channelIndex)  : channel (channelIndex)
{
    for (int k = 0; k < numSwitches; ++k)
    {
        auto* button = new AutomatableButton (channelIndex * 8 + k, k >= 2);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        addAndMakeVisible (button);
        buttons.add (button);

        button->onClick = [this, k]
        {
            const bool shown = buttons[k]->state;

            if (onClick)
                onClick (k, ! shown);
        };
    }
}

AutomationStrip::~AutomationStrip() = default;

void AutomationStrip::resized()
{
    const auto r = (float) getHeight() / 10.0f;
    const auto side = (int) r;

    // At a height of 200: rows 20 tall at 0, 21, 42 and so on.
    for (int k = 0; k < buttons.size(); ++k)
        buttons[k]->setBounds (0, (int) ((float) k * (1.0f + r)), side, side);
}
