/*
 * Draws one of two images chosen by toggle state, stretched over the button, and flips the state
 * when the mouse enters while sweep is set.
 */
#include "app/setup/SelectorButton.h"

SelectorButton::SelectorButton()
    : juce::Button ({})
{
}

void SelectorButton::mouseMove (const juce::MouseEvent&)
{
    repaint();
}

void SelectorButton::mouseEnter (const juce::MouseEvent& event)
{
    juce::Button::mouseEnter (event);

    // The flip sends no notification, so a sweep changes lamps without firing clicks.
    if (isEnabled() && sweep)
        setToggleState (! getToggleState(), juce::dontSendNotification);

    repaint();
}

void SelectorButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto& image = getToggleState() ? onImage : offImage;

    auto opacity = 1.0f;

    if (isEnabled())
    {
        if (shouldDrawButtonAsDown)
            opacity = 0.5f;

        // Hover wins over pressed: when both apply, the opacity is 0.8.
        if (shouldDrawButtonAsHighlighted)
            opacity = 0.8f;
    }

    g.setOpacity (opacity);

    if (image.isValid())
        g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}
