#include "mixview/MixViewPanel.h"

MixViewPanel::MixViewPanel() = default;
MixViewPanel::~MixViewPanel() = default;

void MixViewPanel::setFaderValue (juce::uint8, juce::uint16) {}
void MixViewPanel::setDawLevelValue (juce::uint8, juce::uint16) {}
void MixViewPanel::setAutomatableCtrlValues (juce::uint8, juce::uint16) {}

void MixViewPanel::setInterfaceBankSize (int banks)
{
    if (banks > 16 || banks == bankCount)
        return;

    bankCount = banks;
    resized();
    repaint();
}

void MixViewPanel::enterEditMode()
{
    editMode = true;
    repaint();
}

void MixViewPanel::exitEditMode()
{
    editMode = false;
    repaint();
}

void MixViewPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101010));

    if (bankCount <= 0)
        return;

    const auto bankWidth = (float) getWidth() / (float) bankCount;

    for (int bank = 0; bank < bankCount; ++bank)
    {
        auto area = juce::Rectangle<float> ((float) bank * bankWidth, 0.0f, bankWidth, (float) getHeight()).reduced (3.0f);
        g.setColour (juce::Colour (0xff1e0e05));
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (juce::Colour (0xfff17a26));
        g.drawRoundedRectangle (area, 4.0f, 1.0f);
        g.drawText ("BANK " + juce::String (bank + 1), area.removeFromTop (24.0f), juce::Justification::centred, false);
    }
}

void MixViewPanel::resized() {}
