/*
 * Renders each mixer strip widget into an image and checks single pixels, so the expected colours
 * and rows pin down both geometry and palette. The FaderSlider cases cover bar height, which level
 * each automation mode shows, and the theme shades that selectThemeColours picks by channel
 * parity. The AutoLabel, MuteLabel and AutomatableButton cases check colours, captions and number
 * texts. The AutomationStrip cases check what a press reports and where the buttons are laid out.
 * Each widget is set up field by field and sized before render, since every expected pixel depends
 * on the size.
 */
#include <gtest/gtest.h>
#include "mixview/AutoLabel.h"
#include "mixview/AutomationStrip.h"
#include "mixview/FaderSlider.h"
#include "mixview/MuteLabel.h"
#include "MixViewTestSupport.h"

using mixtest::render;

namespace
{
    // Packed ARGB lets EXPECT_EQ compare a pixel exactly against a hex literal, alpha included.
    juce::uint32 argb (const juce::Image& image, int x, int y)   { return image.getPixelAt (x, y).getARGB(); }

    /** The top row of the bar in a fader's column x, or -1 when no row has the colour. */
    int barTop (const juce::Image& image, int x, juce::Colour colour)
    {
        // Scans downward and stops at the first exact match, so antialiased or differently shaded
        // rows above the bar are passed over.
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y) == colour)
                return y;

        return -1;
    }
}

TEST (FaderSlider, BarHeightIsTheShownLevelOfTheHeightTruncated)
{
    FaderSlider fader (8);
    fader.setSize (20, 200);
    fader.value = 49.9f;
    const auto image = render (fader);

    // 49.9% of 200 rows is 99.8, truncated to 99 bar rows, so the bar starts at 200 − 99 = 101;
    // row 99 still shows the background and row 190 lies inside the bar.
    EXPECT_EQ (barTop (image, 10, juce::Colour (0xff00e400)), 101);
    EXPECT_EQ (argb (image, 10, 99), 0xff232323u);
    EXPECT_EQ (argb (image, 10, 190), 0xff00e400u);
}

TEST (FaderSlider, ZeroLeavesOnlyTheBackgroundAndFullFillsTheHeight)
{
    FaderSlider fader (2);
    fader.setSize (20, 200);
    // At the default value of zero the middle row is background, so no bar is drawn.
    EXPECT_EQ (argb (render (fader), 10, 100), 0xff232323u);

    fader.value = 100.0f;
    const auto image = render (fader);
    // At 100 both row 2 and row 197 are bar-coloured, so the bar spans the whole height.
    EXPECT_EQ (argb (image, 10, 2), 0xff00e400u);
    EXPECT_EQ (argb (image, 10, 197), 0xff00e400u);
}

TEST (FaderSlider, ModesThatPlayBackShowTheDawLevel)
{
    // With value 80 and dawLevel 20 on a 200-high fader, top 40 means the bar shows value (200 −
    // 160) and top 160 means it shows dawLevel (200 − 40); modes 0, 1 and 9 show value, and the
    // other listed modes show dawLevel.
    const std::pair<int, int> cases[] = { { 0, 40 }, { 1, 40 }, { 2, 160 }, { 3, 160 }, { 4, 160 },
                                          { 5, 160 }, { 6, 160 }, { 8, 160 }, { 9, 40 } };

    for (auto [mode, top] : cases)
    {
        FaderSlider fader (0);
        fader.setSize (20, 200);
        fader.value = 80.0f;
        fader.dawLevel = 20.0f;
        fader.automationMode = mode;
        EXPECT_EQ (barTop (render (fader), 10, fader.evenColour), top) << "mode " << mode;
    }
}

TEST (FaderSlider, ThemesAlternateShadesByChannelParity)
{
    struct Case { int theme; juce::uint32 even, odd; };
    // Each theme has an even and an odd shade: channel 8 takes the even one and channel 7 the odd
    // one.
    const Case cases[] = { { 0, 0xffe4e4e4, 0xff8f8f8f }, { 1, 0xff00e400, 0xff268f26 }, { 3, 0xff028dff, 0xff0063b5 } };

    for (const auto& c : cases)
    {
        for (int channel : { 7, 8 })
        {
            FaderSlider fader (channel);
            fader.setSize (10, 100);
            fader.value = 50.0f;
            fader.theme = c.theme;
            // (5, 90) lies inside the bar, whose top is row 50 at value 50 on a 100-high fader.
            fader.selectThemeColours (5);
            EXPECT_EQ (argb (render (fader), 5, 90), channel % 2 == 0 ? c.even : c.odd) << c.theme << " " << channel;
        }
    }
}

