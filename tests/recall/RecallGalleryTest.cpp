/*
 * Builds every recall control kind twice on one page, once with its value equal to its target and
 * once away from it, and checks that each reports a mismatch only on the second row. The page is
 * then painted over a section panel image. When an environment variable names a file, the picture
 * is written out as a PNG for viewing. A second case checks that each embedded picture loads at
 * its stated pixel size, and spot-checks the knob pointer and the mark on a section panel.
 */
#include <gtest/gtest.h>
#include "recall/RecallImages.h"
#include "recall/faderObject.h"
#include "recall/knobObject.h"
#include "recall/knobSwitchObject.h"
#include "recall/ledObject.h"
#include "recall/switchObject.h"
#include "recall/thumbObject.h"

#include <memory>

// Every control kind, matched (top row) and mismatched (bottom row), over a section panel. Set
// BRISVANE_GALLERY to a file name to keep the picture for a look.
TEST (RecallGallery, EveryKindMatchedAndMismatched)
{
    juce::Component page;
    page.setSize (1024, 420);

    // build returns a fresh object on each call, so the same kind can appear in both rows; target
    // and value are the two positions compared on the bottom row.
    struct Item { std::function<std::unique_ptr<recallObject>()> build; int w, h; float target, value; };

    const std::vector<Item> items {
        { [] { return std::make_unique<knobObject> (50, 0, 1, "knob_blue", "blue"); }, 68, 68, 0.3f, 0.8f },
        { [] { return std::make_unique<knobObject> (49, 0, 1, "knob_red", "red"); }, 68, 68, 0.0f, 0.5f },
        { [] { return std::make_unique<knobObject> (48, 0, 1, "knob_orange", "orange"); }, 68, 68, 1.0f, 0.2f },
        { [] { return std::make_unique<knobObject> (67, 0, 2, "knob_pink", "pink"); }, 68, 68, 0.5f, 0.9f },
        { [] { return std::make_unique<knobObject> (122, 0, 4, "knob_big", "big"); }, 68, 68, 0.5f, 0.1f },
        { [] { return std::make_unique<knobObject> (1, 0, 1, "knob_gray_3steps", "gray_3steps"); }, 68, 68, 0.9f, 0.1f },
        { [] { return std::make_unique<switchObject> (3, 0, 0, "switch_j", juce::JSON::parse ("[\"4/28\"]"), ""); }, 27, 27, 1.0f, 0.0f },
        { [] { return std::make_unique<switchObject> (26, 0, 0, "switch_k", juce::JSON::parse ("[\"FX\",\"00\"]"), ""); }, 34, 34, 0.0f, 1.0f },
        { [] { return std::make_unique<switchObject> (61, 0, 1, "switch_k", juce::JSON::parse ("[\"MON\"]"), "#ff1900"); }, 34, 34, 1.0f, 0.0f },
        { [] { return std::make_unique<switchObject> (42, 0, 1, "switch_h", juce::JSON::parse ("[\"FLIP\"]"), ""); }, 56, 33, 0.0f, 1.0f },
        { [] { return std::make_unique<switchObject> (116, 0, 4, "switch_s", juce::JSON::parse ("[\"SOLO\"]"), "#006c08"); }, 50, 50, 1.0f, 0.0f },
        { [] { return std::make_unique<switchObject> (5, 0, 0, "switch_v", juce::JSON::parse ("[\"V\"]"), ""); }, 34, 56, 0.0f, 1.0f },
        { [] { return std::make_unique<switchObject> (130, 11, 4, "switch_r", juce::var(), ""); }, 91, 50, 0.0f, 1.0f },
        { [] { return std::make_unique<thumbObject> (132, 0, 4, "switch_g"); }, 30, 30, 0.0f, 0.5f },
        { [] { return std::make_unique<knobSwitchObject> (123, 0, 3, "PotSwitch"); }, 30, 30, 0.0f, 1.0f },
        { [] { return std::make_unique<ledObject> (1, 0, 0, "led"); }, 40, 40, 0.0f, 1.0f },
        { [] { return std::make_unique<faderObject> (121, 0, 4, "fader"); }, 34, 170, 0.2f, 0.8f },
    };

    std::vector<std::unique_ptr<recallObject>> objects;

    for (int row = 0; row < 2; ++row)
    {
        int x = 8;

        for (auto& item : items)
        {
            auto object = item.build();
            // With a tolerance of 0.05, every bottom-row pair is far enough apart to count as a
            // mismatch; the closest pairs, the pink and big knobs, differ by 0.4.
            object->tolerance = 0.05f;
            object->setBounds (x, 10 + row * 205, item.w, item.h);
            // Target is set before value, and the top row passes the target itself as the value so
            // that the two are equal.
            object->updateTarget (item.target);
            object->updateValue (row == 0 ? item.target : item.value);
            page.addAndMakeVisible (*object);
            EXPECT_EQ (object->isMismatchShown(), row == 1) << object->type;
            // Items are placed left to right with 8-pixel gaps: the last one, the fader, starts at
            // x = 970 and ends at 1004, inside the 1024-wide page, and the second row starts at y
            // = 215.
            x += item.w + 8;
            objects.push_back (std::move (object));
        }
    }

    juce::Image image (juce::Image::RGB, page.getWidth(), page.getHeight(), true);
    {
        juce::Graphics g (image);
        // The section panel is stretched over the whole page first, so the controls paint on top
        // of it.
        g.drawImage (RecallImages::section (1), image.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        page.paintEntireComponent (g, false);
    }

    if (const auto out = juce::SystemStats::getEnvironmentVariable ("BRISVANE_GALLERY", {}); out.isNotEmpty())
    {
        juce::File file (out);
        // FileOutputStream appends to an existing file, so the old file is deleted first to get a
        // clean PNG.
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    }

    // Each object is detached from the page before the vector and the page go out of scope.
    for (auto& object : objects)
        page.removeChildComponent (object.get());
}

TEST (RecallGallery, EveryPictureIsEmbeddedAtItsSize)
{
    struct Row { const char* name; int w, h; };
    // The five section panels come first, followed by the knob, switch, thumb, fader and led
    // pictures and the bin icon.
    const Row rows[] = {
        { "section_assign", 345, 1356 }, { "section_dynamics", 344, 1350 }, { "section_eq", 344, 1350 },
        { "section_cues", 349, 1347 }, { "section_monitor", 345, 1350 },
        { "knob_black", 100, 100 }, { "knob_orange", 100, 100 }, { "knob_green", 100, 100 }, { "knob_brown", 100, 100 },
        { "knob_blue", 100, 100 }, { "knob_gray", 100, 100 }, { "knob_teal", 100, 100 }, { "knob_red", 100, 100 },
        { "knob_pink", 74, 74 }, { "knob_pointer", 200, 200 }, { "switch_lamp_off", 15, 15 }, { "switch_lamp_on", 15, 15 },
        { "thumb_arrow_up", 40, 72 }, { "thumb_arrow_down", 40, 72 }, { "fader_cap", 106, 267 },
        { "led_on", 26, 26 }, { "led_off", 26, 26 }, { "led_cap_on", 24, 24 }, { "led_cap_off", 24, 24 },
        { "waste_bin", 145, 143 },
    };

    for (auto& row : rows)
    {
        const auto image = RecallImages::get (row.name);
        ASSERT_TRUE (image.isValid()) << row.name;
        EXPECT_EQ (image.getWidth(), row.w) << row.name;
        EXPECT_EQ (image.getHeight(), row.h) << row.name;
    }

    // The pointer shows only beyond the cap: transparent but for its bar to the lower left.
    const auto pointer = RecallImages::get ("knob_pointer");
    EXPECT_EQ (pointer.getPixelAt (150, 50).getAlpha(), 0);
    EXPECT_GT (pointer.getPixelAt (40, 160).getGreen(), 0xc0);

    // Each section panel is marked where the layout's first control of the strip sits.
    const auto routing = RecallImages::section (0);
    // Layout coordinates are scaled from the 320 × 1280 strip to the 345 × 1356 panel, so the
    // first control at (50, 50) lands at x = 53 and y = 52 after truncation.
    const auto y = (int) (50.0f / 1280.0f * 1356.0f);
    // The marked pixel must differ from a pixel near the left edge of the same row.
    EXPECT_NE (routing.getPixelAt ((int) (50.0f / 320.0f * 345.0f), y), routing.getPixelAt (8, y));
}
