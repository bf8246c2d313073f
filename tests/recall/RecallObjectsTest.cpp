/*
 * Unit tests for the single recall controls. Each test builds a fader, knob, switch, pull switch,
 * LED or thumbwheel directly, then sets a tolerance, a target and a live value. It then checks the
 * mismatch flag, the images and transforms the control picks, and the pixels it paints. The
 * helpers at the top build a control from a short kind name and compare transforms and colours
 * loosely. The later helpers paint a control through PaintedImage and probe single pixels. The
 * tests always call updateTarget before updateValue, and the mark is only expected after a value
 * that follows the target.
 */
#include <gtest/gtest.h>
#include "PaintedImage.h"
#include "recall/faderObject.h"
#include "recall/knobObject.h"
#include "recall/knobSwitchObject.h"
#include "recall/ledObject.h"
#include "recall/switchObject.h"
#include "recall/thumbObject.h"

#include <memory>
#include <optional>

namespace
{
    // Builds one control of the named kind with the given id, passing each constructor the
    // arguments the other tests use for that control type. Any unknown kind falls through to a
    // plain recallObject, which the boundary table uses for the base comparison.
    std::unique_ptr<recallObject> make (const juce::String& kind, int id = 1)
    {
        if (kind == "fader")     return std::make_unique<faderObject> (id, 0, 4, "fader");
        if (kind == "knob")      return std::make_unique<knobObject> (id, 0, 1, "knob_blue", "blue");
        if (kind == "knob3")     return std::make_unique<knobObject> (id, 0, 1, "knob_gray_3steps", "gray_3steps");
        if (kind == "switch")    return std::make_unique<switchObject> (id, 0, 0, "switch_k", juce::var(), "");
        if (kind == "pull")      return std::make_unique<knobSwitchObject> (id, 0, 3, "PotSwitch");
        if (kind == "led")       return std::make_unique<ledObject> (id, 0, 0, "led");
        if (kind == "thumb")     return std::make_unique<thumbObject> (id, 0, 4, "switch_g");
        return std::make_unique<recallObject> (id, 0, 0, "plain");
    }

    // Compares the six matrix entries with an absolute tolerance of 0.001, so two rotations by the
    // same angle still match when they are built by different routes and round differently in
    // float.
    bool sameTransform (const juce::AffineTransform& a, const juce::AffineTransform& b)
    {
        const float x[] = { a.mat00, a.mat01, a.mat02, a.mat10, a.mat11, a.mat12 };
        const float y[] = { b.mat00, b.mat01, b.mat02, b.mat10, b.mat11, b.mat12 };

        for (int i = 0; i < 6; ++i)
            if (std::abs (x[i] - y[i]) > 1.0e-3f)
                return false;

        return true;
    }

    // A loose test for the red mark: red above 120 and green and blue both below 70, so a blended
    // or antialiased pixel over the black background still counts.
    bool isRed (juce::Colour c)
    {
        return c.getRed() > 120 && c.getGreen() < 70 && c.getBlue() < 70;
    }
}

//==============================================================================
TEST (RecallObjects, MismatchAtExactBoundaries)
{
    // A control kind, its tolerance, the target set first, the live value set second, and whether
    // a mismatch is expected.
    struct Row { const char* kind; float tolerance, target, value; bool mismatch; };

    // The rows sit on both sides of the boundary. For the plain control with tolerance 0.25, a
    // difference of exactly 0.25 (0.5 against 0.75, in either direction) is a mismatch and 0.125
    // is not. The fader (0.125) and knob (0.25) rows give the same result, so a difference equal
    // to the tolerance counts as a mismatch.
    const Row rows[] = {
        { "plain",  0.25f,  0.5f,   0.75f,   true },
        { "plain",  0.25f,  0.5f,   0.625f,  false },
        { "plain",  0.25f,  0.75f,  0.5f,    true },
        { "fader",  0.125f, 0.5f,   0.625f,  true },
        { "fader",  0.125f, 0.5f,   0.5625f, false },
        { "knob",   0.25f,  0.25f,  0.5f,    true },
        { "knob",   0.25f,  0.25f,  0.375f,  false },
        // Switches ignore the tolerance: 0.3, with the difference formed in single precision.
        { "switch", 0.0f,   0.0f,   0.3f,    true },
        { "switch", 0.0f,   0.5f,   0.8f,    true },
        { "switch", 1.0f,   0.5f,   0.75f,   false },
        { "switch", 0.0f,   0.25f,  0.5f,    false },
        { "pull",   0.0f,   0.0f,   0.5f,    true },
        { "pull",   0.0f,   0.25f,  0.75f,   true },
        { "pull",   0.0f,   0.25f,  0.5f,    false },
        { "led",    0.0f,   1.0f,   0.5f,    true },
        { "led",    0.0f,   0.5f,   0.75f,   false },
        // Three-step pots compare their detents: 0.2 and 0.25 are both the first.
        { "knob3",  0.05f,  0.25f,  0.2f,    false },
        { "knob3",  0.05f,  0.9f,   0.5f,    true },
    };

    // Each row gets a fresh control, so no state carries over between rows; SCOPED_TRACE tags any
    // failure with the row's kind, target and value.
    for (auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.kind) + " target " + juce::String (row.target) + " value " + juce::String (row.value));
        auto object = make (row.kind);
        object->setSize (60, 60);
        object->tolerance = row.tolerance;
        object->updateTarget (row.target);
        // A target alone does not set hasValue; only updateValue does.
        EXPECT_FALSE (object->hasValue);
        object->updateValue (row.value);
        EXPECT_EQ (object->mismatch, row.mismatch);
        EXPECT_TRUE (object->hasValue);
    }
}

