#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

/** The content of a service window: a dark, framed panel with an orange title, a grid of buttons and one
    wide button at its foot. */
class ServicePanel : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;

protected:
    /** Sets the title's text and look and adds it to the panel. */
    void showTitle (const juce::String& text);

    /** Sets a button's background and text colours, off and on. */
    static void setButtonColours (juce::TextButton& button, juce::uint32 off, juce::uint32 on,
                                  juce::uint32 textOff, juce::uint32 textOn);

    /** Lays the buttons out row by row in equal cells that fill the area, with the gaps given between them. */
    static void placeGrid (const std::vector<std::unique_ptr<juce::TextButton>>& buttons, juce::Rectangle<int> area,
                           int columns, int rows, int columnGap, int rowGap);

    /** Centres a button 40 pixels high and at most maxWidth wide in the 45-pixel strip at the panel's foot. */
    static void placeFootButton (juce::Button& button, juce::Rectangle<int> strip, int maxWidth);

    juce::Label titleLabel;
};
