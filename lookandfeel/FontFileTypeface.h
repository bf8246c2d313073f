#pragma once

#include <juce_graphics/juce_graphics.h>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

/**
    One face of a font file on disk, read with FreeType: the outlines of its characters, loaded the first
    time each is asked for and kept.

    JUCE's own typefaces know only the .ttf, .otf, .pfb and .pcf files it found when it first listed the
    installed fonts, and only the first face of a file; a fallback font is often one face of a collection
    (.ttc), so it is opened here by file and face index, as fontconfig names it.

    Glyph numbers are the characters themselves, as in JUCE's custom typefaces. A character the face lacks,
    or holds only as a bitmap (a colour emoji font), has no glyph here: hasGlyph says false and it draws
    nothing.
*/
class FontFileTypeface : public juce::Typeface
{
public:
    /** The face, or nullptr when FreeType cannot open it or it has no Unicode character map. */
    static juce::Typeface::Ptr open (const std::string& file, int faceIndex);

    ~FontFileTypeface() override;

    /** True when the face draws the character as an outline (loading its glyph if need be). */
    bool hasGlyph (juce::juce_wchar character);

    float getAscent() const override;
    float getDescent() const override;
    float getHeightToPointsFactor() const override;
    float getStringWidth (const juce::String& text) override;
    void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override;
    bool getOutlineForGlyph (int glyphNumber, juce::Path& path) override;
    juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override;

private:
    struct Library;
    struct Glyph
    {
        juce::Path path;
        float width = 0.0f;
        bool exists = false;
    };

    FontFileTypeface (std::shared_ptr<Library> library, void* face, const juce::String& family, const juce::String& style);

    /** The glyph of the character, loaded on first use; one with exists false when the face lacks it. */
    const Glyph& glyphOf (juce::juce_wchar character);
    Glyph load (juce::juce_wchar character);

    std::shared_ptr<Library> library;
    /** The FreeType face (an FT_Face), which FreeType lets only one thread use at a time. */
    void* const face;
    float ascent = 0.8f;
    float scale = 1.0f;
    std::mutex lock;
    std::unordered_map<juce::juce_wchar, Glyph> glyphs;

    JUCE_DECLARE_NON_COPYABLE (FontFileTypeface)
};
