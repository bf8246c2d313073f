#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The arrow buttons of the RECALL page: a rounded grey body shaded by focus, hover and press, and the arrow
    glyph at 0.6 of the height in a typeface that carries the arrows. */
class GlyphBtnLookAndFeel : public juce::LookAndFeel_V4
{
public:
    GlyphBtnLookAndFeel();
    ~GlyphBtnLookAndFeel() override = default;

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    /** A typeface found on every Debian desktop that has the glyphs "←" and "→". */
    static constexpr const char* glyphTypefaceName = "DejaVu Sans";

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlyphBtnLookAndFeel)
};
