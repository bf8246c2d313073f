#pragma once

#include "mixview/AutoLabel.h"
#include "mixview/AutomationStrip.h"
#include "mixview/AutomationTitles.h"
#include "mixview/FaderSlider.h"
#include "mixview/MuteLabel.h"

/**
    One bank of eight channel strips of the MIX VIEW page.

    Each strip shows its large fader with a cut cell and two mode labels; in the extended layout (an
    SSL 9000 K) banks 1 to 15 also show the small fader group and the nine automation switches, and
    bank 0 shows the "M" strips with one extra small fader. The bank reports a switch press upward as a
    change message and, in drag mode, becomes a handle the panel moves in the bank order.

    Strip s of bank b carries channel b * 8 + s. The lists are indexed by strip and may hold null
    entries: every reader checks the index and skips nulls.
*/
class BankComponent  : public juce::Component,
                       public juce::ChangeBroadcaster
{
public:
    /** Strips per bank. */
    static constexpr int numStrips = 8;

    /** Distance in pixels a press must move before it counts as a drag. */
    static constexpr int dragThreshold = 6;

    BankComponent (int bankIndex, bool extended);
    ~BankComponent() override;

    /** In drag mode every press on the bank reaches the bank and drags hand their events to onDrag. */
    void setDragEnabled (bool enabled);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Places the strips for a bank of this size; resized() passes the bank's own. */
    void layOut (float width, float height);

    /** The title drawn in drag mode: "G" for bank 0 of the extended layout, else bankIndex + 1. */
    juce::String getTitle() const;

    /** The panel's drag hook, called for each drag event at or beyond the threshold. */
    std::function<void (BankComponent*, const juce::MouseEvent&)> onDrag;

    const int bankIndex;
    const bool extendedLayout;
    bool dragEnabled = false;
    bool mousePressed = false;
    bool isDragging = false;
    bool isHovered = false;

    juce::OwnedArray<FaderSlider> largeFaders;
    juce::OwnedArray<MuteLabel> largeCutLabels;
    juce::OwnedArray<AutoLabel> largeFaderModeLabels;
    juce::OwnedArray<AutoLabel> largeCutModeLabels;
    juce::OwnedArray<FaderSlider> smallFaders;
    juce::OwnedArray<MuteLabel> smallCutLabels;
    juce::OwnedArray<AutoLabel> smallFaderModeLabels;
    juce::OwnedArray<AutoLabel> smallCutModeLabels;
    juce::OwnedArray<AutomationStrip> automationStrips;
    AutomationTitles automationTitles;
    juce::OwnedArray<AutoLabel> switchModeLabels;
    std::unique_ptr<FaderSlider> extraSmallFader;

    /** The last switch press: channel, switch index and the state it asks for. */
    int lastEventChannel = -1;
    int lastEventSwitch = -1;
    bool lastEventState = false;

private:
    void forEachChild (const std::function<void (juce::Component&)>& apply);
    static void placeCutLabel (MuteLabel& label, juce::Rectangle<float> cell);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BankComponent)
};
