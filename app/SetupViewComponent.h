#pragma once

#include "lookandfeel/TopMenuLookAndFeel.h"

/** The SETUP page: rows of controls that set the hardware's configuration registers, and the Admin section. */
class SetupViewComponent : public juce::Component,
                           public juce::ChangeBroadcaster
{
public:
    SetupViewComponent();
    ~SetupViewComponent() override;

    /** Places the rows offered for the system type. */
    void setPageLayout();

    /** Chooses the rows offered for the system type. */
    void setActiveButtonsInSetupView();

    /** Shows the register copies on the controls. */
    void updateSetupPage();

    /** Shows the system type in the page title. */
    void updateConsoleTitleLabel();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The buttons; the index is the button's action code. */
    juce::OwnedArray<juce::TextButton> buttons;
    /** Copies of configuration registers 0 to 31. */
    juce::uint8 registerValues[32] {};
    int actionCode = 0;
    juce::uint8 systemType = 7;
    bool isConnected = false;
    /** Where the Admin section begins and ends, in percent of the parent height. */
    int adminTop = 0;
    int adminBottom = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetupViewComponent)
};
