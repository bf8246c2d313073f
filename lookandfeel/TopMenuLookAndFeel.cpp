/*
 * Sets the top menu tabs' text, fill and outline colours for both states over the shared button
 * look; off text and outline share a colour.
 */
#include "lookandfeel/TopMenuLookAndFeel.h"

TopMenuLookAndFeel::TopMenuLookAndFeel()
{
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xfff17a26));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xf0914e22));
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1e0e05));
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0xfff17a26));
}
