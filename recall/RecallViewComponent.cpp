#include "recall/RecallViewComponent.h"

RecallViewComponent::RecallViewComponent() = default;
RecallViewComponent::~RecallViewComponent() = default;

void RecallViewComponent::setSystemSize (int channels)
{
    channelCount = channels;
}

void RecallViewComponent::setTargetChannel (int channel)
{
    if (channel < 0 || channel >= channelCount - 8)
        return;

    targetChannel = channel;
    repaint();
}

void RecallViewComponent::refreshChannelFromDataModel (int) {}

void RecallViewComponent::refresh()
{
    repaint();
}

void RecallViewComponent::setBankMode (bool shouldBeBankMode)
{
    bankMode = shouldBeBankMode;
    setTargetChannel (targetChannel);
}

void RecallViewComponent::setSection (int newSection)
{
    section = newSection;
    resized();
}

void RecallViewComponent::stopSoftwareSnapshot()
{
    softwareScanRunning = false;
}

void RecallViewComponent::setConsoleType (const juce::String& type)
{
    consoleType = type;
    loadConfigsFile();
    drawObjects();
    resized();
    repaint();
}

void RecallViewComponent::loadConfigsFile() {}
void RecallViewComponent::drawObjects() {}

void RecallViewComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void RecallViewComponent::resized() {}