TEST (FaderSlider, ANewThemeShowsOnlyAfterTheColoursAreSelectedAgain)
{
    FaderSlider fader (0);
    fader.setSize (10, 100);
    fader.value = 50.0f;
    fader.theme = FaderSlider::blue;
    // Until the colours are selected again, the bar keeps the shade it had before theme changed.
    EXPECT_EQ (argb (render (fader), 5, 90), 0xff00e400u);

    fader.selectThemeColours (0);
    EXPECT_EQ (argb (render (fader), 5, 90), 0xff028dffu);
}

TEST (AutoLabel, SquareInTheModeColourOnTheBottom)
{
    struct Case { int mode; juce::uint32 square; const char* caption; };
    // Modes 0 to 8 each have a caption and a square colour; 12 gets the same grey and caption as
    // 0, and 0x15 the same as 5.
    const Case cases[] = { { 0, 0xff808080, "OFF" }, { 1, 0xffff0000, "W" }, { 2, 0xff008000, "R" },
                           { 3, 0xffffaa00, "T" },   { 4, 0xff00aaff, "L" }, { 5, 0xffff0000, "TW" },
                           { 6, 0xff008000, "TR" },  { 7, 0xffffaa00, "TT" }, { 8, 0xff00aaff, "TL" },
                           { 12, 0xff808080, "OFF" }, { 0x15, 0xffff0000, "TW" } };

    for (const auto& c : cases)
    {
        AutoLabel label ("3");
        label.setSize (20, 60);
        label.mode = (juce::uint8) c.mode;
        const auto image = render (label);

        EXPECT_EQ (AutoLabel::captionFor (c.mode), c.caption) << c.mode;
        // A corner of the square, clear of the trim modes' white "T".
        EXPECT_EQ (argb (image, 2, 58), c.square) << c.mode;
        // (17, 42) is the opposite corner near the square's top right, so together with (2, 58) it
        // shows the square filling the bottom 20 × 20 of the 20 × 60 label.
        EXPECT_EQ (argb (image, 17, 42), c.square) << c.mode;
    }
}

TEST (AutoLabel, CaptionStandsAboveTheSquareInTheModeColour)
{
    AutoLabel label ("0");
    label.setSize (20, 60);
    label.mode = 2;
    const auto image = render (label);

    // Some caption pixels lie above the square (y < 40) and are green.
    int green = 0;
    // Thresholds are used rather than an exact colour because caption glyphs are antialiased; more
    // than five such pixels shows the caption is drawn in the mode colour.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            if (image.getPixelAt (x, y).getGreen() > 0x40 && image.getPixelAt (x, y).getRed() < 0x20)
                ++green;

    EXPECT_GT (green, 5);
}

TEST (AutoLabel, AHalfHighLabelIsABarInTheModeColour)
{
    AutoLabel label ("0");
    // Only 10 pixels high, the label is filled in the mode colour from corner to corner, with no
    // room for a caption above.
    label.setSize (20, 10);
    label.mode = 4;
    const auto image = render (label);
    EXPECT_EQ (argb (image, 2, 2), 0xff00aaffu);
    EXPECT_EQ (argb (image, 17, 8), 0xff00aaffu);
}

TEST (MuteLabel, NumberTexts)
{
    // Past 99 the tens become a letter: 128 has 12 tens, which gives C, followed by the units
    // digit 8, so "C8". Negative numbers print plainly.
    const std::pair<int, const char*> cases[] = { { 1, "1" }, { 99, "99" }, { 100, "A0" }, { 109, "A9" },
                                                  { 110, "B0" }, { 119, "B9" }, { 128, "C8" }, { -3, "-3" } };

    for (auto [n, text] : cases)
        EXPECT_EQ (MuteLabel::numberText (n), text) << n;
}

TEST (MuteLabel, ChannelIndexIsTheNamesLeadingInteger)
{
    // Leading spaces and a sign are accepted, parsing stops at the first non-digit, and a name
    // with no leading digits gives 0.
    const std::pair<const char*, int> cases[] = { { "12", 12 }, { "  7x", 7 }, { "-4", -4 }, { "+5", 5 }, { "x", 0 }, { "", 0 } };

    for (auto [name, index] : cases)
        EXPECT_EQ (MuteLabel (name).channelIndex, index) << name;
}

