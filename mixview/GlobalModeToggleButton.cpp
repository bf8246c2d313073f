/*
 * Paints a toggle button as a rounded dark body with a border, hover and press veils, an optional
 * subtitle box and a centred line of two mode words joined by a white arrow. The words and
 * subtitle are public fields read at paint time, so a change shows after the next repaint.
 * getWordColor colours each word, and towardsWhite pales the accent for the border and subtitle
 * text while the button is on.
 */
#include "mixview/GlobalModeToggleButton.h"

namespace
{
    /** Moves each of red, green and blue towards white, 255 - (255 - c) * keep truncated; alpha kept. */
    juce::Colour towardsWhite (juce::Colour c, float keep)
    {
        // A keep near 1 leaves the channel almost unchanged and 0 gives white; e.g. keep 10/13 on
        // a channel of 0 gives 255 - 196.15, truncated to 58.
        auto lift = [=] (juce::uint8 v) { return (juce::uint8) (255.0f - (float) (255 - v) * keep); };
        return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
    }

    const juce::String arrow (" <-> ");
}

GlobalModeToggleButton::GlobalModeToggleButton (const juce::String& first, const juce::String& second)
    : juce::Button ({}), firstWord (first), secondWord (second)
{
    setClickingTogglesState (true);
}

juce::Colour GlobalModeToggleButton::getWordColor (const juce::String& word)
{
    // Matches are exact and case-sensitive, so "read" falls through to white.
    if (word == "READ")   return juce::Colour (0xff00ff00);
    if (word == "WRITE")  return juce::Colour (0xffff0000);
    if (word == "TOUCH")  return juce::Colour (0xffffaa00);
    if (word == "LATCH")  return juce::Colour (0xff00aaff);
    return juce::Colours::white;
}

void GlobalModeToggleButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const int w = getWidth(), h = getHeight();

    // Below 10 by 8 pixels nothing is drawn, not even the body.
    if (w < 10 || h < 8)
        return;

    const bool on = getToggleState();
    const auto whole = getLocalBounds().toFloat();

    g.setColour (juce::Colour (0xff3a3a3a));
    g.fillRoundedRectangle (whole, 3.0f);

    // The rectangle is inset by one pixel so the border stroke, up to 2 px wide while on, stays
    // inside the bounds.
    const juce::Rectangle<float> border (1.0f, 1.0f, (float) juce::jmax (0, w - 2), (float) juce::jmax (0, h - 2));
    g.setColour (on ? towardsWhite (accentColour, 2.0f / 3.0f) : juce::Colour (0xff555555));
    g.drawRoundedRectangle (border, 3.0f, on ? 2.0f : 1.0f);

    if (highlighted)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x0d));
        g.fillRoundedRectangle (whole, 3.0f);
    }

    if (down)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
        g.fillRoundedRectangle (whole, 3.0f);
    }

    int x0 = 4;

    if (subtitle.isNotEmpty())
    {
        g.setFont (juce::Font (juce::jmax (8.0f, 0.38f * (float) h), juce::Font::bold));
        const int bw = juce::jmax (20, (int) (0.32f * (float) w));
        const juce::Rectangle<int> box (2, 2, bw, juce::jmax (4, h - 4));

        g.setColour (on ? accentColour.withAlpha ((juce::uint8) 0x4c) : juce::Colour (0xff444444));
        g.fillRoundedRectangle (box.toFloat(), 2.0f);
        g.setColour (on ? towardsWhite (accentColour, 10.0f / 13.0f) : juce::Colour (0xff888888));
        g.drawText (subtitle, box, juce::Justification::centred, false);

        x0 = bw + 6;
    }

    const juce::Font wordFont (juce::jmax (8.0f, 0.42f * (float) h), juce::Font::bold);
    g.setFont (wordFont);

    const int tw = wordFont.getStringWidth (firstWord + arrow + secondWord);
    const int avail = juce::jmax (5, w - x0);
    // Centres the three pieces in the space left after the subtitle box, less 4 px; e.g. w 200
    // gives a 64-wide box and x0 70, and a total width of 90 gives x = 70 + (130 - 94) / 2 = 88.
    int x = x0 + (avail - tw - 4) / 2;

    auto drawPiece = [&] (const juce::String& text, juce::Colour colour)
    {
        const int pieceWidth = wordFont.getStringWidth (text);
        g.setColour (colour);
        g.drawText (text, x, 0, pieceWidth, h, juce::Justification::centredLeft, true);
        x += pieceWidth;
    };

    drawPiece (firstWord, getWordColor (firstWord));
    drawPiece (arrow, juce::Colours::white);
    drawPiece (secondWord, getWordColor (secondWord));
}