// quantiseThreeSteps maps its input to 1.0, 0.5 or 0.0, falling as the input rises. The rows pin
// both edges with floats that are exact in binary: 0.328125 still gives 1.0 while 0.34375 gives
// 0.5, and 0.65625 still gives 0.5 while 0.6640625 gives 0.0. That is why plain EXPECT_EQ is
// enough.
TEST (RecallObjects, ThreeStepTable)
{
    struct Row { float in, out; };
    const Row rows[] = {
        { 0.0f, 1.0f }, { 0.2f, 1.0f }, { 0.328125f, 1.0f },
        { 0.34375f, 0.5f }, { 0.5f, 0.5f }, { 0.65625f, 0.5f },
        { 0.6640625f, 0.0f }, { 1.0f, 0.0f },
    };

    for (auto& row : rows)
        EXPECT_EQ (knobObject::quantiseThreeSteps (row.in), row.out) << row.in;
}

// The gray_90 knob at value 0 is turned by minus a quarter turn about the centre of its 100 by 100
// bounds.
TEST (RecallObjects, KnobAngles)
{
    knobObject gray90 (54, 0, 2, "knob_gray_90", "gray_90");
    gray90.setSize (100, 100);
    gray90.updateValue (0.0f);
    EXPECT_TRUE (sameTransform (gray90.knobComponent.getTransform(), juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 50.0f, 50.0f)));

    // 0.2 and the 0.25 target both quantise to 1.0, so there is no mismatch and valueAngle is 1.0
    // times fullTurn. The image is then drawn turned by fullTurn minus a third of pi.
    knobObject threeStep (54, 0, 2, "knob_gray_3steps", "gray_3steps");
    threeStep.setSize (100, 100);
    threeStep.tolerance = 0.05f;
    threeStep.updateTarget (0.25f);
    threeStep.updateValue (0.2f);
    EXPECT_FALSE (threeStep.mismatch);
    EXPECT_FLOAT_EQ (threeStep.valueAngle, knobObject::fullTurn);
    EXPECT_TRUE (sameTransform (threeStep.knobComponent.getTransform(), 
        juce::AffineTransform::rotation (knobObject::fullTurn - juce::MathConstants<float>::pi / 3.0f, 50.0f, 50.0f)));

    // knobSize comes from integer arithmetic as fifteen eighteenths of the width: 15 * 90 / 18 =
    // 75. The big knob reuses the blue image as its knob image.
    knobObject big (122, 0, 4, "knob_big", "big");
    big.setSize (90, 90);
    EXPECT_EQ (big.knobSize, (15 * 90) / 18);
    EXPECT_TRUE (big.knobImage.isValid());
    EXPECT_EQ (big.knobImage, big.blueImage);

    // The white knob loads no knobImage of its own, only its pinkImage.
    knobObject white (54, 0, 2, "knob_white", "white");
    EXPECT_FALSE (white.knobImage.isValid());
    EXPECT_TRUE (white.pinkImage.isValid());
}

// A value of 1 against a target of 0 shows the pointer.
TEST (RecallObjects, KnobPointerFollowsTheValueNotTheTarget)
{
    knobObject knob (50, 0, 1, "knob_blue", "blue");
    knob.setSize (100, 100);
    knob.tolerance = 0.05f;
    knob.updateTarget (0.0f);
    knob.updateValue (1.0f);
    EXPECT_TRUE (knob.pointerComponent.isVisible());

    // A new target hides the ring until the next value, but the pointer stays and turns to the new target.
    knob.updateTarget (0.5f);
    EXPECT_FALSE (knob.isMismatchShown());
    EXPECT_TRUE (knob.pointerComponent.isVisible());
    EXPECT_TRUE (sameTransform (knob.pointerComponent.getTransform(), 
        juce::AffineTransform::rotation (0.5f * knobObject::fullTurn, 50.0f, 50.0f)));

    // Once the value equals the target, the pointer is hidden.
    knob.updateValue (0.5f);
    EXPECT_FALSE (knob.pointerComponent.isVisible());
}

