/*
 * Wraps every typeface that JUCE asks the default look-and-feel for in a FallbackTypeface.
 * ScopedDefault installs this look for as long as it exists.
 */
#include "lookandfeel/FontFallbackLookAndFeel.h"
#include "lookandfeel/FallbackTypeface.h"
#include "lookandfeel/InstalledFontFallbacks.h"

juce::Typeface::Ptr FontFallbackLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    auto typeface = juce::LookAndFeel_V4::getTypefaceForFont (font);

    // When no typeface is found, there is nothing to wrap, so the null is passed on as it is.
    if (typeface == nullptr)
        return typeface;

    return juce::Typeface::Ptr (new FallbackTypeface (std::move (typeface)));
}

FontFallbackLookAndFeel::ScopedDefault::ScopedDefault()
    : look (std::make_unique<FontFallbackLookAndFeel>())
{
    // The font list starts loading before any text is drawn with the new default.
    InstalledFontFallbacks::startLoading();
    juce::LookAndFeel::setDefaultLookAndFeel (look.get());

    // Typefaces found before now were JUCE's own.
    juce::Typeface::clearTypefaceCache();
}

FontFallbackLookAndFeel::ScopedDefault::~ScopedDefault()
{
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    juce::Typeface::clearTypefaceCache();
}
