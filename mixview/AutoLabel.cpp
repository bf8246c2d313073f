/*
 * Draws an automation mode as a column of caption letters above a coloured square at the bottom;
 * the low four bits pick caption and colour, and trim modes (5 to 8) draw light letters and a T on
 * the square.
 */
#include "mixview/AutoLabel.h"

namespace
{
    // Codes 9 to 15 read as 0, so the nine captions are never indexed past the end: 0x1A gives 10,
    // shown as OFF.
    int shownCode (int mode) noexcept
    {
        const auto k = mode & 0x0F;
        return k > 8 ? 0 : k;
    }

    constexpr juce::uint32 modeColours[] = { 0xff808080, 0xffff0000, 0xff008000, 0xffffaa00, 0xff00aaff };
}

AutoLabel::AutoLabel (const juce::String& name)  : juce::Label (name, {}) {}
AutoLabel::~AutoLabel() = default;

juce::String AutoLabel::captionFor (int m)
{
    static const char* const captions[] = { "OFF", "W", "R", "T", "L", "TW", "TR", "TT", "TL" };
    return captions[shownCode (m)];
}

juce::Colour AutoLabel::squareColourFor (int m)
{
    const auto k = shownCode (m);
    // Trim codes reuse their plain mode's colour: 6 (TR) takes entry 2, as R does.
    return juce::Colour (modeColours[k <= 4 ? k : k - 4]);
}

void AutoLabel::paint (juce::Graphics& g)
{
    const auto k = shownCode (mode);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const bool trim = k >= 5;

    // The caption is a column of letters: each character on a line of its own, centred on the label.
    const auto fontHeight = trim ? w : 1.25f * w;
    g.setColour (trim ? juce::Colour (0xfff5f5f5) : squareColourFor (k));
    g.setFont (juce::Font (fontHeight, juce::Font::plain));

    const auto caption = captionFor (k);
    const auto x = (float) (int) (w / 2.0f);
    // Each letter moves one font height down from this baseline, and a trim caption starts higher,
    // in a smaller font.
    auto baseline = (float) (int) ((double) w * (trim ? 0.8 : 1.6));

    for (int i = 0; i < caption.length(); ++i)
    {
        const auto letter = caption.substring (i, i + 1);
        const auto width = g.getCurrentFont().getStringWidthFloat (letter);
        g.drawSingleLineText (letter, (int) (x - width / 2.0f), (int) baseline);
        baseline += fontHeight;
    }

    const juce::Rectangle<float> square (0.0f, h - w, w, w);
    g.setColour (squareColourFor (k));
    g.fillRect (square);
    juce::Path outline;
    outline.addRectangle (square);
    g.strokePath (outline, juce::PathStrokeType (0.5f));

    if (trim)
    {
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (0.6f * w, juce::Font::plain));
        g.drawText ("T", square, juce::Justification::centred, true);
    }
}
