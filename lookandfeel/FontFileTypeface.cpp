/*
 * Opens one face of a font file with FreeType and gives JUCE its glyphs as outlines, in units of
 * the face's line height. open checks the face and builds the typeface. Each glyph is loaded on
 * first use into a per-character cache, and every measuring and drawing method reads that cache
 * under the typeface's own lock. All faces share one FreeType library, whose lock is held while a
 * face is opened or freed.
 */
#include "lookandfeel/FontFileTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

/** FreeType's library handle, shared by every face opened from it and freed after the last of them. */
struct FontFileTypeface::Library
{
    // A failed initialisation leaves handle null, which open reads as a library that can open
    // nothing.
    Library()
    {
        if (FT_Init_FreeType (&handle) != 0)
            handle = nullptr;
    }

    ~Library()
    {
        if (handle != nullptr)
            FT_Done_FreeType (handle);
    }

    // The weak pointer keeps no library alive. The first open after the last face is gone makes a
    // new library, and the creation mutex stops two threads from each making their own.
    static std::shared_ptr<Library> shared()
    {
        static std::mutex creation;
        static std::weak_ptr<Library> current;
        const std::lock_guard<std::mutex> hold (creation);

        auto library = current.lock();

        if (library == nullptr)
        {
            library = std::make_shared<Library>();
            current = library;
        }

        return library;
    }

    FT_Library handle = nullptr;
    std::mutex lock;
};

namespace
{
    /** Turns a FreeType outline into a path, in units of the face's line height, y growing downwards. */
    struct OutlineToPath
    {
        juce::Path& path;
        float scale;

        // y is negated because FreeType's y grows upwards. With a scale of 0.001, a point at (500,
        // 700) becomes (0.5, -0.7).
        juce::Point<float> point (const FT_Vector* v) const   { return { (float) v->x * scale, (float) -v->y * scale }; }

        static OutlineToPath& of (void* user)                 { return *static_cast<OutlineToPath*> (user); }

        static int moveTo (const FT_Vector* to, void* user)
        {
            auto& self = of (user);

            // Starting a new contour closes the one before it; load closes the last one.
            if (! self.path.isEmpty())
                self.path.closeSubPath();

            self.path.startNewSubPath (self.point (to));
            return 0;
        }

        static int lineTo (const FT_Vector* to, void* user)
        {
            auto& self = of (user);
            self.path.lineTo (self.point (to));
            return 0;
        }

        static int conicTo (const FT_Vector* control, const FT_Vector* to, void* user)
        {
            auto& self = of (user);
            self.path.quadraticTo (self.point (control), self.point (to));
            return 0;
        }

        static int cubicTo (const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
        {
            auto& self = of (user);
            self.path.cubicTo (self.point (control1), self.point (control2), self.point (to));
            return 0;
        }
    };

