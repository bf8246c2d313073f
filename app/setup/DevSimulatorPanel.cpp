/*
 * Stands in for the hardware during development. While the toggle is on, choosing a system type or
 * channel count, or pressing connect, calls onConnect with true, the type and the count;
 * disconnect calls it with false and zeros, and the heartbeat button calls onHeartbeat. Every
 * control but the toggle starts disabled and follows the toggle, and simulationEnabled gates the
 * combo and slider handlers as well as updateSimulation itself. The status label's colour comes
 * only from setStatus, so text written later by updateSimulation keeps the colour set before it.
 */
#include "app/setup/DevSimulatorPanel.h"

DevSimulatorPanel::DevSimulatorPanel()
{
    enableToggle.setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    enableToggle.setColour (juce::ToggleButton::tickColourId, juce::Colours::orange);

    for (auto* caption : { &typeCaption, &countCaption })
        caption->setColour (juce::Label::textColourId, juce::Colours::white);

    // Item ids are one more than the system type sent: ids 10, 8, 9 and 4 become types 9, 7, 8 and
    // 3 in updateSimulation, the numbers SetupViewComponent::getSystemName names Slidebank, SSL
    // 9000 K, ROVA and GML.
    typeBox.addItem ("Slidebank", 10);
    typeBox.addItem ("SSL 9K", 8);
    typeBox.addItem ("ROVA", 9);
    typeBox.addItem ("GML", 4);
    // The asynchronous change reaches comboBoxChanged after construction, while simulationEnabled
    // is still false, so it announces nothing.
    typeBox.setSelectedId (10, juce::sendNotificationAsync);

    countSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    countSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 40, 20);
    // Channel counts run from 8 to 96 in steps of 8, and each of them fits the unsigned char that
    // onConnect takes.
    countSlider.setRange (8.0, 96.0, 8.0);
    countSlider.setValue (8.0, juce::dontSendNotification);
    countSlider.setColour (juce::Slider::thumbColourId, juce::Colours::orange);
    countSlider.setColour (juce::Slider::trackColourId, juce::Colours::grey);
    countSlider.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    countSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);

    heartbeatButton.setColour (juce::TextButton::buttonColourId, juce::Colours::darkgrey);
    connectButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2e7d32));
    disconnectButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffc62828));

    for (auto* b : { &heartbeatButton, &connectButton, &disconnectButton })
        b->setColour (juce::TextButton::textColourOffId, juce::Colours::white);

    statusLabel.setColour (juce::Label::textColourId, juce::Colours::grey);
    statusLabel.setFont (juce::Font (12.0f));

    // Only the toggle starts enabled; buttonClicked enables the rest when the simulation is
    // switched on.
    for (auto* c : std::initializer_list<juce::Component*> { &typeBox, &countSlider, &heartbeatButton, &connectButton, &disconnectButton })
        c->setEnabled (false);

    enableToggle.addListener (this);
    typeBox.addListener (this);
    countSlider.addListener (this);
    heartbeatButton.addListener (this);
    connectButton.addListener (this);
    disconnectButton.addListener (this);

    for (auto* c : std::initializer_list<juce::Component*> { &enableToggle, &typeCaption, &typeBox, &countCaption, &countSlider,
                                                             &heartbeatButton, &connectButton, &disconnectButton, &statusLabel })
        addAndMakeVisible (c);
}

DevSimulatorPanel::~DevSimulatorPanel() = default;

void DevSimulatorPanel::setStatus (const juce::String& text, juce::Colour colour)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour);
}

