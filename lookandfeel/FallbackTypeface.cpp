/*
 * Wraps one typeface and, for each character, asks InstalledFontFallbacks which typeface draws it.
 * drawerOf answers that question, and every measuring and drawing method goes through it. A text
 * that the wrapped font draws entirely goes straight to that font. A mixed text is split into runs
 * that share a drawer, and each run is measured by its own typeface. Glyph numbers stay the
 * characters, so drawing can find the drawer again from the glyph alone.
 */
#include "lookandfeel/FallbackTypeface.h"
#include "lookandfeel/InstalledFontFallbacks.h"

namespace
{
    /** Characters every text font has, which are never looked up. */
    constexpr juce::juce_wchar firstLookedUp = 0x80;
}

// fontKey is looked up once here, so each later choice passes this key instead of the font's name
// and style.
FallbackTypeface::FallbackTypeface (juce::Typeface::Ptr fontToWrap)
    : juce::Typeface (fontToWrap->getName(), fontToWrap->getStyle()),
      font (std::move (fontToWrap)),
      fontKey (InstalledFontFallbacks::instance().keyOf (font->getName(), font->getStyle()))
{
}

float FallbackTypeface::getAscent() const                                  { return font->getAscent(); }
float FallbackTypeface::getDescent() const                                 { return font->getDescent(); }
float FallbackTypeface::getHeightToPointsFactor() const                    { return font->getHeightToPointsFactor(); }
bool FallbackTypeface::isSuitableForFont (const juce::Font& f) const       { return font->isSuitableForFont (f); }
bool FallbackTypeface::isHinted() const                                    { return font->isHinted(); }

juce::Typeface* FallbackTypeface::drawerOf (juce::juce_wchar character)
{
    if (character < firstLookedUp)
        return font.get();

    const auto choice = InstalledFontFallbacks::instance().choose (fontKey, character);

    // drawsNothing gives nullptr, which the methods below treat as a character with no outline and
    // no width.
    if (choice.drawsNothing)
        return nullptr;

    // The choices keep their typefaces for the life of the program, so a plain pointer stays good.
    return choice.face != nullptr ? choice.face.get() : font.get();
}

bool FallbackTypeface::fontDrawsAll (const juce::String& text)
{
    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();

        // Characters below firstLookedUp are never looked up, so a text in ASCII alone never
        // consults the fallbacks.
        if (c >= firstLookedUp && drawerOf (c) != font.get())
            return false;
    }

    return true;
}

float FallbackTypeface::getStringWidth (const juce::String& text)
{
    if (fontDrawsAll (text))
        return font->getStringWidth (text);

    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    getGlyphPositions (text, glyphs, offsets);
    // The last offset is the right edge of the last glyph, which is the text's whole width.
    return offsets.getLast();
}

void FallbackTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets)
{
    if (fontDrawsAll (text))
    {
        font->getGlyphPositions (text, glyphs, xOffsets);
        return;
    }

    // Each run of characters drawn by one typeface is measured by it, kerning within the run included.
    float x = 0.0f;
    xOffsets.add (x);

    auto t = text.getCharPointer();

    while (! t.isEmpty())
    {
        const auto runStart = t;
        auto* drawer = drawerOf (*t);
        int length = 0;

        while (! t.isEmpty() && drawerOf (*t) == drawer)
        {
            ++t;
            ++length;
        }

        if (drawer == nullptr)
        {
            // Each character that nothing draws gets an offset equal to the current x, so it takes
            // no width.
            for (auto c = runStart; length-- > 0;)
            {
                glyphs.add ((int) c.getAndAdvance());
                xOffsets.add (x);
            }

            continue;
        }

        juce::Array<int> runGlyphs;
        juce::Array<float> runOffsets;
        drawer->getGlyphPositions (juce::String (runStart, t), runGlyphs, runOffsets);

        for (int i = 0; i < runGlyphs.size(); ++i)
        {
            glyphs.add (runGlyphs.getUnchecked (i));
            // runOffsets starts with the run's leading 0, so glyph i ends at runOffsets[i + 1],
            // shifted by the x where the run begins.
            xOffsets.add (x + runOffsets[i + 1]);
        }

        x += runOffsets.getLast();
    }
}

bool FallbackTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    // The glyph number is the character itself, so it leads straight back to the typeface that
    // measured it.
    if (auto* drawer = drawerOf ((juce::juce_wchar) glyphNumber))
        return drawer->getOutlineForGlyph (glyphNumber, path);

    return false;
}

juce::EdgeTable* FallbackTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight)
{
    if (auto* drawer = drawerOf ((juce::juce_wchar) glyphNumber))
        return drawer->getEdgeTableForGlyph (glyphNumber, transform, fontHeight);

    return nullptr;
}
