#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <map>

#include "app/setup/ConsoleSettingSlider.h"
#include "app/setup/NoiseSliderLookAndFeel.h"
#include "app/setup/NumberInputLookAndFeel.h"
#include "core/PageActionQueue.h"
#include "app/setup/SetupLookAndFeel.h"
#include "lookandfeel/SaveButtonLookAndFeel.h"
#include "lookandfeel/TopMenuLookAndFeel.h"

/**
    The SETUP page: rows of controls that set configuration registers of the automation hardware,
    chosen by the connection state and system type, followed by the Admin section.

    The page never talks to the hardware. A control stores its action code in actionCode, queues the
    action with the values it reads (pageActions) and sends a change message; the main component acts
    on every queued action in order. The main component writes systemType,
    isConnected and registerValues and calls the operations below to rebuild and refresh the page.
*/
class SetupViewComponent : public juce::Component,
                           public juce::ChangeBroadcaster,
                           public juce::TextEditor::Listener
{
public:
    static constexpr int numButtons = 42;
    static constexpr int numLabels = 31;

    SetupViewComponent();
    ~SetupViewComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void textEditorTextChanged (juce::TextEditor& editor) override;

    /** Deletes and rebuilds every control; toggle states, captions and slider values survive the rebuild. */
    void setPageLayout();

    /** Decides which rows are offered from systemType and isConnected. */
    void setActiveButtonsInSetupView();

    /** Sets the page title from the connection state and the system type. */
    void updateConsoleTitleLabel();

    /** Lights the on-stop and motor buttons from the copies of registers 7 and 23. */
    void updateSetupPage();

    /** Sets the caption of a button and repaints it. */
    void setBtnText (int buttonIndex, const juce::String& caption);

    /** The toggle state of a button. */
    bool getBtnToggleState (int buttonIndex) const;

    /** The name the page title gives a system type. */
    static juce::String getSystemName (int systemType);

    juce::OwnedArray<juce::TextButton> buttons;
    juce::OwnedArray<juce::Label> labels;
    juce::OwnedArray<juce::ArrowButton> arrowButtons;
    juce::OwnedArray<juce::TextEditor> numberEditors;
    /** 0 the fader-noise threshold, 1 the touch threshold. */
    juce::OwnedArray<ConsoleSettingSlider> sliders;

    /** Row name -> the row is offered. */
    std::map<juce::String, bool> activeRows;

    /** Row name -> position of the row's separator line, in percent of the parent's height. */
    std::map<juce::String, int> rowPositions;

    int numberValue = 0;
    int numberMaximum = 0;

    /** Copies of configuration registers 0 to 31 (their low bytes). */
    juce::uint8 registerValues[32] = {};

    /** The code of the control used last. */
    int actionCode = 0;

    /** Every action raised since the main component last read them, oldest first, each with the values
        it acts on: "numberValue", "faderNoise", "unityGain" and "consoleCaption". The sliders' own
        announcement of their value after a rebuild is not a user action and queues nothing. */
    PageActionQueue pageActions;

    juce::uint8 systemType = 7;
    bool isConnected = false;

    /** Where the Admin section begins and ends, in percent of the parent's height. */
    int adminTop = 0;
    int adminBottom = 0;

private:
    /** What a rebuild carries over from the controls it replaces. */
    struct ControlState
    {
        juce::StringArray captions;
        juce::Array<bool> toggles;
        juce::Array<double> sliderValues;
    };

    ControlState captureControlState() const;
    void raiseAction (int code, bool queueIt = true);
    void restoreControlState (const ControlState& state);
    void deleteControls();
    juce::Rectangle<int> getParentArea() const;

    /** Per slider: the value a rebuild set is still to be announced. */
    bool sliderBuildAnnouncementPending[2] = {};

    NumberInputLookAndFeel numberInputLookAndFeel;
    SetupLookAndFeel setupLookAndFeel;
    SaveButtonLookAndFeel saveButtonLookAndFeel;
    TopMenuLookAndFeel topMenuLookAndFeel;
    NoiseSliderLookAndFeel noiseSliderLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SetupViewComponent)
};
