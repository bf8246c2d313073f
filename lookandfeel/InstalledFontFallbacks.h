#pragma once

#include <juce_graphics/juce_graphics.h>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

/**
    Which installed font draws a character that a font of the program lacks, as fontconfig says.

    For each font the program draws with (a family and a style, as JUCE names them) it keeps fontconfig's
    list of the installed fonts in the order of their likeness to it, and the characters of the font
    itself. A character the font has is drawn with it; another goes to the first font of the list that
    has it as an outline; a character that nothing draws and that Unicode says shows nothing (a variation
    selector, a joiner, a direction mark) is drawn as nothing; any other stays with the font, which draws
    its missing-glyph box. Each character's choice is made once and kept.

    fontconfig's configuration and font list are read on a thread of their own from the first call of
    startLoading on; the first choice that needs them waits for that reading, which a program starts
    early enough for it to be over by the time a name is first drawn. Characters below 128 never ask:
    every text font has them, so text in ASCII costs nothing here.

    Safe to use from any thread.
*/
class InstalledFontFallbacks
{
public:
    /** How one character of a font is drawn. */
    struct Choice
    {
        /** The typeface that draws it instead of the font; nullptr when the font draws it itself. */
        juce::Typeface::Ptr face;
        /** True for a character that nothing installed draws and that shows nothing. */
        bool drawsNothing = false;
    };

    /** The one set of choices of the program. */
    static InstalledFontFallbacks& instance();

    /** Starts reading fontconfig's configuration and font list, if that has not started yet. */
    static void startLoading();

    /** The number under which the choices for a font (its family and style, as JUCE names them) are kept;
        cheap, and asks fontconfig nothing. */
    int keyOf (const juce::String& family, const juce::String& style);

    /** How the font with that key draws the character. */
    Choice choose (int fontKey, juce::juce_wchar character);

    /** True for a character that Unicode says shows nothing when no font draws it. */
    static bool isDefaultIgnorable (juce::juce_wchar character) noexcept;

    ~InstalledFontFallbacks();

private:
    InstalledFontFallbacks();

    struct Candidate;
    struct FontCharacters;

    /** fontconfig's configuration, waiting for its reading if need be; nullptr when it could not be read. */
    void* config();
    void findCharacters (FontCharacters& font);
    Choice chooseAmongInstalled (FontCharacters& font, juce::juce_wchar character);
    juce::Typeface::Ptr faceOf (const Candidate& candidate);

    std::mutex lock;
    std::shared_future<void*> loading;
    void* loadedConfig = nullptr;
    bool configTaken = false;
    std::map<juce::String, int> keys;
    std::vector<std::unique_ptr<FontCharacters>> fonts;
    std::map<std::pair<std::string, int>, juce::Typeface::Ptr> faces;

    JUCE_DECLARE_NON_COPYABLE (InstalledFontFallbacks)
};
