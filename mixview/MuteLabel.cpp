/*
 * Draws a channel strip's cut cell itself instead of the label's text. The constructor reads the
 * channel index from the label's name, and the owner writes the look fields before each repaint.
 * paint fills the cell, red while cut is on, then draws one of three things: the "M", "S", "T"
 * column on the master strip, nothing on odd channel indexes, or the caption letter or channel
 * number on even ones.
 */
#include "mixview/MuteLabel.h"

namespace
{
    /** The leading integer of a text, read as C's atoi reads it: blanks, a sign, digits; 0 without digits. */
    int leadingInteger (const juce::String& text)
    {
        auto t = text.trimStart();
        const bool negative = t.startsWithChar ('-');

        if (negative || t.startsWithChar ('+'))
            t = t.substring (1);

        // The cap of nine digits keeps the parsed value at or below 999,999,999, inside int range.
        // For example, " -42x" gives -42 and "abc" gives 0.
        const auto digits = t.initialSectionContainingOnly ("0123456789").substring (0, 9);
        const auto n = digits.getIntValue();
        return negative ? -n : n;
    }
}

MuteLabel::MuteLabel (const juce::String& name)
    : juce::Label (name, {}), channelIndex (leadingInteger (name))
{
}

MuteLabel::~MuteLabel() = default;

juce::String MuteLabel::numberText (int n)
{
    if (n < 100)
        return juce::String (n);

    // Numbers from 100 up take a letter for each ten and a digit for the rest. For 128, (128 -
    // 100) / 10 = 2 gives 'C' and 28 % 10 = 8 gives "C8". Numbers below 100, negatives included,
    // are plain decimal.
    return juce::String::charToString ((juce::juce_wchar) ('A' + (n - 100) / 10)) + juce::String ((n - 100) % 10);
}

void MuteLabel::paint (juce::Graphics& g)
{
    const auto w = cellArea.getWidth();
    const auto h = cellArea.getHeight();

    g.setColour (juce::Colour (cut ? 0xffcc0100 : 0xff232323));
    // The fill is inset by 1% of the width on each side and covers 98% of the height, leaving a
    // thin dark seam between neighbouring cells.
    g.fillRect (0.01f * w, 0.0f, 0.98f * w, (float) (0.98 * (double) h));

    g.setColour (juce::Colours::white);
    // The font height is the cell width, truncated to whole pixels, so text scales with the strip
    // width.
    g.setFont (juce::Font ((float) (int) w, cut ? juce::Font::bold : juce::Font::plain));

    if (style == masterStrip)
    {
        // A column of letters, one font height apart, centred on the cell.
        const auto x = (int) (w / 2.0f);
        // The first baseline sits at 78% of a font height, and each next letter is one font height
        // lower.
        auto baseline = (float) (int) (0.78f * w);

        for (auto letter : { "M", "S", "T" })
        {
            const auto width = g.getCurrentFont().getStringWidthFloat (letter);
            g.drawSingleLineText (letter, (int) ((float) x + 0.5f - width / 2.0f), (int) baseline);
            baseline += (float) (int) w;
        }

        return;
    }

    if ((channelIndex % 2) != 0)
        return;

    const auto text = caption.startsWithChar ('M') ? juce::String ("M") : numberText (number);
    // The text box spans 1.4 cell widths, from -0.2w to 1.2w, and is centred on the cell, so
    // centred text may reach past the cell's sides.
    g.drawText (text, juce::Rectangle<int> ((int) (-0.2f * w), (int) (0.05f * w), (int) (1.4f * w), (int) (0.95f * w)),
                juce::Justification::centred, true);
}
