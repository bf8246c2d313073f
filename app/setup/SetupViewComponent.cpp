/*
 * Builds and lays out the setup page's buttons, labels, number editors, arrow buttons and
 * threshold sliders, held in arrays and addressed by fixed index. setPageLayout creates or
 * recreates them while carrying over captions, toggles and slider values.
 * setActiveButtonsInSetupView decides from connection and system type which rows are active, and
 * resized places only active rows, top to bottom, in percentages of the parent's size, recording
 * the positions that paint draws from. Each click or slider change goes through raiseAction, which
 * records the code, optionally queues it with a snapshot of the values SetupAction reads, and
 * sends a change message.
 */
#include "app/setup/SetupViewComponent.h"
#include "lookandfeel/FocusCaretTextEditor.h"

SetupViewComponent::SetupViewComponent()
{
    setWantsKeyboardFocus (true);
    setPageLayout();
    setActiveButtonsInSetupView();
}

SetupViewComponent::~SetupViewComponent()
{
    deleteControls();
}

void SetupViewComponent::deleteControls()
{
    // Look-and-feel pointers and the editor listener are cleared before the arrays delete the
    // controls.
    for (auto* button : buttons)
        button->setLookAndFeel (nullptr);

    for (auto* editor : numberEditors)
    {
        editor->removeListener (this);
        editor->setLookAndFeel (nullptr);
    }

    for (auto* slider : sliders)
        slider->setLookAndFeel (nullptr);

    buttons.clear();
    labels.clear();
    arrowButtons.clear();
    numberEditors.clear();
    sliders.clear();
}

SetupViewComponent::ControlState SetupViewComponent::captureControlState() const
{
    ControlState state;

    for (auto* button : buttons)
    {
        state.captions.add (button->getButtonText());
        state.toggles.add (button->getToggleState());
    }

    for (auto* slider : sliders)
        state.sliderValues.add (slider->getValue());

    return state;
}

void SetupViewComponent::restoreControlState (const ControlState& state)
{
    // Only buttons are restored here, pairwise up to the shorter count, so the first build, with
    // nothing captured, restores nothing; slider values are carried over in setPageLayout.
    for (int i = 0; i < juce::jmin (buttons.size(), state.captions.size()); ++i)
    {
        buttons[i]->setButtonText (state.captions[i]);
        buttons[i]->setToggleState (state.toggles[i], juce::dontSendNotification);
    }
}

