#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

/** A hidden developer panel that stands in for the hardware: it reports a connection of a chosen system
    type and channel count, a disconnection or a heartbeat through the main component's own operations. */
class DevSimulatorPanel : public juce::Component
{
public:
    DevSimulatorPanel();
    ~DevSimulatorPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** (connected, system type, channel count); installed by the main component. */
    std::function<void (bool, unsigned char, unsigned char)> onConnect;
    /** A heartbeat; installed by the main component. */
    std::function<void()> onHeartbeat;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DevSimulatorPanel)
};
