/*
 * Paints one scene-panel button from flags its owner sets, with a different fill and outline
 * scheme for slots, pages and actions. Mouse enter, exit and double-click are forwarded to the
 * optional callbacks. startBlinking and stopBlinking drive the Timer: each tick flips flashOn and
 * repaints, and paintButton shows the flash only on action buttons while blinking.
 */
#include "mixview/SnapshotButton.h"

SnapshotButton::SnapshotButton (Type type, const juce::String& caption, juce::Colour colour)
    : juce::TextButton (juce::String()), buttonType (type), labelColour (colour)
{
    setButtonText (caption);
    // The click fires on mouse-down rather than on release.
    setTriggeredOnMouseDown (true);
}

SnapshotButton::~SnapshotButton()
{
    // This stops the timer so no tick reaches a button that is being destroyed.
    stopBlinking();
}

void SnapshotButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::TextButton::mouseEnter (e);

    if (onMouseEnter)
        onMouseEnter (this);
}

void SnapshotButton::mouseExit (const juce::MouseEvent& e)
{
    juce::TextButton::mouseExit (e);

    if (onMouseExit)
        onMouseExit (this);
}

void SnapshotButton::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick (this);
}

void SnapshotButton::startBlinking (int intervalMs)
{
    // A second start while blinking keeps the first interval; to change the rate, call
    // stopBlinking first.
    if (isBlinking)
        return;

    isBlinking = true;
    // Starting in the lit phase makes the first repaint after a start show the flash.
    flashOn = true;
    startTimer (intervalMs);
}

void SnapshotButton::stopBlinking()
{
    if (! isBlinking)
        return;

    stopTimer();
    isBlinking = false;
    // The repaint clears any flash left from the last lit phase.
    repaint();
}

void SnapshotButton::timerCallback()
{
    flashOn = ! flashOn;
    repaint();
}

juce::Colour SnapshotButton::getActionColour() const
{
    const auto caption = getButtonText();

    if (caption == "SAVE")   return juce::Colour (0xff00ff00);
    if (caption == "ERASE")  return juce::Colour (0xffff0000);
    if (caption == "UNDO")   return juce::Colour (0xffffaa00);

    // Any caption other than the three known ones falls back to outlineColour.
    return outlineColour;
}

void SnapshotButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float alpha = isEnabled() ? 1.0f : 0.3f;   // isEnabled() is false inside a disabled parent too
    auto faded = [alpha] (juce::Colour c) { return c.withMultipliedAlpha (alpha); };

    const auto w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> bounds (0.0f, 0.0f, w, h);
    // The outline is drawn 1 px inside the edges, so a thickness up to 2 px stays within the
    // button. The size is clamped at 0 for buttons narrower or shorter than 2 px.
    const juce::Rectangle<float> inner (1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f));
    constexpr float corner = 3.0f;

    const auto dataFill = juce::Colour (isUtility ? 0xff004444 : 0xff004400);
    const auto dataOutline = juce::Colour (isUtility ? 0xff00aaaa : 0xff00aa00);
    juce::Colour fill (0xff2a2a2a);

    // Precedence: an action's press and hover colours come first, then the data fill, then slot
    // press and hover. A page without data keeps the default grey.
    if (buttonType == Action)
        fill = juce::Colour (down ? 0xffff7000 : highlighted ? 0xff333333 : 0xff505050);
    else if (hasData)
        fill = dataFill;
    else if (buttonType == Slot && down)
        fill = juce::Colour (0xff333333);
    else if (buttonType == Slot && highlighted)
        fill = juce::Colour (0xff353535);

    g.setColour (faded (fill));
    g.fillRoundedRectangle (bounds, corner);

    juce::Colour outline;
    float thickness = 1.0f;

    if (buttonType == Page)
    {
        // The yellow 3 px outline marks the current page, the 2 px data outline a page holding
        // scenes.
        if (getToggleState())   { outline = juce::Colour (0xffffff00); thickness = 3.0f; }
        else if (hasData)       { outline = dataOutline; thickness = 2.0f; }
        else                    { outline = outlineColour; }
    }
    else if (buttonType == Slot)
    {
        if (isSelected)         { outline = juce::Colour (0xffffff00); thickness = 3.0f; }
        else if (hasData)       { outline = dataOutline; thickness = 2.0f; }
        else                    { outline = juce::Colour (0xff555555); }
    }
    else
    {
        outline = getActionColour();
        thickness = isBlinking ? 3.0f : 2.0f;

        // On the lit phase of a blink, the whole button is washed in its action colour at 60%
        // opacity, scaled further when disabled.
        if (isBlinking && flashOn)
        {
            g.setColour (outline.withMultipliedAlpha (0.6f * alpha));
            g.fillRoundedRectangle (bounds, corner);
        }
    }

    g.setColour (faded (outline));
    g.drawRoundedRectangle (inner, corner, thickness);

    g.setColour (faded (buttonType == Action ? labelColour : juce::Colours::white));
    // The caption height is 43% of the button height.
    g.setFont (juce::Font (0.43f * h, juce::Font::plain));
    g.drawText (getButtonText(), bounds, juce::Justification::centred, true);
}