void SetupViewComponent::setPageLayout()
{
    // A rebuild must not make the page forget what it showed: the hardware does not report
    // every value again, so captions, toggles and slider positions are carried over.
    const auto previous = captureControlState();

    deleteControls();

    for (int i = 0; i < numButtons; ++i)
    {
        auto* button = buttons.add (new juce::TextButton (juce::String (i)));
        // Buttons 31 and up use the top menu look and the rest the row look; button 30 is switched
        // to the save look below.
        button->setLookAndFeel (i >= 31 ? static_cast<juce::LookAndFeel*> (&topMenuLookAndFeel)
                                        : static_cast<juce::LookAndFeel*> (&setupLookAndFeel));
        button->onClick = [this, i]
        {
            // Button 38's caption flips between "Console: J" and "Console: K" before the action is
            // raised, so the action sees the new caption.
            if (i == 38)
                setBtnText (38, buttons[38]->getButtonText() == "Console: J" ? "Console: K" : "Console: J");

            raiseAction (i);
        };
        addAndMakeVisible (button);

        // Labels exist for indices 0 to 30, number editors for 0 and 1, and arrow buttons for 0 to
        // 3, so those arrays share the buttons' indices up to those limits.
        if (i <= 30)
        {
            auto* label = labels.add (new juce::Label());
            addAndMakeVisible (label);
            label->setColour (juce::Label::textColourId, juce::Colours::whitesmoke);
        }

        if (i <= 1)
        {
            auto* editor = numberEditors.add (new FocusCaretTextEditor());
            addAndMakeVisible (editor);
            editor->setLookAndFeel (&numberInputLookAndFeel);
            // At most two digits are accepted; textEditorTextChanged further clamps the value.
            editor->setInputRestrictions (2, "0123456789");
            editor->setText ("0", true);
            editor->setEnabled (true);
        }

        if (i <= 3)
        {
            // Even-indexed arrows point at 0.75 of a turn and odd ones at 0.25, and while held
            // they repeat after 500 ms, then every 125 ms, speeding up to 75 ms.
            auto* arrow = arrowButtons.add (new juce::ArrowButton ("0", i % 2 == 0 ? 0.75f : 0.25f, juce::Colours::whitesmoke));
            addAndMakeVisible (arrow);
            arrow->setRepeatSpeed (500, 125, 75);
        }
    }

    // Only editor 0 feeds numberValue; editor 1 has no listener.
    numberEditors[0]->addListener (this);

    buttons[30]->setLookAndFeel (&saveButtonLookAndFeel);
    buttons[30]->setEnabled (false);
    buttons[30]->setAlpha (0.2f);
    buttons[37]->setClickingTogglesState (true);
    buttons[37]->setButtonText ("Unity Gain DISABLED");
    buttons[38]->setClickingTogglesState (false);
    buttons[38]->setButtonText ("Console: J");

    // Default captions are set before restoreControlState, so any caption from before the rebuild
    // overrides them.
    const std::pair<int, const char*> captions[] = { { 3, "BRISVANE" }, { 10, "READ" }, { 11, "TOUCH" }, { 12, "SAME" },
                                                     { 18, "MOTOR ON" }, { 19, "MOTOR OFF" }, { 31, "Updates" },
                                                     { 35, "Calibrate" }, { 39, "Edit Layout" }, { 40, "Test Patterns" } };
    for (const auto& [index, caption] : captions)
        buttons[index]->setButtonText (caption);

    const std::pair<int, const char*> labelTexts[] = { { 0, "Console Setup (none)" }, { 1, "Select Interface Mode" },
                                                       { 6, "On STOP after WRITE switch to:" },
                                                       { 9, "Motor ON/OFF (Off = Automation to VCAs)" },
                                                       { 20, "Level Match Mode" }, { 18, "Fader Noise Threshold" },
                                                       { 29, "Touch Threshold" },
                                                       { 30, "Please power on your Quorvella system" },
                                                       { 12, "Admin" }, { 13, "Firmware Version:" },
                                                       { 22, "Fader Calibration" }, { 27, "Recall Console Type" },
                                                       { 14, "Mix Layout Editor" }, { 28, "Hardware Test Patterns" } };
    for (const auto& [index, text] : labelTexts)
        labels[index]->setText (text, juce::dontSendNotification);

    labels[30]->setJustificationType (juce::Justification::centred);
    labels[30]->setColour (juce::Label::textColourId, juce::Colours::grey);

    buttons[39]->setClickingTogglesState (false);
    buttons[28]->setToggleState (true, juce::dontSendNotification);

    for (int i = 0; i < 2; ++i)
    {
        auto* slider = sliders.add (new ConsoleSettingSlider());
        slider->setLookAndFeel (&noiseSliderLookAndFeel);
        slider->setRange (0.0, 10.0, 1.0);
        slider->setColour (juce::Slider::thumbColourId, juce::Colours::orange);
        slider->setColour (juce::Slider::trackColourId, juce::Colours::darkorange);
        slider->setScrollWheelEnabled (true);

        // The value is announced asynchronously, so the action below reports it once the message loop runs.
        // That announcement is the rebuild's, not the user's: it stores the code but queues no action,
        // so a rebuild never writes a threshold the hardware did not ask for.
        const auto value = i < previous.sliderValues.size() ? previous.sliderValues[i] : 5.0;
        // The flag is set only if the asynchronous setValue will really change the value and so
        // produce an announcement. A fresh slider's value differs from 5.0, so the first build
        // marks it pending, while restoring an equal value leaves it clear so the user's next
        // change is not swallowed.
        sliderBuildAnnouncementPending[i] = value != slider->getValue();
        slider->setValue (value, juce::sendNotificationAsync);

        const auto code = i == 0 ? 25 : 41;
        // The callback is installed after setValue, but the asynchronous notification arrives
        // later and still finds it. On that first announcement exchange returns true, nothing is
        // queued and the flag is cleared; the user's next move returns false and queues code 25 or
        // 41.
        slider->onValueChange = [this, code, i]
        {
            raiseAction (code, ! std::exchange (sliderBuildAnnouncementPending[i], false));
        };
    }

    // Sliders are shown only if their row is active at rebuild time; resized reads the same flags
    // to place them.
    if (activeRows["faderNoise"])
        addAndMakeVisible (sliders[0]);

    if (activeRows["touchThreshold"])
        addAndMakeVisible (sliders[1]);

    restoreControlState (previous);
    updateConsoleTitleLabel();
}