    FT_Face asFace (void* face)   { return static_cast<FT_Face> (face); }
}

juce::Typeface::Ptr FontFileTypeface::open (const std::string& file, int faceIndex)
{
    auto library = Library::shared();

    if (library->handle == nullptr)
        return {};

    FT_Face face = nullptr;

    {
        // Faces are opened here and freed in the destructor only while this shared library's lock
        // is held.
        const std::lock_guard<std::mutex> hold (library->lock);

        if (FT_New_Face (library->handle, file.c_str(), faceIndex, &face) != 0)
            return {};

        // Without a Unicode charmap, the codes given to FT_Get_Char_Index would not be characters.
        // A line height of zero or less would leave no usable scale.
        if (FT_Select_Charmap (face, FT_ENCODING_UNICODE) != 0 || face->ascender - face->descender <= 0)
        {
            FT_Done_Face (face);
            return {};
        }
    }

    return juce::Typeface::Ptr (new FontFileTypeface (std::move (library), face,
                                                      juce::String::fromUTF8 (face->family_name != nullptr ? face->family_name : ""),
                                                      juce::String::fromUTF8 (face->style_name != nullptr ? face->style_name : "")));
}

FontFileTypeface::FontFileTypeface (std::shared_ptr<Library> libraryToUse, void* faceToUse,
                                    const juce::String& family, const juce::String& style)
    : juce::Typeface (family, style),
      library (std::move (libraryToUse)),
      face (faceToUse)
{
    // The same measures as JUCE's own FreeType typefaces, so a glyph from here stands beside theirs at the
    // same size: one unit is the face's line height, ascender to descender.
    const auto lineHeight = (float) (asFace (face)->ascender - asFace (face)->descender);
    // For example, an ascender of 800 and a descender of -200 give a line height of 1000, a scale
    // of 0.001, an ascent of 0.8 and so a descent of 0.2.
    scale = 1.0f / lineHeight;
    ascent = (float) asFace (face)->ascender / lineHeight;
}

FontFileTypeface::~FontFileTypeface()
{
    const std::lock_guard<std::mutex> hold (library->lock);
    FT_Done_Face (asFace (face));
}

float FontFileTypeface::getAscent() const                 { return ascent; }
float FontFileTypeface::getDescent() const                { return 1.0f - ascent; }
float FontFileTypeface::getHeightToPointsFactor() const   { return ascent; }

FontFileTypeface::Glyph FontFileTypeface::load (juce::juce_wchar character)
{
    Glyph glyph;
    // Index 0 is the face's missing glyph, so the character is recorded as not existing.
    const auto index = FT_Get_Char_Index (asFace (face), (FT_ULong) character);

    if (index == 0)
        return glyph;

    // Loaded unscaled and unhinted, the outline comes in font units, which scale turns into line
    // heights. Glyphs that are not outlines are refused, since there is nothing to trace.
    if (FT_Load_Glyph (asFace (face), index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0
         || asFace (face)->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return glyph;

    OutlineToPath sink { glyph.path, scale };
    const FT_Outline_Funcs funcs { &OutlineToPath::moveTo, &OutlineToPath::lineTo,
                                   &OutlineToPath::conicTo, &OutlineToPath::cubicTo, 0, 0 };

    // A failed decomposition returns an empty Glyph, which also marks the character as not
    // existing.
    if (FT_Outline_Decompose (&asFace (face)->glyph->outline, &funcs, &sink) != 0)
        return {};

    if (! glyph.path.isEmpty())
        glyph.path.closeSubPath();

    // For example, an advance of 600 font units at a scale of 0.001 is a width of 0.6 line
    // heights.
    glyph.width = (float) asFace (face)->glyph->metrics.horiAdvance * scale;
    glyph.exists = true;
    return glyph;
}

// Callers hold lock. Missing characters are cached too, so each character is loaded from the face
// at most once per typeface.
const FontFileTypeface::Glyph& FontFileTypeface::glyphOf (juce::juce_wchar character)
{
    const auto found = glyphs.find (character);

    if (found != glyphs.end())
        return found->second;

    return glyphs.emplace (character, load (character)).first->second;
}

bool FontFileTypeface::hasGlyph (juce::juce_wchar character)
{
    const std::lock_guard<std::mutex> hold (lock);
    return glyphOf (character).exists;
}

float FontFileTypeface::getStringWidth (const juce::String& text)
{
    const std::lock_guard<std::mutex> hold (lock);
    float x = 0.0f;

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
        x += glyphOf (t.getAndAdvance()).width;

    return x;
}

void FontFileTypeface::getGlyphPositions (const juce::String& text, juce::Array<int>& glyphNumbers, juce::Array<float>& xOffsets)
{
    const std::lock_guard<std::mutex> hold (lock);
    float x = 0.0f;
    xOffsets.add (x);

    for (auto t = text.getCharPointer(); ! t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        x += glyphOf (c).width;
        // Glyph numbers are the characters, which is what getOutlineForGlyph and FallbackTypeface
        // expect.
        glyphNumbers.add ((int) c);
        xOffsets.add (x);
    }
}

bool FontFileTypeface::getOutlineForGlyph (int glyphNumber, juce::Path& path)
{
    const std::lock_guard<std::mutex> hold (lock);
    const auto& glyph = glyphOf ((juce::juce_wchar) glyphNumber);

    if (! glyph.exists)
        return false;

    // The path is copied while the lock is held, so the caller gets a copy of its own.
    path = glyph.path;
    return true;
}

juce::EdgeTable* FontFileTypeface::getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float)
{
    // As JUCE's custom typefaces draw theirs: the outline as it is, without hinting.
    juce::Path path;

    if (! getOutlineForGlyph (glyphNumber, path) || path.isEmpty())
        return nullptr;

    // The size comes only from the transform, so fontHeight goes unused. The bounds are widened by
    // one pixel on each side horizontally.
    return new juce::EdgeTable (path.getBoundsTransformed (transform).getSmallestIntegerContainer().expanded (1, 0),
                                path, transform);
}