void DevSimulatorPanel::buttonClicked (juce::Button* button)
{
    if (button == &enableToggle)
    {
        // Switching off only disables the controls and sets the status; neither callback is
        // called.
        simulationEnabled = enableToggle.getToggleState();

        for (auto* c : std::initializer_list<juce::Component*> { &typeBox, &countSlider, &heartbeatButton, &connectButton, &disconnectButton })
            c->setEnabled (simulationEnabled);

        if (simulationEnabled)
            setStatus ("Status: Ready to simulate", juce::Colours::orange);
        else
            setStatus ("Status: Simulation Disabled", juce::Colours::grey);
    }
    else if (button == &connectButton)
    {
        // updateSimulation replaces this text at once with the type and count, but the green
        // colour set here stays.
        setStatus ("Status: Connected (Simulated)", juce::Colours::lightgreen);
        updateSimulation();
    }
    else if (button == &disconnectButton)
    {
        setStatus ("Status: Disconnected (Simulated)", juce::Colours::red);

        // Disconnect sends false with type and count 0, whatever is selected.
        if (onConnect)
            onConnect (false, 0, 0);
    }
    else if (button == &heartbeatButton)
    {
        if (onHeartbeat)
            onHeartbeat();
    }
}

void DevSimulatorPanel::comboBoxChanged (juce::ComboBox*)
{
    // Each change of type or count is announced again as a fresh connection.
    if (simulationEnabled)
        updateSimulation();
}

void DevSimulatorPanel::sliderValueChanged (juce::Slider*)
{
    if (simulationEnabled)
        updateSimulation();
}

void DevSimulatorPanel::updateSimulation()
{
    if (! simulationEnabled)
        return;

    const auto id = typeBox.getSelectedId();
    // A combo box with nothing selected reports id 0, which falls back to type 9; id 8 (SSL 9K),
    // for example, gives type 7.
    const auto type = (unsigned char) (id != 0 ? id - 1 : 9);
    // The slider's range and step keep the value a multiple of 8 between 8 and 96, so 24.0 becomes
    // 24.
    const auto count = (unsigned char) (int) countSlider.getValue();

    // Only the text is set, so the colour from the last setStatus call remains.
    statusLabel.setText ("Status: " + typeBox.getText() + " (" + juce::String ((int) count) + " ch)", juce::dontSendNotification);

    if (onConnect)
        onConnect (true, type, count);
}

void DevSimulatorPanel::paint (juce::Graphics& g)
{
    // The title is drawn here rather than by a label, in the 20-pixel band starting 5 pixels down
    // that resized keeps free.
    g.fillAll (juce::Colour (0xff1a1a1a));
    g.setColour (juce::Colours::orange);
    g.drawRect (getLocalBounds(), 2);
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    g.drawText ("DEV SIMULATOR", 10, 5, getWidth() - 20, 20, juce::Justification::centredLeft, true);
}

void DevSimulatorPanel::resized()
{
    auto area = getLocalBounds().reduced (10);
    const auto w = area.getWidth();

    // Skips the band under the top margin where paint draws the title.
    area.removeFromTop (25);
    enableToggle.setBounds (area.removeFromTop (30));
    area.removeFromTop (5);

    auto typeRow = area.removeFromTop (25);
    typeCaption.setBounds (typeRow.removeFromLeft (80));
    typeBox.setBounds (typeRow);
    area.removeFromTop (5);

    auto countRow = area.removeFromTop (25);
    countCaption.setBounds (countRow.removeFromLeft (80));
    countSlider.setBounds (countRow);
    area.removeFromTop (10);

    auto buttons = area.removeFromTop (30);
    // Connect and disconnect each get a third of the width less the two 5-pixel gaps, and
    // heartbeat takes what remains: at w = 281, (281 - 10) / 3 = 90, leaving 91 for heartbeat.
    const auto buttonWidth = (w - 10) / 3;
    connectButton.setBounds (buttons.removeFromLeft (buttonWidth));
    buttons.removeFromLeft (5);
    disconnectButton.setBounds (buttons.removeFromLeft (buttonWidth));
    buttons.removeFromLeft (5);
    heartbeatButton.setBounds (buttons);
    area.removeFromTop (5);

    statusLabel.setBounds (area.removeFromTop (20));
}