// For this switch_j, 0.3 switches it on (white fill, on image) and 0.25 leaves it off (grey fill,
// off image), so its threshold lies between those two values.
TEST (RecallObjects, SwitchAndLedStates)
{
    switchObject routing (3, 0, 0, "switch_j", juce::JSON::parse ("[\"4/28\"]"), "");
    routing.updateValue (0.3f);
    EXPECT_EQ (routing.fillColour, juce::Colour (0xffffffff));
    EXPECT_EQ (routing.currentImage, routing.onImage);
    routing.updateValue (0.25f);
    EXPECT_EQ (routing.fillColour, juce::Colour (0xffaaaaaa));
    EXPECT_EQ (routing.currentImage, routing.offImage);

    // switch_r keeps the same fill colour before and after a value. Its caption text is black even
    // though a white caption colour was passed.
    switchObject ident (130, 6, 4, "switch_r", juce::var(), "#ffffff");
    EXPECT_EQ (ident.fillColour, juce::Colour (0xff880000));
    ident.updateValue (0.0f);
    EXPECT_EQ (ident.fillColour, juce::Colour (0xff880000));
    EXPECT_EQ (ident.textColour, juce::Colour (0xff000000));

    // A fresh LED shows the off LED with the on cap. 0.5 lights the LED and keeps the on cap, and
    // 0.25 switches both to their off images.
    ledObject led (1, 0, 0, "led");
    EXPECT_EQ (led.ledComponent.getImage(), led.ledOffImage);
    EXPECT_EQ (led.capComponent.getImage(), led.capOnImage);
    led.updateValue (0.5f);
    EXPECT_EQ (led.ledComponent.getImage(), led.ledOnImage);
    EXPECT_EQ (led.capComponent.getImage(), led.capOnImage);
    led.updateValue (0.25f);
    EXPECT_EQ (led.ledComponent.getImage(), led.ledOffImage);
    EXPECT_EQ (led.capComponent.getImage(), led.capOffImage);
}

// parseColourText reads a #rrggbb text as a fully opaque colour.
TEST (RecallObjects, CaptionColours)
{
    EXPECT_EQ (switchObject::parseColourText ("#ff1900"), juce::Colour (0xffff1900));
    EXPECT_EQ (switchObject::parseColourText ("#006c08"), juce::Colour (0xff006c08));

    struct Row { const char* type; const char* colour; juce::uint32 expected; };
    // In these rows, switch_k, switch_s and switch_j take the given caption colour. switch_h,
    // switch_v and an empty colour text all get opaque black.
    const Row rows[] = {
        { "switch_k", "#ff1900", 0xffff1900 },
        { "switch_s", "#006c08", 0xff006c08 },
        { "switch_j", "#006c08", 0xff006c08 },
        { "switch_h", "#ff1900", 0xff000000 },
        { "switch_v", "#ff1900", 0xff000000 },
        { "switch_k", "",        0xff000000 },
    };

    for (auto& row : rows)
    {
        switchObject s (1, 0, 0, row.type, juce::var(), row.colour);
        EXPECT_EQ (s.textColour, juce::Colour (row.expected)) << row.type << " " << row.colour;
    }
}

// Value k / 9 for k from 0 to 9 selects the k-th character of positionSequence.
TEST (RecallObjects, ThumbwheelPositionsAndDirection)
{
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ (thumbObject::positionForValue ((float) k / 9.0f), thumbObject::positionSequence.substring (k, k + 1)) << k;

    // Values below the range give "1" and values above it give "I".
    EXPECT_EQ (thumbObject::positionForValue (-1.0f), "1");
    EXPECT_EQ (thumbObject::positionForValue (2.0f), "I");

    struct Row { const char* from; const char* to; bool forward; };
    const Row rows[] = {
        { "1", "3", true }, { "3", "1", false }, { "1", "6", true }, { "6", "1", true },
        { "0", "I", true }, { "I", "1", true }, { "1", "I", false }, { "", "2", true }, { "2", "", false },
    };

    for (auto& row : rows)
        EXPECT_EQ (thumbObject::isForwardShorter (row.from, row.to), row.forward) << row.from << " to " << row.to;

    // The target 0 reads as position "1" and the value 2/9 as "3", so the wheel is mismatched and
    // the up arrow is chosen.
    thumbObject wheel (132, 0, 4, "switch_g");
    wheel.updateTarget (0.0f);
    wheel.updateValue (2.0f / 9.0f);
    EXPECT_EQ (wheel.positionText, "3");
    EXPECT_EQ (wheel.targetPositionText, "1");
    EXPECT_TRUE (wheel.mismatch);
    EXPECT_EQ (wheel.arrowImage, wheel.arrowUpImage);

    // 0.01 falls on the same position as the target, so the mismatch clears even though the values
    // differ.
    wheel.updateValue (0.01f);
    EXPECT_FALSE (wheel.mismatch);
}