void SetupViewComponent::raiseAction (int code, bool queueIt)
{
    // actionCode holds only the latest code, which SetupAction::forCode(page) reads.
    actionCode = code;

    if (queueIt)
    {
        juce::NamedValueSet values;
        values.set ("numberValue", numberValue);
        values.set ("faderNoise", sliders.isEmpty() ? 5.0 : sliders[0]->getValue());
        values.set ("unityGain", getBtnToggleState (37));
        values.set ("consoleCaption", buttons[38]->getButtonText());
        // ChangeBroadcaster merges messages sent before its listener runs, so several codes raised
        // in a row would leave only the last in actionCode; the queue keeps each code with the
        // values it had at the time.
        pageActions.push (code, std::move (values));
    }

    sendChangeMessage();
}

void SetupViewComponent::setActiveButtonsInSetupView()
{
    const auto c = isConnected;
    const auto t = systemType;

    for (const auto* name : { "interfaceMode", "huiFaderScale", "saveButton", "faderCutsOnOff", "vcaGroupLocation",
                              "masterFaderGrp8", "multiSwtModes", "matchMode", "recallConfig", "adminRow", "adjustRow",
                              "unityGainRow", "recallStereoRow" })
        activeRows[name] = false;

    for (const auto* name : { "mixViewLayout", "saveLayoutRow", "testPatternsRow", "calibrateRow", "updateButton" })
        activeRows[name] = true;

    // Example: connected with type 7 turns on onStopGoto, motorOnOff and faderNoise; type 9 turns
    // on onStopGoto and touchThreshold; disconnected leaves only the always-on admin rows.
    activeRows["onStopGoto"] = c;
    activeRows["motorOnOff"] = c && t == 7;
    activeRows["faderNoise"] = c && t == 7;
    activeRows["touchThreshold"] = c && t == 9;
}

// The layout scales with the parent's area rather than the component's own; without a parent it
// falls back to its own bounds.
juce::Rectangle<int> SetupViewComponent::getParentArea() const
{
    if (auto* parent = getParentComponent())
        return parent->getLocalBounds();

    return getLocalBounds();
}

