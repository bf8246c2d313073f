/*
 * Paints with three look-and-feel classes straight into images and checks their colours and
 * pixels. Progress bars are painted by calling drawProgressBar on a bar with fixed colours. Glyph
 * buttons are painted by drawing the background and then the text. The save-button look-and-feel
 * is checked through its colour table alone. Pixel checks are exact where a flat fill is expected
 * and tolerant where antialiasing or alpha blending is involved.
 */
#include <gtest/gtest.h>
#include "lookandfeel/SaveButtonLookAndFeel.h"
#include "recall/GlyphBtnLookAndFeel.h"
#include "recall/ProgressLookAndFeel.h"

namespace
{
    // Fixed colours, so that pixel checks can compare against them exactly.
    const juce::Colour background (0xff222222), foreground (0xff71fa26);

    juce::Image paintBar (double progress, const juce::String& text = {})
    {
        // juce::ProgressBar keeps a reference to its value, so the double must outlive the bar;
        // here both are locals.
        double value = progress;
        juce::ProgressBar bar (value);
        bar.setSize (100, 20);
        bar.setColour (juce::ProgressBar::backgroundColourId, background);
        bar.setColour (juce::ProgressBar::foregroundColourId, foreground);

        ProgressLookAndFeel lf;
        juce::Image image (juce::Image::ARGB, 100, 20, true);
        juce::Graphics g (image);
        // The progress passed directly to drawProgressBar is what decides the fill in these tests.
        lf.drawProgressBar (g, bar, 100, 20, progress, text);
        return image;
    }

    juce::Image paintGlyphButton (juce::TextButton& button, GlyphBtnLookAndFeel& lf, bool highlighted, bool down)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        // The background is drawn first and the text over it, in the same order a button paints
        // itself.
        lf.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), highlighted, down);
        lf.drawButtonText (g, button, highlighted, down);
        return image;
    }
}

TEST (ProgressLookAndFeel, FillsFromTheLeftOnlyWithinRange)
{
    struct Row { double progress; int filledUpTo; };
    // On a 100-wide bar, 0.5 fills columns 0 to 49; negative progress, or progress above one,
    // leaves the whole bar in the background colour.
    const Row rows[] = { { 0.0, 0 }, { 0.5, 50 }, { 1.0, 100 }, { -1.0, 0 }, { 1.5, 0 } };

    for (auto& row : rows)
    {
        const auto image = paintBar (row.progress);

        for (int x : { 0, 24, 49, 50, 75, 99 })
            EXPECT_EQ (image.getPixelAt (x, 10), x < row.filledUpTo ? foreground : background)
                << "progress " << row.progress << " at " << x;
    }
}

TEST (ProgressLookAndFeel, TextContrastsWithBothParts)
{
    const auto plain = paintBar (0.5);
    const auto withText = paintBar (0.5, "50%");
    // The text colour contrasts with both background and foreground, so it stays readable over
    // either part.
    const auto textColour = juce::Colour::contrasting (background, foreground);
    bool changedLeft = false, changedRight = false;

    // Text at the centre crosses the fill boundary at x = 50, so it must change pixels on both
    // sides.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            if (withText.getPixelAt (x, y) != plain.getPixelAt (x, y))
                (x < 50 ? changedLeft : changedRight) = true;

    EXPECT_TRUE (changedLeft && changedRight);
    EXPECT_NE (textColour, background);
    EXPECT_NE (textColour, foreground);
}

TEST (GlyphBtnLookAndFeel, ColoursFontAndCorners)
{
    GlyphBtnLookAndFeel lf;
    // The off and on fills both default to the same grey.
    EXPECT_EQ (lf.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff444444));
    EXPECT_EQ (lf.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff444444));

    juce::TextButton button (juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x90")));
    button.setSize (60, 24);
    const auto font = lf.getTextButtonFont (button, 24);
    // The font height is 0.6 of the 24-pixel button height, which is 14.4.
    EXPECT_FLOAT_EQ (font.getHeight(), 14.4f);
    EXPECT_EQ (font.getTypefaceName(), GlyphBtnLookAndFeel::glyphTypefaceName);
    // The glyph typeface must be among the installed typeface names.
    EXPECT_TRUE (juce::Font::findAllTypefaceNames().contains (GlyphBtnLookAndFeel::glyphTypefaceName));

    // The outline and fill are set explicitly so that the checked pixels have known colours.
    button.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xffcccccc));
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff444444));
    const auto image = paintGlyphButton (button, lf, false, false);

    // A radius of 2 leaves the very corner clear and the middle of the edge outlined.
    EXPECT_LT (image.getPixelAt (0, 0).getAlpha(), 0x80);
    EXPECT_GT (image.getPixelAt (30, 0).getRed(), 0x90);
}

TEST (GlyphBtnLookAndFeel, DisabledHalvesTheBodyButNotTheOutline)
{
    GlyphBtnLookAndFeel lf;
    juce::TextButton button ("x");
    button.setSize (60, 24);
    button.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xffcccccc));
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff444444));

    const auto enabled = paintGlyphButton (button, lf, false, false);
    button.setEnabled (false);
    const auto disabled = paintGlyphButton (button, lf, false, false);

    EXPECT_EQ (enabled.getPixelAt (5, 12).getAlpha(), 0xff);
    // When disabled, the body's alpha drops to about half, while the outline pixel on the top edge
    // stays unchanged.
    EXPECT_NEAR (disabled.getPixelAt (5, 12).getAlpha(), 0x80, 2);
    EXPECT_EQ (disabled.getPixelAt (30, 0), enabled.getPixelAt (30, 0));

    // Pressed is shaded more than hovered.
    button.setEnabled (true);
    // Compares brightness at one body pixel across the plain, hovered and pressed states.
    const auto base = enabled.getPixelAt (5, 12).getBrightness();
    const auto hovered = paintGlyphButton (button, lf, true, false).getPixelAt (5, 12).getBrightness();
    const auto pressed = paintGlyphButton (button, lf, false, true).getPixelAt (5, 12).getBrightness();
    EXPECT_GT (hovered, base);
    EXPECT_GT (pressed, hovered);
}

TEST (SaveButtonLookAndFeel, OrangeOnBlack)
{
    SaveButtonLookAndFeel lf;
    juce::LookAndFeel_V4 plain;
    // Orange text and outline on black fills for both button states.
    EXPECT_EQ (lf.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffff8010));
    EXPECT_EQ (lf.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff000000));
    EXPECT_EQ (lf.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff000000));
    EXPECT_EQ (lf.findColour (juce::ComboBox::outlineColourId), juce::Colour (0xffff8010));
    // The on text colour is left as the LookAndFeel_V4 default.
    EXPECT_EQ (lf.findColour (juce::TextButton::textColourOnId), plain.findColour (juce::TextButton::textColourOnId));
}
