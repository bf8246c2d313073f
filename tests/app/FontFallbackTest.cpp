#include "lookandfeel/BrisvaneBtnLookAndFeel.h"
#include "lookandfeel/FallbackTypeface.h"
#include "lookandfeel/FontFallbackLookAndFeel.h"
#include "lookandfeel/TopMenuLookAndFeel.h"
#include "PaintedImage.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    juce::String utf8 (const char* text)   { return juce::String::fromUTF8 (text); }

    /** Characters of the Private Use Area: no installed font has them, so every font draws its box. */
    juce::String boxes (int count)
    {
        juce::String text;

        for (int i = 0; i < count; ++i)
            text << juce::String::charToString ((juce::juce_wchar) (0xe000 + i));

        return text;
    }

    /** The text in white on black on one line, as a label draws it. */
    juce::Image drawn (const juce::String& text, const juce::Font& font = juce::Font (24.0f))
    {
        juce::Image image (juce::Image::RGB, 480, 40, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawSingleLineText (text, 4, 30);
        return image;
    }

    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        int count = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    ++count;

        return count;
    }

    int inkedPixels (const juce::Image& image)
    {
        return differingPixels (image, drawn ({}));
    }

    /** JUCE's own typeface for the font, as it was before the program's look gave its fallbacks. */
    juce::Font plainJuceFont (const juce::Font& font)
    {
        juce::Font plain (juce::Font::getDefaultTypefaceForFont (font));
        plain.setHeight (font.getHeight());
        return plain;
    }
}

/** Text drawn as the program draws it: with its default look, whose fonts fall back per character. */
class FontFallback : public ::testing::Test
{
protected:
    const FontFallbackLookAndFeel::ScopedDefault programFonts;
};

TEST_F (FontFallback, JapaneseChineseAndKoreanTitlesOfOneLengthDrawAsTheirOwnGlyphs)
{
    const juce::String titles[] { utf8 ("夜明けの歌声"), utf8 ("我们的新专辑"), utf8 ("새벽의노래들") };
    const auto box = drawn (boxes (6));

    for (const auto& title : titles)
    {
        ASSERT_EQ (title.length(), 6);
        const auto image = drawn (title);
        EXPECT_GT (inkedPixels (image), 200) << title;
        EXPECT_GT (differingPixels (image, box), 200) << title << " draws as the boxes of a font that lacks it";

        // Each character alone: one missing from every font chosen would draw the box again.
        for (auto t = title.getCharPointer(); ! t.isEmpty();)
        {
            const auto single = juce::String::charToString (t.getAndAdvance());
            EXPECT_GT (differingPixels (drawn (single), drawn (boxes (1))), 20) << single;
        }
    }

    EXPECT_GT (differingPixels (drawn (titles[0]), drawn (titles[1])), 200);
    EXPECT_GT (differingPixels (drawn (titles[0]), drawn (titles[2])), 200);
    EXPECT_GT (differingPixels (drawn (titles[1]), drawn (titles[2])), 200);
}

TEST_F (FontFallback, NamesInOtherScriptsEmojiAndBoldTextShowNoBoxes)
{
    struct Case { const char* name; const char* text; bool bold; };
    const Case cases[] {
        { "Hebrew", "שלום", false },
        { "Arabic", "مزيج", false },
        { "emoji", "🎹🎸🥁🎤", false },
        { "bold Japanese", "歌声", true },
        { "bold Korean", "노래", true },
        { "accent as combining mark", "e\xcc\x81", false },
    };

    for (const auto& c : cases)
    {
        const auto text = utf8 (c.text);
        const juce::Font font (24.0f, c.bold ? juce::Font::bold : juce::Font::plain);

        for (auto t = text.getCharPointer(); ! t.isEmpty();)
        {
            const auto single = juce::String::charToString (t.getAndAdvance());
            EXPECT_GT (differingPixels (drawn (single, font), drawn (boxes (1), font)), 20) << c.name << ": U+"
                << juce::String::toHexString ((int) single[0]);
        }
    }
}

TEST_F (FontFallback, TextTheFontHasIsMeasuredAndDrawnExactlyAsByJuceItself)
{
    const juce::String texts[] { "Verse 2 - Take 14 (final) {mix} @ 120 BPM ~ ok!", utf8 ("Café Señor Müller · 3½ dB ← →"), {} };

    for (const auto style : { juce::Font::plain, juce::Font::bold })
    {
        const juce::Font font (19.0f, style);
        const auto plain = plainJuceFont (font);

        for (const auto& text : texts)
        {
            EXPECT_NE (dynamic_cast<FallbackTypeface*> (font.getTypefacePtr().get()), nullptr);
            EXPECT_EQ (font.getStringWidthFloat (text), plain.getStringWidthFloat (text)) << text;
            EXPECT_EQ (differingPixels (drawn (text, font), drawn (text, plain)), 0) << text;
        }
    }
}

TEST_F (FontFallback, CharactersThatShowNothingTakeNoRoomWhereNoFontHasThem)
{
    const juce::Font font (24.0f);

    // A character no font has keeps its box: something is there, and the user sees it.
    EXPECT_GT (font.getStringWidthFloat ("A" + boxes (1) + "B"), font.getStringWidthFloat ("AB"));
    EXPECT_GT (inkedPixels (drawn (boxes (1))), 20);

    // A tag character, which no installed font has, shows nothing, as Unicode asks.
    const auto tag = juce::String::charToString ((juce::juce_wchar) 0xe0041);
    EXPECT_FLOAT_EQ (font.getStringWidthFloat ("A" + tag + "B"), font.getStringWidthFloat ("AB"));
    EXPECT_EQ (differingPixels (drawn ("A" + tag + "B"), drawn ("AB")), 0);
}

TEST_F (FontFallback, ComponentsDrawnWithThePagesLooksFallBackToo)
{
    // JUCE takes every typeface from the default look, whichever look draws the component.
    TopMenuLookAndFeel topMenuLook;
    BrisvaneBtnLookAndFeel buttonLook;

    for (auto* look : { (juce::LookAndFeel*) &topMenuLook, (juce::LookAndFeel*) &buttonLook })
    {
        juce::TextButton withName (utf8 ("日本語")), withBoxes (boxes (3));
        juce::Label label ({}, utf8 ("한국어")), labelWithBoxes ({}, boxes (3));

        for (auto* c : { (juce::Component*) &withName, (juce::Component*) &withBoxes,
                         (juce::Component*) &label, (juce::Component*) &labelWithBoxes })
        {
            c->setLookAndFeel (look);
            c->setSize (200, 40);
        }

        EXPECT_GT (differingPixels (paintedOnBlack (withName), paintedOnBlack (withBoxes)), 100);
        EXPECT_GT (differingPixels (paintedOnBlack (label), paintedOnBlack (labelWithBoxes)), 100);

        for (auto* c : { (juce::Component*) &withName, (juce::Component*) &withBoxes,
                         (juce::Component*) &label, (juce::Component*) &labelWithBoxes })
            c->setLookAndFeel (nullptr);
    }
}