void SetupViewComponent::resized()
{
    // Nothing is placed until setPageLayout has built every button.
    if (buttons.size() < numButtons)
        return;

    const auto W = getParentArea().getWidth();
    const auto H = getParentArea().getHeight();
    const auto percentOfH = [H] (int p) { return p * H / 100; };
    const auto percentOfW = [W] (int p) { return p * W / 100; };

    // Sizes are scaled from a 1024 by 672 reference: at that size x0 = 51, lh = 50, bw = 163 and
    // bh = 47.
    const auto x0 = 5 * W / 100;
    const auto lh = (int) (50.0 * W / 1024.0);
    const auto bw = percentOfW (16);
    const auto bh = percentOfH (7);
    const auto labelFont = juce::Font ((float) (int) (18.0 * W / 1024.0));
    const auto titleFont = juce::Font ((float) (int) (22.0 * W / 1024.0));

    for (auto* label : labels)
        label->setFont (labelFont);

    labels[0]->setFont (titleFont);
    labels[0]->setBounds (x0, (int) (30.0 * H / 672.0), W, lh);

    labels[30]->setVisible (false);
    // r is the next row's top in percent of the parent's height; while disconnected, the power-on
    // message sits at 15 and rows start at 26.
    auto r = 15;

    if (! isConnected)
    {
        labels[30]->setVisible (true);
        labels[30]->setFont (labelFont);
        labels[30]->setBounds (x0, percentOfH (15), percentOfW (90), lh);
        r = 26;
    }

    if (activeRows["interfaceMode"])
    {
        const auto y = percentOfH (r);
        labels[1]->setBounds (x0, y, bw, lh);
        buttons[3]->setBounds (3 * percentOfW (18) + percentOfW (24), y, bw, bh);
        r += 11;
    }

    if (activeRows["onStopGoto"])
    {
        const auto y = percentOfH (r);
        labels[6]->setBounds (x0, y, W, lh);
        buttons[10]->setBounds (percentOfW (42), y, bw, bh);
        buttons[11]->setBounds (percentOfW (60), y, bw, bh);
        buttons[12]->setBounds (percentOfW (78), y, bw, bh);
        // The separator sits 9 percent below the row's top; paint draws it only while the row is
        // active.
        rowPositions["onStopGoto"] = r + 9;
        r += 11;
    }

    if (activeRows["motorOnOff"])
    {
        const auto y = percentOfH (r);
        labels[9]->setBounds (x0, y, W, lh);
        buttons[18]->setBounds (percentOfW (60), y, bw, bh);
        buttons[19]->setBounds (percentOfW (78), y, bw, bh);
        rowPositions["motorOnOff"] = r + 9;
        r += 11;
    }

    const auto sliderBounds = [W, H] (int y)
    {
        return juce::Rectangle<int> ((int) (620.0 * W / 1024.0), y, (int) (350.0 * W / 1024.0), (int) (40.0 * H / 672.0));
    };

    if (activeRows["faderNoise"])
    {
        const auto y = percentOfH (r);
        labels[18]->setBounds (x0, y, W, lh);
        sliders[0]->setBounds (sliderBounds (y));
        r += 10;
    }

    if (activeRows["touchThreshold"])
    {
        const auto y = percentOfH (r);
        labels[29]->setBounds (x0, y, W, lh);
        sliders[1]->setBounds (sliderBounds (y));
        r += 10;
    }

    // With the flags from setActiveButtonsInSetupView this row is off and adds no space.
    if (activeRows["saveButton"])
    {
        r += 11;
        buttons[30]->setBounds (W / 20, percentOfH (r), bw, bh);
    }

    // adminTop and adminBottom are in percent of the parent's height and bound paint's two panels.
    // Trace while disconnected: r = 26, adminTop = 32, the admin title at 39 percent, the four
    // active admin rows at 49, 59, 69 and 79, and adminBottom = 82.
    adminTop = r + 6;
    labels[12]->setFont (titleFont);
    labels[12]->setBounds (x0, percentOfH (r + 13) - (int) (2.0 * H / 672.0), W, lh);
    rowPositions["configButton"] = r + 19;

    auto a = r + 13;
    // Each tuple names the row flag, its label and its button; inactive rows take no space.
    const std::tuple<const char*, int, int> adminRows[] = { { "saveLayoutRow", 14, 39 }, { "testPatternsRow", 28, 40 },
                                                            { "calibrateRow", 22, 35 }, { "updateButton", 13, 31 },
                                                            { "recallStereoRow", 27, 38 } };
    for (const auto& [name, labelIndex, buttonIndex] : adminRows)
    {
        if (! activeRows[name])
            continue;

        a += 10;
        const auto y = percentOfH (a);
        labels[labelIndex]->setBounds (x0, y, W, lh);
        // The button sits just below the label's top and is 90 percent of the normal height.
        buttons[buttonIndex]->setBounds (percentOfW (78), y + H / 672, bw, bh * 9 / 10);
    }

    adminBottom = a + 3;
}

