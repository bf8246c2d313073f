/*
 * Carries the core's per-channel view into the widgets of the large and small fader panels, and a
 * zone's mode into its label and fader. Every lookup goes through stripEntry, which maps a channel
 * to bank channel / 8 and strip channel % 8 and yields null for any missing bank or widget, so
 * each setter must tolerate null. Value and cut writes go through MixViewPanel::showIfChanged, so
 * widgets that did not change are not repainted. Channel 0's small level and small-fader mode are
 * also written to bank 0's extra small fader.
 */
#include "mixview/MixViewFeed.h"

namespace
{
    // Takes a pointer to one of BankComponent's widget lists; channel 19, for example, reads entry
    // 3 of bank 2's list. OwnedArray's operator[] yields null for an index past the end of the
    // list.
    template <typename Type>
    Type* stripEntry (MixViewPanel& panel, juce::OwnedArray<Type> BankComponent::* list, int channel)
    {
        if (auto* bank = panel.getBank (channel / 8))
            return (bank->*list)[channel % 8];

        return nullptr;
    }

    void setCut (MuteLabel* label, bool cut)
    {
        if (label != nullptr)
            MixViewPanel::showIfChanged (*label, label->cut, cut);
    }

    void setValue (FaderSlider* fader, float percent)
    {
        if (fader != nullptr)
            MixViewPanel::showIfChanged (*fader, fader->value, percent);
    }

    void setMode (FaderSlider* fader, juce::uint8 mode)
    {
        if (fader != nullptr)
        {
            fader->automationMode = mode;
            // Only the low four bits pick the colours; the whole mode byte stays in
            // automationMode.
            fader->selectThemeColours (mode & 0x0F);
        }
    }

    FaderSlider* extraSmallFaderFor (MixViewPanel& panel, int channel)
    {
        // Only channel 0 has an extra small fader, and it lives in bank 0.
        if (channel != 0)
            return nullptr;

        auto* bank = panel.getBank (0);
        return bank != nullptr ? bank->extraSmallFader.get() : nullptr;
    }
}

void MixViewFeed::showChannel (MixViewPanel& large, MixViewPanel& small, int c, const ConsoleCore::ChannelView& view)
{
    if (! juce::isPositiveAndBelow (c, 128))
        return;

    const auto channel = (juce::uint8) c;
    // The levels are clamped to FaderLaw::maxLevel before they are narrowed to 16 bits, so a
    // larger core value draws as full travel instead of wrapping.
    const auto largeLevel = (juce::uint16) juce::jmin (view.largeFaderLevel, (juce::uint32) FaderLaw::maxLevel);
    const auto smallLevel = (juce::uint16) juce::jmin (view.smallFaderLevel, (juce::uint32) FaderLaw::maxLevel);

    large.setFaderValue (channel, largeLevel);
    large.setDawLevelValue (channel, largeLevel);
    small.setFaderValue (channel, smallLevel);
    large.setAutomatableCtrlValues (channel, view.automationObjects);
    small.setAutomatableCtrlValues (channel, view.automationObjects);

    setCut (stripEntry (large, &BankComponent::largeCutLabels, c), view.largeCut);

    // The small level is converted with the large panel's law, because the extended layout's small
    // faders sit in the large panel's banks.
    const auto smallPercent = large.levelToPercent (smallLevel);
    setValue (stripEntry (large, &BankComponent::smallFaders, c), smallPercent);
    setValue (extraSmallFaderFor (large, c), smallPercent);

    // The small cut state is drawn twice: on the large panel's small cut labels and on the small
    // panel's own cut labels, which are its large cut list.
    setCut (stripEntry (large, &BankComponent::smallCutLabels, c), view.smallCutShown);
    setCut (stripEntry (small, &BankComponent::largeCutLabels, c), view.smallCutShown);
}

void MixViewFeed::showZoneMode (MixViewPanel& large, int c, int zone, juce::uint8 mode)
{
    if (! juce::isPositiveAndBelow (c, 128))
        return;

    // The zone picks the label list: 0 large fader, 1 large cut, 2 small fader, 3 small cut, 4
    // switch. The check below ignores any other zone.
    static juce::OwnedArray<AutoLabel> BankComponent::* const labelLists[] =
    {
        &BankComponent::largeFaderModeLabels, &BankComponent::largeCutModeLabels,
        &BankComponent::smallFaderModeLabels, &BankComponent::smallCutModeLabels,
        &BankComponent::switchModeLabels
    };

    if (! juce::isPositiveAndBelow (zone, (int) std::size (labelLists)))
        return;

    if (auto* label = stripEntry (large, labelLists[zone], c))
    {
        label->mode = mode;
        label->repaint();
    }

    // The two fader zones also store the mode in the fader itself and change its colours.
    if (zone == 0)
        setMode (stripEntry (large, &BankComponent::largeFaders, c), mode);

    if (zone == 2)
    {
        setMode (stripEntry (large, &BankComponent::smallFaders, c), mode);
        setMode (extraSmallFaderFor (large, c), mode);
    }
}