//==============================================================================
namespace
{
    // One control for the red-mark test: how to build it, the size to give it, the pixel expected
    // to turn red, and whether it never shows the mark.
    struct MarkProbe
    {
        const char* name;
        std::function<std::unique_ptr<recallObject>()> build;
        int width, height;
        juce::Point<int> probe;
        bool exempt;
    };

    std::vector<MarkProbe> markProbes()
    {
        // Each probe point is a pixel the mark covers for that control. For example, the knob
        // probe is 30 pixels above the centre of its 100 by 100 bounds. The cue pre switch and the
        // channel ident are the exempt entries.
        return {
            { "switch_k",  [] { return std::make_unique<switchObject> (24, 0, 0, "switch_k", juce::JSON::parse ("[\"LF\"]"), ""); }, 40, 40, { 2, 2 }, false },
            { "switch_j",  [] { return std::make_unique<switchObject> (0, 0, 0, "switch_j", juce::JSON::parse ("[\"1/25\"]"), ""); }, 40, 40, { 2, 20 }, false },
            { "switch_v",  [] { return std::make_unique<switchObject> (5, 0, 0, "switch_v", juce::JSON::parse ("[\"V\"]"), ""); }, 40, 60, { 2, 10 }, false },
            { "cue pre",   [] { return std::make_unique<switchObject> (108, 0, 3, "switch_k", juce::JSON::parse ("[\"CUE\",\"PRE\"]"), ""); }, 40, 40, { 2, 2 }, true },
            { "ident",     [] { return std::make_unique<switchObject> (130, 0, 4, "switch_r", juce::var(), ""); }, 80, 40, { 2, 2 }, true },
            { "knob",      [] { return std::make_unique<knobObject> (50, 0, 1, "knob_blue", "blue"); }, 100, 100, { 50, 50 - 27 - 3 }, false },
            { "pull",      [] { return std::make_unique<knobSwitchObject> (123, 0, 3, "PotSwitch"); }, 30, 30, { 1, 15 }, false },
            { "fader",     [] { return std::make_unique<faderObject> (121, 0, 4, "fader"); }, 40, 300, { 14, 150 }, false },
            { "led",       [] { return std::make_unique<ledObject> (1, 0, 0, "led"); }, 100, 100, { 95, 90 }, false },
            { "thumb",     [] { return std::make_unique<thumbObject> (132, 0, 4, "switch_g"); }, 40, 40, { 1, 20 }, false },
        };
    }

    // Builds a fresh control with a 0.05 tolerance and a target of 1.0, marked absent when target
    // is false. Then it optionally sets a value of 0.0 (differing) or 1.0 (matching), paints the
    // control on black and reports whether the probe pixel is red.
    bool markShown (const MarkProbe& p, bool target, bool value, bool differ)
    {
        auto object = p.build();
        object->setSize (p.width, p.height);
        object->tolerance = 0.05f;
        object->noTarget = ! target;
        object->updateTarget (1.0f);

        if (value)
            object->updateValue (differ ? 0.0f : 1.0f);

        return isRed (paintedOnBlack (*object).getPixelAt (p.probe.x, p.probe.y));
    }
}

// The mark needs all three: a target, a value set after it, and a difference. Taking away any one
// leaves the probe pixel not red, and exempt controls never show it.
TEST (RecallObjects, RedMarkOnlyWithValueMismatchAndTarget)
{
    for (auto& p : markProbes())
    {
        SCOPED_TRACE (p.name);
        EXPECT_EQ (markShown (p, true, true, true), ! p.exempt) << "value, mismatch and target";
        EXPECT_FALSE (markShown (p, true, true, false)) << "matching";
        EXPECT_FALSE (markShown (p, true, false, true)) << "no value since the target";
        EXPECT_FALSE (markShown (p, false, true, true)) << "no snapshot";
    }
}

