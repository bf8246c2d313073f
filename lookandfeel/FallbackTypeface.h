#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    A font of the program that draws every character it can itself and the others with the installed font
    that InstalledFontFallbacks chooses for each: a Japanese, Chinese or Korean name, Hangul, symbols or
    emoji show as they are written instead of as JUCE's missing-glyph boxes.

    Runs of text are measured by the typeface that draws them, so a text in the font's own characters alone
    (ASCII always) is measured and drawn exactly as by the font. Glyph numbers are the characters, as in
    JUCE's FreeType typefaces; text is laid out one glyph a character, left to right, without shaping, so
    right-to-left scripts come out in their stored order and joined scripts in their plain forms.
*/
class FallbackTypeface : public juce::Typeface
{
public:
    /** The font, drawing with stand-ins where it lacks a character. */
    explicit FallbackTypeface (juce::Typeface::Ptr font);

    /** The font it wraps. */
    juce::Typeface::Ptr getFont() const noexcept   { return font; }

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    bool isSuitableForFont (const juce::Font& f) const override;
    bool isHinted() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;

private:
    /** What draws the character: the font, a stand-in, or nothing (nullptr). */
    juce::Typeface* drawerOf (juce::juce_wchar character);
    /** True when the font draws every character of the text itself. */
    bool fontDrawsAll (const juce::String& text);

    juce::Typeface::Ptr font;
    int fontKey;

    JUCE_DECLARE_NON_COPYABLE (FallbackTypeface)
};