TEST (MuteLabel, CutFillsTheCellRed)
{
    MuteLabel label ("3");
    label.cellArea = { 0.0f, 0.0f, 40.0f, 40.0f };
    label.setSize (40, 40);
    label.number = 4;

    // The cell centre goes red only while cut is true and returns to the background once cut is
    // cleared.
    EXPECT_EQ (argb (render (label), 20, 20), 0xff232323u);
    label.cut = true;
    EXPECT_EQ (argb (render (label), 20, 20), 0xffcc0100u);
    label.cut = false;
    EXPECT_EQ (argb (render (label), 20, 20), 0xff232323u);
}

TEST (MuteLabel, OnlyEvenStripsCarryTheirNumber)
{
    // Counts near-white pixels, which are taken as the painted number text.
    auto whitePixels = [] (const juce::Image& image)
    {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getBrightness() > 0.8f)
                    ++n;
        return n;
    };

    // Index 2 draws its number and the odd index 3 draws none.
    for (int index : { 2, 3 })
    {
        MuteLabel label { juce::String (index) };
        label.cellArea = { 0.0f, 0.0f, 30.0f, 30.0f };
        label.setSize (30, 30);
        label.number = index + 1;
        EXPECT_EQ (whitePixels (render (label)) > 0, index == 2) << index;
    }

    // With cellArea left unset, even index 0 shows no white pixels either.
    MuteLabel empty ("0");
    empty.setSize (30, 30);
    empty.number = 1;
    EXPECT_EQ (whitePixels (render (empty)), 0);
}

TEST (AutomationStrip, PressReportsTheOppositeStateAndChangesNothing)
{
    AutomationStrip strip (20);
    std::vector<std::pair<int, bool>> reports;
    strip.onClick = [&] (int k, bool state) { reports.emplace_back (k, state); };

    auto press = [&] (int k)
    {
        auto* b = strip.buttons[k];
        // Calling mouseDown directly drives the press without a real mouse.
        b->mouseDown (mixtest::mouseEvent (*b, {}, {}));
    };

    press (3);
    press (3);
    // Setting state by hand shows that the report is the opposite of the current state: true for
    // button 3, which is off, and false for button 0, which is on.
    strip.buttons[0]->state = true;
    press (0);

    EXPECT_EQ (reports, (std::vector<std::pair<int, bool>> { { 3, true }, { 3, true }, { 0, false } }));
    // Two presses of button 3 left it off, so a press reports without toggling.
    EXPECT_FALSE (strip.buttons[3]->state);

    // With no callback a press reports nothing, and the count stays at three.
    strip.onClick = nullptr;
    press (1);
    EXPECT_EQ (reports.size(), 3u);
}

TEST (AutomationStrip, ButtonsSitOneTenthPlusAPixelApart)
{
    AutomationStrip strip (0);
    strip.setSize (10, 100);

    // On a 100-high strip each button is 10 high and starts 11 rows below the one before, so
    // button 8 spans rows 88 to 97.
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ (strip.buttons[k]->getBounds(), juce::Rectangle<int> (0, k * 11, 10, 10)) << k;

    EXPECT_FALSE (strip.buttons[1]->isRound);
    EXPECT_TRUE (strip.buttons[2]->isRound);
}

TEST (AutomatableButton, OnIsOpaqueLightGreyOffIsHalfOpaque)
{
    for (int id : { 160, 161 })
    {
        AutomatableButton button (id, false);
        button.setSize (12, 12);
        const auto off = render (button).getPixelAt (4, 4);
        EXPECT_NEAR (off.getAlpha(), 0x80, 2) << id;
        // Off buttons differ by id parity at half alpha: even ids use the darker grey and odd ids
        // the lighter one.
        const int grey = id % 2 == 0 ? 0x8f : 0xe4;
        EXPECT_NEAR (off.getRed(), grey, 2) << id;
        EXPECT_NEAR (off.getBlue(), grey, 2) << id;

        button.state = true;
        // Once on, both ids paint the same opaque light grey.
        EXPECT_EQ (argb (render (button), 4, 4), 0xffe4e4e4u) << id;
    }
}