void SetupViewComponent::paint (juce::Graphics& g)
{
    const auto W = (float) getParentArea().getWidth();
    const auto H = (float) getParentArea().getHeight();

    g.fillAll (juce::Colours::black);

    const auto cornerSize = 10.0f * W / 1024.0f;
    const auto panelWidth = 972.0f * W / 1024.0f;
    // The first panel ends at 22/672 of the height plus adminTop percent and the second starts at
    // 40/672 plus adminTop percent, leaving a gap of 18/672 between them.
    const juce::Rectangle<float> panels[] = {
        { W / 40.0f, 22.0f * H / 672.0f, panelWidth, (float) adminTop * H / 100.0f },
        { W / 40.0f, 40.0f * H / 672.0f + (float) adminTop * H / 100.0f, panelWidth, (float) (adminBottom - adminTop) * H / 100.0f }
    };

    for (const auto& panel : panels)
    {
        g.setColour (juce::Colour (0xff222222));
        g.fillRoundedRectangle (panel, cornerSize);
        g.setColour (juce::Colours::whitesmoke);
        g.drawRoundedRectangle (panel, cornerSize, 1.0f);
    }

    const auto left = 7.0f * H / 100.0f;
    const auto right = 95.0f * W / 100.0f;

    g.setColour (juce::Colour (0xff555555));
    g.drawLine (left, 13.0f * H / 100.0f, right, 13.0f * H / 100.0f, 2.0f);

    const auto drawSeparator = [&] (const juce::String& row)
    {
        const auto y = (float) rowPositions[row] * H / 100.0f;
        g.drawLine (left, y, right, y, 1.0f);
    };

    if (activeRows["onStopGoto"])
        drawSeparator ("onStopGoto");

    if (activeRows["motorOnOff"])
        drawSeparator ("motorOnOff");

    // configButton is written by every resized, so this separator shows from the first layout on.
    if (rowPositions["configButton"] != 0)
        drawSeparator ("configButton");
}

// Type numbers match those DevSimulatorPanel sends (its combo ids minus one); any other type is
// Unknown.
juce::String SetupViewComponent::getSystemName (int type)
{
    switch (type)
    {
        case 3:  return "GML";
        case 7:  return "SSL 9000 K";
        case 8:  return "ROVA";
        case 9:  return "Slidebank";
        default: return "Unknown";
    }
}

void SetupViewComponent::updateConsoleTitleLabel()
{
    if (labels.isEmpty())
        return;

    labels[0]->setText (isConnected ? "Console Setup (" + getSystemName (systemType) + ")" : juce::String ("Console Setup (none)"),
                        juce::dontSendNotification);
}

void SetupViewComponent::updateSetupPage()
{
    if (buttons.size() < numButtons)
        return;

    // All three are cleared first, so a register 7 value other than 3, 2 or 0 leaves none lit.
    for (int i = 10; i <= 12; ++i)
        buttons[i]->setToggleState (false, juce::dontSendNotification);

    switch (registerValues[7])
    {
        case 3: buttons[10]->setToggleState (true, juce::dontSendNotification); break;
        case 2: buttons[11]->setToggleState (true, juce::dontSendNotification); break;
        case 0: buttons[12]->setToggleState (true, juce::dontSendNotification); break;
        default: break;
    }

    // Exactly one motor button is lit: any nonzero register 23 value counts as on.
    const auto motorOn = registerValues[23] != 0;
    buttons[18]->setToggleState (motorOn, juce::dontSendNotification);
    buttons[19]->setToggleState (! motorOn, juce::dontSendNotification);
}

void SetupViewComponent::textEditorTextChanged (juce::TextEditor& editor)
{
    // Empty or non-numeric text reads as 0.
    const auto value = editor.getText().getIntValue();

    if (value > numberMaximum)
    {
        numberValue = numberMaximum;
        // setText with notification calls this method again with the clamped text, which then
        // takes the else branch.
        editor.setText (juce::String (numberMaximum), true);
    }
    else
    {
        numberValue = value;
    }
}

void SetupViewComponent::setBtnText (int buttonIndex, const juce::String& caption)
{
    // The array's operator[] returns null for an index out of range, so a bad index does nothing
    // here and reads as not toggled below.
    if (auto* button = buttons[buttonIndex])
    {
        button->setButtonText (caption);
        button->repaint();
    }
}

bool SetupViewComponent::getBtnToggleState (int buttonIndex) const
{
    auto* button = buttons[buttonIndex];
    return button != nullptr && button->getToggleState();
}
