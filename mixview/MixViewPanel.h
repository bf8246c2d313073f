#pragma once

#include "lookandfeel/SettingsSaveWarning.h"
#include "mixview/BankComponent.h"
#include "mixview/BankOrderFile.h"
#include "mixview/FaderLaw.h"
#include "mixview/MixGraphicsComponent.h"

/**
    One fader grid of the MIX VIEW page: up to sixteen banks of eight strips side by side, in the
    order the user arranged them.

    The core writes levels and switch states through the setters and cut and mode states straight into
    the banks' widgets. A switch press in a bank goes upward as this panel's change message, with the
    press in lastEventChannel, lastEventSwitch and lastEventState. In edit mode the banks become drag
    handles; each move of a bank to another slot is saved at once in the bank order file. While the
    system's size is not known the panel shows a welcome text instead of banks.
*/
class MixViewPanel  : public MixGraphicsComponent,
                      private juce::Timer,
                      public juce::ChangeBroadcaster,
                      public juce::ChangeListener
{
public:
    /** The most banks a panel holds. */
    static constexpr int maxBanks = 16;

    MixViewPanel();
    ~MixViewPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Rebuilds sixteen bank components in the present layout and applies the stored order. */
    void initializeObjects() override;

    /** Rebuilds exactly this many bank components; a count outside 0..16 or equal to the present one is ignored. */
    void setInterfaceBankSize (int count);

    /** Turns the bank-order edit mode on: veil, "Save Layout", hint, draggable banks. */
    void enterEditMode();

    /** Ends the edit mode without saving (the order file already holds every move). */
    void exitEditMode();

    /** Moves a dragged bank to the slot under the mouse; the banks' drag hook. */
    void handleBankDrag (BankComponent* bank, const juce::MouseEvent& event);

    /** Shows a hardware level on the channel's large fader (and, for channel 0 of an extended panel,
        on the master fader). Channels of 128 and above are ignored; levels above 1023 show as 1023. */
    void setFaderValue (juce::uint8 channel, juce::uint16 level);

    /** The same for the fader's DAW level. */
    void setDawLevelValue (juce::uint8 channel, juce::uint16 level);

    /** The travel position in percent at which a level is drawn. */
    float levelToPercent (int level) const noexcept      { return faderLaw.levelToPercent (level); }

    /** Shows a channel's nine automation switches (switch k = bit k); banks without switch rows ignore it. */
    void setAutomatableCtrlValues (juce::uint8 channel, juce::uint16 bits);

    /** Stores a value a component draws and repaints the component only when the value changed.
        The core pushes every channel again on each MIX ON report, so redrawing unchanged strips would
        cost a full repaint of the page twice a second while nothing moves.
    */
    template <typename ValueType>
    static void showIfChanged (juce::Component& shownBy, ValueType& field, ValueType value)
    {
        if (field == value)
            return;

        field = value;
        shownBy.repaint();
    }

    /** Applies the stored order when it fits, and lays the panel out when the file holds one. */
    void loadBankOrder();

    /** Stores the present order; a failure is told once until a save works again. */
    void saveBankOrder();

    /** The number of slots shown: the smaller of interfaceBankSize and the order's length. */
    int getShownSlotCount() const noexcept;

    /** The left edge, the width and the gap of the slots for the present size and slot count. */
    struct SlotGeometry { float left = 0, bankWidth = 0, gap = 0; };
    SlotGeometry getSlotGeometry (int slots) const noexcept;

    /** The bank component of a bank index, or null. */
    BankComponent* getBank (int index) const noexcept    { return banks[index]; }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    int lastEventChannel = -1;
    int lastEventSwitch = -1;
    bool lastEventState = false;
    /** The extended layout (an SSL 9000 K); takes effect at the next rebuild. */
    bool extendedLayout = false;
    bool editMode = false;
    juce::TextButton saveLayoutButton { "Save Layout" };
    juce::Label hintLabel;
    /** Bank b at index b: its creation index and its channel block. */
    juce::OwnedArray<BankComponent> banks;
    /** The bank index shown in each slot, left to right. */
    juce::Array<int> displayOrder;
    FaderSlider masterFader { 0 };
    MuteLabel masterLabel { {} };
    const FaderLaw faderLaw;
    /** The number of banks the connected system has; 0 = not configured. */
    int interfaceBankSize = 0;
    /** The settings file holding the bank order. */
    BankOrderFile orderFile { BankOrderFile::getDefaultLocation() };
    /** Tells the user when the order could not be stored, and that the order shown is then not the one kept. */
    SettingsSaveWarning orderSaveWarning { SettingsSaveWarning::bankOrder };

private:
    /** Shows a level, as a travel position, in one field of a channel's large fader (and of the master fader for channel 0). */
    void showOnLargeFader (juce::uint8 channel, float FaderSlider::* field, juce::uint16 level);

    void timerCallback() override;
    void clearBanks();
    void createBank (int index);
    void leaveEditMode();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixViewPanel)
};
