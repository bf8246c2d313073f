#pragma once

#include "core/HardwareLinkHandle.h"
#include "core/PageActionQueue.h"
#include "lookandfeel/PageTooltipWindow.h"

#include "mixview/AutomationZonesWindow.h"
#include "mixview/GroupsLinksPanel.h"
#include "mixview/IconButtonLAF.h"
#include "mixview/LatchTouchToggle.h"
#include "mixview/MixGroupPanel.h"
#include "mixview/MixViewPanel.h"
#include "mixview/SnapshotManager.h"
#include "mixview/StatusButtonPanel.h"
#include "mixview/TwoLineButton.h"
#include "mixview/WideAutomationPanel.h"

/**
    The MIX VIEW page: the fader grid, the mode panels of the system type, the header buttons, MIX ON/OFF,
    the LATCH/TOUCH choice, the connection indicators, and the scene panel and group manager, which slide
    out of their header buttons as windows.

    It never talks to the hardware itself except through the mode panels: every other user action is queued
    with its own values in pageActions, stored in actionCode and announced by a change message, and the main
    component carries it out. Everything runs on the message thread.
*/
class MixViewComponent : public juce::Component,
                         public juce::ChangeListener,
                         public juce::ChangeBroadcaster,
                         private juce::Timer
{
public:
    /** The header buttons, by index. */
    enum HeaderButton { testPanelButton, groupPanelButton, scenePanelButton, timecodePanelButton, consoleUnityButton, numHeaderButtons };

    MixViewComponent();
    ~MixViewComponent() override;

    /** Keeps the handle of the main hardware link and, while it names a link, builds the mode panels that
        do not exist yet. The panels send through the handle, so they follow the link the core holds. */
    void setMidiController (HardwareLinkHandle link);

    /** Applies systemType: the fader layout, the header buttons and which mode panels show. */
    void init_UI();

    /** Shows or hides a popup panel, sliding it from or to the header button of that index; an index that
        names no header button does nothing. */
    void openPopupPanel (juce::Component* panel, int index, bool open);

    /** The MIX ON/OFF state the hardware reported: the button's look and the mode panels' enablement. */
    void applyMixOn (bool on);

    /** A reported register of the mode panels: 2 and 3 status modes, 4 and 5 zone links, 6 group/link mode. */
    void showRegisterReport (int reg, juce::uint32 value);

    /** True while the automation panel's fourth column sets LATCH. */
    bool isLatchSelected() const noexcept               { return latchTouchToggle == nullptr || latchTouchToggle->latchSelected; }

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** The 50 ms poll of the Shift key; it runs only while the page is showing. */
    void timerCallback() override;

    /** True while the Shift key is being polled. */
    bool isPollingShift() const noexcept                { return juce::Timer::isTimerRunning(); }

    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    /** The action code stored before each change message. */
    int actionCode = 0;

    /** Every action raised since the main component last read them, oldest first, each with its values. */
    PageActionQueue pageActions;
    /** The system type (3 GML, 7 SSL 9000 K, 8 ROVA, 9 Slidebank, 0 unknown); set before init_UI. */
    juce::uint8 systemType = 7;
    /** The number of banks shown, (system size + 7) / 8. */
    juce::uint8 bankCount = 0;
    /** Bit 0 the hardware link is open, bit 1 its heartbeat is heard, bit 2 the plug-in is connected. */
    juce::uint8 connectionBits = 0;
    /** MIX ON as last applied; panels built later start enabled only while it is set. */
    bool controlsEnabled = false;
    /** Shift as the last poll saw it. */
    bool shiftHeld = false;

    std::unique_ptr<AutomationZonesWindow> zonesWindow;
    std::unique_ptr<StatusButtonPanel> statusPanel;
    std::unique_ptr<GroupsLinksPanel> groupsLinksPanel;
    std::unique_ptr<WideAutomationPanel> wideAutomationPanel;

    MixViewPanel largeFaderPanel;
    MixViewPanel smallFaderPanel;
    SnapshotManager snapshotManager;
    MixGroupPanel groupManager;

    juce::OwnedArray<juce::ImageButton> headerButtons;
    /** Where each header button's popup comes to rest, in screen coordinates; rebuilt by every layout. */
    juce::Array<juce::Rectangle<int>> popupTargets;

    std::unique_ptr<TwoLineButton> mixOnOffButton;
    std::unique_ptr<LatchTouchToggle> latchTouchToggle;

private:
    void raise (int code, juce::NamedValueSet params = {});
    void updateShiftPoll();
    void setUpHeaderButtons();
    juce::String consoleName() const;
    template <typename Panel> void addModePanel (std::unique_ptr<Panel>& panel, float disabledAlpha);

    HardwareLinkHandle hardwareLink;
    IconButtonLAF iconButtonLookAndFeel;
    juce::ComponentAnimator animator;
    PageTooltipWindow tooltips { *this, 500, [] (juce::TooltipWindow& window)
    {
        window.setColour (juce::TooltipWindow::outlineColourId, juce::Colours::white);
        window.setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xffff4500));
    } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixViewComponent)
};
