#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A hidden developer panel that stands in for the hardware: it reports a connection of a chosen system
    type and channel count, a disconnection or a heartbeat through the main component's own operations. */
class DevSimulatorPanel : public juce::Component,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener,
                          public juce::Slider::Listener
{
public:
    DevSimulatorPanel();
    ~DevSimulatorPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void comboBoxChanged (juce::ComboBox* box) override;
    void sliderValueChanged (juce::Slider* slider) override;

    /** While enabled, announces a connection of the selected type and channel count. */
    void updateSimulation();

    /** (connected, system type, channel count); installed by the main component. */
    std::function<void (bool, unsigned char, unsigned char)> onConnect;
    /** A heartbeat; installed by the main component. */
    std::function<void()> onHeartbeat;

    juce::ToggleButton enableToggle { "Enable Simulation" };
    juce::Label typeCaption { {}, "System Type:" };
    juce::ComboBox typeBox;
    juce::Label countCaption { {}, "Channels:" };
    juce::Slider countSlider;
    juce::TextButton heartbeatButton { "Send Heartbeat" };
    juce::TextButton connectButton { "Simulate Connect" };
    juce::TextButton disconnectButton { "Simulate Disconnect" };
    juce::Label statusLabel { {}, "Status: Disconnected" };
    bool simulationEnabled = false;

private:
    void setStatus (const juce::String& text, juce::Colour colour);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DevSimulatorPanel)
};
