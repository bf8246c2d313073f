/*
 * Provides shared drawing and layout helpers for service window contents: a framed dark
 * background, an orange title label, a grid that splits an area into equal cells and a centred
 * foot button.
 */
#include "app/setup/ServicePanel.h"

void ServicePanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a1a));
    g.setColour (juce::Colour (0xff3a3a3a));
    g.drawRect (getLocalBounds(), 1);
}

void ServicePanel::showTitle (const juce::String& text)
{
    titleLabel.setText (text, juce::dontSendNotification);
    titleLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff17a26));
    addAndMakeVisible (titleLabel);
}

void ServicePanel::setButtonColours (juce::TextButton& button, juce::uint32 off, juce::uint32 on,
                                     juce::uint32 textOff, juce::uint32 textOn)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (off));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (on));
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (textOff));
    button.setColour (juce::TextButton::textColourOnId, juce::Colour (textOn));
}

void ServicePanel::placeGrid (const std::vector<std::unique_ptr<juce::TextButton>>& buttons, juce::Rectangle<int> area,
                              int columns, int rows, int columnGap, int rowGap)
{
    const auto width = juce::jmax (0, area.getWidth());
    // Cells share the width left after the gaps, by integer division: 300 pixels, 3 columns and
    // gaps of 10 give (300 - 20) / 3 = 93, leaving 1 pixel at the right. Columns and rows must be
    // at least one.
    const auto cellWidth = (width - (columns - 1) * columnGap) / columns;
    const auto cellHeight = (area.getHeight() - (rows - 1) * rowGap) / rows;

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        // A button's cell comes from its index alone, filling each row left to right before the
        // next; rows only sets the cell height.
        const auto column = (int) i % columns;
        const auto row = (int) i / columns;
        buttons[i]->setBounds (area.getX() + column * (cellWidth + columnGap), area.getY() + row * (cellHeight + rowGap),
                               cellWidth, cellHeight);
    }
}

void ServicePanel::placeFootButton (juce::Button& button, juce::Rectangle<int> strip, int maxWidth)
{
    const auto buttonWidth = juce::jmin (juce::jmax (0, strip.getWidth()), maxWidth);
    // Moving (45 - 40) / 2 = 2 pixels down centres the 40-pixel button in the strip; a strip 500
    // wide with maxWidth 200 puts the button 150 pixels in.
    button.setBounds (strip.getX() + (strip.getWidth() - buttonWidth) / 2, strip.getY() + (45 - 40) / 2, buttonWidth, 40);
}
