/*
 * Sets the row buttons' text, background and lit colours and the combo box outline over the base
 * button look.
 */
#include "app/setup/SetupLookAndFeel.h"

SetupLookAndFeel::SetupLookAndFeel()
{
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffcccccc));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff006600));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff444444));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xffcccccc));
}
