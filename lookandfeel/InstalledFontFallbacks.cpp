#include "lookandfeel/InstalledFontFallbacks.h"
#include "lookandfeel/FontFileTypeface.h"

#include <fontconfig/fontconfig.h>

/** An installed font that may stand in for another: where it is and which characters it has. */
struct InstalledFontFallbacks::Candidate
{
    std::string file;
    int faceIndex = 0;
    FcCharSet* characters = nullptr;
};

/** One font of the program: its characters, the installed fonts in the order of their likeness to it,
    and the choice made for each character asked about so far. */
struct InstalledFontFallbacks::FontCharacters
{
    ~FontCharacters()
    {
        if (characters != nullptr)
            FcCharSetDestroy (characters);

        for (auto& candidate : candidates)
            FcCharSetDestroy (candidate.characters);
    }

    juce::String family, style;
    bool found = false;
    /** The font's own characters; nullptr when fontconfig does not know the font, which then draws all. */
    FcCharSet* characters = nullptr;
    std::vector<Candidate> candidates;
    std::unordered_map<juce::juce_wchar, Choice> choices;
};

namespace
{
    const FcChar8* utf8Of (const juce::String& text)   { return reinterpret_cast<const FcChar8*> (text.toRawUTF8()); }

    /** The characters of the first installed font that fontconfig lists for the pattern; nullptr for none. */
    FcCharSet* charactersOfFirstListed (FcConfig* config, FcPattern* pattern)
    {
        FcCharSet* characters = nullptr;
        auto* wanted = FcObjectSetBuild (FC_CHARSET, nullptr);

        if (auto* listed = FcFontList (config, pattern, wanted))
        {
            FcCharSet* first = nullptr;

            if (listed->nfont > 0 && FcPatternGetCharSet (listed->fonts[0], FC_CHARSET, 0, &first) == FcResultMatch)
                characters = FcCharSetCopy (first);

            FcFontSetDestroy (listed);
        }

        FcObjectSetDestroy (wanted);
        return characters;
    }
}

InstalledFontFallbacks& InstalledFontFallbacks::instance()
{
    static InstalledFontFallbacks fallbacks;
    return fallbacks;
}

void InstalledFontFallbacks::startLoading()
{
    instance();
}

InstalledFontFallbacks::InstalledFontFallbacks()
{
    // Reading the configuration and the cached font list takes tens of milliseconds, and much longer where
    // fontconfig's caches are stale; none of it on the thread that first needs it, if it can be helped.
    loading = std::async (std::launch::async, [] { return static_cast<void*> (FcInitLoadConfigAndFonts()); }).share();
}

InstalledFontFallbacks::~InstalledFontFallbacks()
{
    fonts.clear();

    if (auto* loaded = static_cast<FcConfig*> (config()))
        FcConfigDestroy (loaded);
}

void* InstalledFontFallbacks::config()
{
    if (! configTaken)
    {
        loadedConfig = loading.get();
        configTaken = true;
    }

    return loadedConfig;
}

int InstalledFontFallbacks::keyOf (const juce::String& family, const juce::String& style)
{
    const std::lock_guard<std::mutex> hold (lock);
    const auto name = family + "\n" + style;
    const auto known = keys.find (name);

    if (known != keys.end())
        return known->second;

    auto font = std::make_unique<FontCharacters>();
    font->family = family;
    font->style = style;
    fonts.push_back (std::move (font));

    const auto key = (int) fonts.size() - 1;
    keys.emplace (name, key);
    return key;
}

