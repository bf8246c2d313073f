/*
 * Checks the program's button and window looks by painting them into images and comparing pixels
 * with colours worked out from each look's rules. paintButton paints a button's background and
 * then its text with a chosen look, taking the body colour from the toggle state as a TextButton
 * does. buttonCases drives one pass of the state test per combination of toggle, enabled,
 * highlight and press. The close-button test paints the button the title look creates, directly
 * and without a window.
 */
#include <gtest/gtest.h>
#include "lookandfeel/TopMenuLookAndFeel.h"
#include "app/setup/MainTitleLookAndFeel.h"
#include "app/LookAndFeel_V4_DocumentWindowButton.h"

namespace
{
    /** Paints a text button the way TextButton does, with the flags given, into an image. */
    juce::Image paintButton (juce::TextButton& button, juce::LookAndFeel& lf, bool highlighted, bool down)
    {
        // The image is cleared to transparent, so any pixel the look does not paint keeps alpha 0;
        // the corner and zero-width checks depend on this.
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        const auto colour = button.findColour (button.getToggleState() ? juce::TextButton::buttonOnColourId
                                                                      : juce::TextButton::buttonColourId);
        lf.drawButtonBackground (g, button, colour, highlighted, down);
        lf.drawButtonText (g, button, highlighted, down);
        return image;
    }

    /** The colour the body gets: the button colour after the saturation and alpha rules. */
    juce::Colour bodyColour (juce::Colour c, bool enabled)
    {
        // Worked example: 0xff1e0e05 disabled keeps its hue with saturation cut by a tenth, and
        // its alpha drops from 255 to about 128.
        return c.withMultipliedSaturation (0.9f).withMultipliedAlpha (enabled ? 1.0f : 0.5f);
    }

    // A margin of 2 per channel absorbs rounding from blending; only alpha and red failures print
    // both colours.
    void expectNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
    {
        EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), tolerance) << actual.toDisplayString (true) << " vs " << expected.toDisplayString (true);
        EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << actual.toDisplayString (true) << " vs " << expected.toDisplayString (true);
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance);
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance);
    }

    struct ButtonCase
    {
        const char* name;
        bool toggled, enabled, highlighted, down;
    };

    // Every row is enabled except the last two; those check that disabled bodies and text take
    // half alpha whether toggled or not.
    const ButtonCase buttonCases[] = {
        { "off",                   false, true,  false, false },
        { "on",                    true,  true,  false, false },
        { "off highlighted",       false, true,  true,  false },
        { "on down",               true,  true,  false, true },
        { "highlighted and down",  false, true,  true,  true },
        { "disabled on",           true,  false, false, false },
        { "disabled off",          false, false, false, false },
    };
}

TEST (TopMenuLookAndFeel, SetsTheOrangeOnDarkColours)
{
    TopMenuLookAndFeel lf;
    EXPECT_EQ (lf.findColour (juce::TextButton::textColourOnId), juce::Colour (0xffffffff));
    EXPECT_EQ (lf.findColour (juce::TextButton::textColourOffId), juce::Colour (0xfff17a26));
    EXPECT_EQ (lf.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xf0914e22));
    EXPECT_EQ (lf.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff1e0e05));
    EXPECT_EQ (lf.findColour (juce::ComboBox::outlineColourId), juce::Colour (0xfff17a26));
}

TEST (BrisvaneBtnLookAndFeel, BodyOutlineAndTextColoursByState)
{
    for (const auto& c : buttonCases)
    {
        SCOPED_TRACE (c.name);
        // Each case builds its own look and button, so toggle and enabled state from one case
        // cannot reach the next.
        TopMenuLookAndFeel lf;
        juce::TextButton button ("W");
        button.setLookAndFeel (&lf);
        button.setSize (100, 36);
        button.setToggleState (c.toggled, juce::dontSendNotification);
        button.setEnabled (c.enabled);

        const auto image = paintButton (button, lf, c.highlighted, c.down);

        auto expectedBody = bodyColour (c.toggled ? juce::Colour (0xf0914e22) : juce::Colour (0xff1e0e05), c.enabled);

        // Pressing wins over highlighting, so the "highlighted and down" row expects the stronger
        // 0.2 contrast.
        if (c.down)
            expectedBody = expectedBody.contrasting (0.2f);
        else if (c.highlighted)
            expectedBody = expectedBody.contrasting (0.05f);

        // A point of the body away from the text and the outline.
        const auto body = image.getPixelAt (8, 18);
        expectNear (body, expectedBody);

        // The outline runs along the top edge, 0.5 inside.
        EXPECT_GT (image.getPixelAt (50, 0).getAlpha(), 0);
        // The outline is only required to be redder than the body, which holds for both the orange
        // and the dark body colours.
        EXPECT_GT (image.getPixelAt (50, 0).getRed(), expectedBody.getRed());

        // Text pixels: the brightest pixel of the text area has the text colour's hue and alpha.
        const auto textColour = (c.toggled ? juce::Colour (0xffffffff) : juce::Colour (0xfff17a26))
                                    .withMultipliedAlpha (c.enabled ? 1.0f : 0.5f);
        // The text is painted alone on a transparent image, so its strongest pixel is not blended
        // with the body and keeps the text colour's own alpha: 255 when enabled, about 128 when
        // disabled.
        juce::Image textOnly (juce::Image::ARGB, 100, 36, true);
        {
            juce::Graphics g (textOnly);
            lf.drawButtonText (g, button, false, false);
        }

        int maxAlpha = 0;
        juce::Colour strongest;

        for (int y = 0; y < 36; ++y)
            for (int x = 0; x < 100; ++x)
                if (textOnly.getPixelAt (x, y).getAlpha() > maxAlpha)
                {
                    maxAlpha = textOnly.getPixelAt (x, y).getAlpha();
                    strongest = textOnly.getPixelAt (x, y);
                }

        // Equality needs at least one glyph pixel fully covered; antialiased edges alone would
        // fall short.
        EXPECT_EQ (maxAlpha, textColour.getAlpha());
        expectNear (strongest, textColour, 3);

        button.setLookAndFeel (nullptr);
    }
}