// A thumbwheel with no parent component still paints, and at value 1.0 its centre pixel has a red
// channel of 0x88.
TEST (RecallObjects, ThumbwheelPaintsWithoutAParent)
{
    thumbObject wheel (132, 0, 4, "switch_g");
    wheel.setSize (40, 40);
    wheel.updateValue (1.0f);
    const auto image = paintedOnBlack (wheel);
    EXPECT_EQ (image.getPixelAt (20, 20).getRed(), 0x88);
}

//==============================================================================
namespace
{
    /** The first pixel of the picture outside the area that is not fully transparent; nullopt when none. */
    std::optional<juce::Point<int>> firstPaintedOutside (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Scans row by row from the left, so the point returned is the topmost painted pixel
        // outside the area, then the leftmost. An empty area makes every painted pixel count as
        // outside.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! area.contains (x, y) && image.getPixelAt (x, y).getAlpha() != 0)
                    return juce::Point<int> (x, y);

        return std::nullopt;
    }
}

// The page holds its controls as unclipped children, so a control is handed the whole area the page is
// redrawing; whatever it draws past its own bounds lands on the page's other controls and buttons.
TEST (RecallObjects, AMarkedControlPaintsNothingOutsideItsBounds)
{
    struct Row
    {
        const char* name;
        std::function<std::unique_ptr<recallObject>()> build;
        int width, height;
        float target, value;
    };

    // Every row sets target 1 and value 0, so the mark is shown. The sizes include bounds smaller
    // or flatter than the control's usual shape, such as a switch_j 60 wide and 12 tall.
    const Row rows[] = {
        { "thumbwheel",        [] { return std::make_unique<thumbObject> (132, 0, 4, "switch_g"); }, 30, 30, 1.0f, 0.0f },
        { "switch_k",          [] { return std::make_unique<switchObject> (24, 0, 0, "switch_k", juce::JSON::parse ("[\"LF\"]"), ""); }, 30, 30, 1.0f, 0.0f },
        { "switch_j",          [] { return std::make_unique<switchObject> (3, 0, 0, "switch_j", juce::JSON::parse ("[\"4/28\"]"), ""); }, 16, 16, 1.0f, 0.0f },
        { "switch_j, caption taller than the switch", [] { return std::make_unique<switchObject> (3, 0, 0, "switch_j", juce::JSON::parse ("[\"4/28\"]"), ""); }, 60, 12, 1.0f, 0.0f },
        { "switch_v",          [] { return std::make_unique<switchObject> (5, 0, 0, "switch_v", juce::JSON::parse ("[\"V\"]"), ""); }, 30, 50, 1.0f, 0.0f },
        { "channel ident",     [] { return std::make_unique<switchObject> (130, 95, 4, "switch_r", juce::var(), ""); }, 30, 16, 1.0f, 0.0f },
        { "small knob",        [] { return std::make_unique<knobObject> (50, 0, 1, "knob_blue", "blue"); }, 16, 16, 1.0f, 0.0f },
        { "big knob",          [] { return std::make_unique<knobObject> (122, 0, 4, "knob_big", "big"); }, 60, 60, 1.0f, 0.0f },
        { "pull switch",       [] { return std::make_unique<knobSwitchObject> (123, 0, 3, "PotSwitch"); }, 30, 20, 1.0f, 0.0f },
        { "fader at the bottom", [] { return std::make_unique<faderObject> (121, 0, 4, "fader"); }, 34, 170, 1.0f, 0.0f },
        { "led",               [] { return std::make_unique<ledObject> (1, 0, 0, "led"); }, 30, 30, 1.0f, 0.0f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::Component parent;
        // The parent is three times the control's size, and the control sits in the middle cell.
        // Anything drawn past its bounds on any side therefore still lands inside the painted
        // image.
        parent.setSize (3 * row.width, 3 * row.height);

        auto object = row.build();
        parent.addAndMakeVisible (*object);
        object->setBounds (row.width, row.height, row.width, row.height);
        object->tolerance = 0.05f;
        object->updateTarget (row.target);
        object->updateValue (row.value);
        // Without the mark showing, the check below would prove nothing, so the test stops here
        // instead.
        ASSERT_TRUE (object->isMismatchShown());

        const auto image = paintedOnClear (parent);
        const auto outside = firstPaintedOutside (image, object->getBounds());
        EXPECT_FALSE (outside.has_value()) << "painted at " << outside.value_or (juce::Point<int>()).toString();
        // With an empty area every painted pixel counts, so this confirms the control drew
        // something at all.
        EXPECT_TRUE (firstPaintedOutside (image, {}).has_value()) << "the control itself is drawn";
    }
}
