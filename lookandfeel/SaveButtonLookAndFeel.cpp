/*
 * Colours the save buttons over the shared button look; on and off fills match, so toggling
 * changes no fill.
 */
#include "lookandfeel/SaveButtonLookAndFeel.h"

SaveButtonLookAndFeel::SaveButtonLookAndFeel()
{
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffff8010));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff000000));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff000000));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xffff8010));
}
