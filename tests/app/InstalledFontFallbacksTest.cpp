#include "lookandfeel/FontFileTypeface.h"
#include "lookandfeel/InstalledFontFallbacks.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <thread>

namespace
{
    /** JUCE's own name and style of the default sans-serif font, as the program's fonts are keyed. */
    int defaultFontKey()
    {
        const auto typeface = juce::Font::getDefaultTypefaceForFont (juce::Font (14.0f));
        return InstalledFontFallbacks::instance().keyOf (typeface->getName(), typeface->getStyle());
    }
}

TEST (InstalledFontFallbacks, ACharacterTheFontLacksGoesToAnInstalledFontThatDrawsIt)
{
    auto& fallbacks = InstalledFontFallbacks::instance();
    const auto key = defaultFontKey();
    EXPECT_EQ (fallbacks.keyOf ("DejaVu Sans", "Book"), fallbacks.keyOf ("DejaVu Sans", "Book"));

    struct Case { juce::juce_wchar character; bool standIn; bool drawsNothing; };
    const Case cases[] {
        { 0x00e9, false, false },  // é: the font's own
        { 0x05e9, false, false },  // Hebrew shin: the font's own
        { 0x65e5, true, false },   // 日
        { 0x4e2d, true, false },   // 中
        { 0xac00, true, false },   // 가
        { 0x1f3b9, true, false },  // musical keyboard emoji
        { 0xe000, false, false },  // Private Use: nothing has it, the font's box stays
        { 0xe0041, false, true },  // a tag character: nothing has it, and it shows nothing
    };

    for (const auto& c : cases)
    {
        const auto choice = fallbacks.choose (key, c.character);
        const auto hex = juce::String::toHexString ((int) c.character).toStdString();
        EXPECT_EQ (choice.face != nullptr, c.standIn) << hex;
        EXPECT_EQ (choice.drawsNothing, c.drawsNothing) << hex;

        if (auto* face = dynamic_cast<FontFileTypeface*> (choice.face.get()))
        {
            EXPECT_TRUE (face->hasGlyph (c.character)) << hex;
            juce::Path outline;
            EXPECT_TRUE (face->getOutlineForGlyph ((int) c.character, outline)) << hex;
            EXPECT_FALSE (outline.isEmpty()) << hex;
        }
    }

    // A font fontconfig does not know draws everything itself, as JUCE's fonts did.
    EXPECT_EQ (fallbacks.choose (fallbacks.keyOf ("No Such Family 7f3a", "Regular"), 0x65e5).face, nullptr);
}

TEST (InstalledFontFallbacks, ThreadsChoosingAtOnceGetTheSameChoices)
{
    const auto key = defaultFontKey();
    const juce::juce_wchar first = 0x4e00;
    constexpr int count = 400;
    std::vector<juce::Typeface*> seen[2];

    auto chooseAll = [key, first] (std::vector<juce::Typeface*>& into)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto choice = InstalledFontFallbacks::instance().choose (key, first + (juce::juce_wchar) i);

            if (auto* face = dynamic_cast<FontFileTypeface*> (choice.face.get()))
                face->hasGlyph (first + (juce::juce_wchar) i);

            into.push_back (choice.face.get());
        }
    };

    std::thread other (chooseAll, std::ref (seen[1]));
    chooseAll (seen[0]);
    other.join();

    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_NE (seen[0].front(), nullptr);
}
