#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One fader grid of the MIX VIEW page: the banks of one fader kind (large, or small on an SSL 9000 K). */
class MixViewPanel : public juce::Component,
                     public juce::ChangeBroadcaster
{
public:
    MixViewPanel();
    ~MixViewPanel() override;

    /** Moves a channel's fader to a fader level (0 = top of travel, 1023 = -INF); 128 and above are ignored. */
    void setFaderValue (juce::uint8 channel, juce::uint16 level);

    /** Moves a channel's DAW-level marker to a fader level. */
    void setDawLevelValue (juce::uint8 channel, juce::uint16 level);

    /** Sets a channel's nine automation-switch lights from its automation-object word (switch k = bit k). */
    void setAutomatableCtrlValues (juce::uint8 channel, juce::uint16 word);

    /** Rebuilds the panel for a bank count; above 16 or unchanged is ignored. */
    void setInterfaceBankSize (int banks);

    /** Enters bank-order edit mode. */
    void enterEditMode();

    /** Leaves bank-order edit mode without saving the order. */
    void exitEditMode();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The number of banks shown. */
    int bankCount = 0;
    /** Per channel (index & 127): the cut byte and the zone-0 mode byte. */
    juce::uint8 cutStates[128] {};
    juce::uint8 zoneModes[128] {};
    /** The last strip event: channel (-1 none), switch index (-1 none) and its flag. */
    int lastEventChannel = -1;
    int lastEventSwitch = -1;
    bool lastEventFlag = false;
    /** True while the bank order is being edited. */
    bool editMode = false;
    /** Copy of the core's connection bits (bit 0 link, bit 1 heartbeat, bit 2 plug-in). */
    juce::uint8 connectionBits = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixViewPanel)
};