TEST (BrisvaneBtnLookAndFeel, CornersFollowTheHeightAndZeroWidthDrawsNoText)
{
    TopMenuLookAndFeel lf;
    juce::TextButton tall ("W"), flat ("W"), empty ("W");
    tall.setSize (100, 36);    // corner 4
    flat.setSize (100, 90);    // corner 10
    empty.setSize (0, 36);

    const auto tallImage = paintButton (tall, lf, false, false);
    const auto flatImage = paintButton (flat, lf, false, false);

    // The corner pixel is outside the rounded body; one corner size in, the body is solid.
    EXPECT_LT (tallImage.getPixelAt (0, 0).getAlpha(), 0x80);
    // Past the corner radius the fill is fully opaque: at (4, 4) for the 36-high button and at
    // (10, 10) for the 90-high one.
    EXPECT_EQ (tallImage.getPixelAt (4, 4).getAlpha(), 0xff);
    EXPECT_LT (flatImage.getPixelAt (2, 2).getAlpha(), 0x80);
    EXPECT_EQ (flatImage.getPixelAt (10, 10).getAlpha(), 0xff);

    // The canvas is wider than the zero-width button, so text drawn outside its bounds would still
    // show up as ink here.
    juce::Image canvas (juce::Image::ARGB, 10, 36, true);
    juce::Graphics g (canvas);
    lf.drawButtonText (g, empty, false, false);

    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ (canvas.getPixelAt (x, y).getAlpha(), 0);
}

TEST (MainTitleLookAndFeel, CloseButtonIsAWhiteCrossOnDarkGreyAndLightsUnderTheMouse)
{
    MainTitleLookAndFeel lf;
    std::unique_ptr<juce::Button> close (lf.createDocumentWindowButton (juce::DocumentWindow::closeButton));
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getName(), "close");
    // A button kind the look does not handle, here 3, yields null, so nothing needs freeing.
    EXPECT_EQ (lf.createDocumentWindowButton (3), nullptr);

    close->setSize (40, 40);

    auto paint = [&] (bool highlighted, bool down)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        juce::Graphics g (image);
        // The cast assumes the created close button is a LookAndFeel_V4_DocumentWindowButton;
        // calling paintButton directly skips any window or mouse state.
        static_cast<LookAndFeel_V4_DocumentWindowButton&> (*close).paintButton (g, highlighted, down);
        return image;
    };

    const auto normal = paint (false, false);
    EXPECT_EQ (normal.getPixelAt (2, 2), juce::Colour (0xff222222));   // background, outside the shape
    EXPECT_EQ (normal.getPixelAt (20, 20), juce::Colour (0xffffffff)); // the cross's centre

    const auto pressed = paint (false, true);
    // Pressed, the cross blends 60% of the way to white: 0x22 + (0xff - 0x22) × 0x99/255 ≈ 34 +
    // 132.6, about 0xa7 per channel.
    expectNear (pressed.getPixelAt (20, 20), juce::Colour (0xff222222).interpolatedWith (juce::Colours::white, 0x99 / 255.0f));

    const auto highlighted = paint (true, false);
    // Highlighting swaps the colours: the background turns white and the cross takes the dark
    // grey.
    EXPECT_EQ (highlighted.getPixelAt (2, 2), juce::Colour (0xffffffff));
    EXPECT_EQ (highlighted.getPixelAt (20, 20), juce::Colour (0xff222222));
    EXPECT_EQ (highlighted.getPixelAt (2, 38).getAlpha(), 0);         // the lowest 10 % is left alone
}