void InstalledFontFallbacks::findCharacters (FontCharacters& font)
{
    font.found = true;
    auto* fc = static_cast<FcConfig*> (config());

    if (fc == nullptr)
        return;

    // The font itself, by its family and style; a style that fontconfig names otherwise falls back to the family.
    if (auto* exact = FcPatternCreate())
    {
        FcPatternAddString (exact, FC_FAMILY, utf8Of (font.family));
        FcPatternAddString (exact, FC_STYLE, utf8Of (font.style));
        font.characters = charactersOfFirstListed (fc, exact);
        FcPatternDestroy (exact);
    }

    if (font.characters == nullptr)
    {
        if (auto* family = FcPatternCreate())
        {
            FcPatternAddString (family, FC_FAMILY, utf8Of (font.family));
            font.characters = charactersOfFirstListed (fc, family);
            FcPatternDestroy (family);
        }
    }

    // Every installed font, the likest to this one first: a bold font's stand-ins are bold where they can be.
    auto* likeness = FcPatternCreate();

    if (likeness == nullptr)
        return;

    FcPatternAddString (likeness, FC_FAMILY, utf8Of (font.family));
    FcPatternAddString (likeness, FC_STYLE, utf8Of (font.style));
    FcConfigSubstitute (fc, likeness, FcMatchPattern);
    FcDefaultSubstitute (likeness);

    FcResult result = FcResultNoMatch;

    if (auto* sorted = FcFontSort (fc, likeness, FcFalse, nullptr, &result))
    {
        for (int i = 0; i < sorted->nfont; ++i)
        {
            FcChar8* file = nullptr;
            FcCharSet* characters = nullptr;
            int faceIndex = 0;

            if (FcPatternGetString (sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch
                 || FcPatternGetCharSet (sorted->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch)
                continue;

            FcPatternGetInteger (sorted->fonts[i], FC_INDEX, 0, &faceIndex);
            font.candidates.push_back ({ reinterpret_cast<const char*> (file), faceIndex, FcCharSetCopy (characters) });
        }

        FcFontSetSortDestroy (sorted);
    }

    FcPatternDestroy (likeness);
}

juce::Typeface::Ptr InstalledFontFallbacks::faceOf (const Candidate& candidate)
{
    const auto key = std::make_pair (candidate.file, candidate.faceIndex);
    const auto known = faces.find (key);

    if (known != faces.end())
        return known->second;

    // A file that cannot be opened is remembered as such and not tried again.
    return faces.emplace (key, FontFileTypeface::open (candidate.file, candidate.faceIndex)).first->second;
}

InstalledFontFallbacks::Choice InstalledFontFallbacks::chooseAmongInstalled (FontCharacters& font, juce::juce_wchar character)
{
    if (! font.found)
        findCharacters (font);

    if (font.characters == nullptr || FcCharSetHasChar (font.characters, (FcChar32) character))
        return {};

    for (const auto& candidate : font.candidates)
    {
        if (! FcCharSetHasChar (candidate.characters, (FcChar32) character))
            continue;

        // fontconfig counts a colour emoji font's bitmaps as characters; only an outline can be drawn here.
        auto face = faceOf (candidate);

        if (auto* fileFace = dynamic_cast<FontFileTypeface*> (face.get()))
            if (fileFace->hasGlyph (character))
                return { face, false };
    }

    return { nullptr, isDefaultIgnorable (character) };
}

InstalledFontFallbacks::Choice InstalledFontFallbacks::choose (int fontKey, juce::juce_wchar character)
{
    const std::lock_guard<std::mutex> hold (lock);

    if (! juce::isPositiveAndBelow (fontKey, (int) fonts.size()))
        return {};

    auto& font = *fonts[(size_t) fontKey];
    const auto known = font.choices.find (character);

    if (known != font.choices.end())
        return known->second;

    const auto choice = chooseAmongInstalled (font, character);
    font.choices.emplace (character, choice);
    return choice;
}

bool InstalledFontFallbacks::isDefaultIgnorable (juce::juce_wchar c) noexcept
{
    // Unicode's Default_Ignorable_Code_Point: shown as nothing by a program that has no glyph for it.
    return c == 0x00ad || c == 0x034f || c == 0x061c || (c >= 0x115f && c <= 0x1160) || (c >= 0x17b4 && c <= 0x17b5)
        || (c >= 0x180b && c <= 0x180f) || (c >= 0x200b && c <= 0x200f) || (c >= 0x202a && c <= 0x202e)
        || (c >= 0x2060 && c <= 0x206f) || c == 0x3164 || (c >= 0xfe00 && c <= 0xfe0f) || c == 0xfeff
        || c == 0xffa0 || (c >= 0xfff0 && c <= 0xfff8) || (c >= 0x1bca0 && c <= 0x1bca3)
        || (c >= 0x1d173 && c <= 0x1d17a) || (c >= 0xe0000 && c <= 0xe0fff);
}
