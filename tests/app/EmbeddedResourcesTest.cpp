#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "BinaryData.h"

// A picture drawn in code at build time comes through the whole path: embedded, loaded through the image
// cache, and painted the way an image button fills its shape with a colour.
TEST (EmbeddedResources, DrawnWasteBinIsEmbeddedLoadedAndPainted)
{
    const auto image = juce::ImageCache::getFromMemory (BinaryData::waste_bin_png, BinaryData::waste_bin_pngSize);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 145);
    EXPECT_EQ (image.getHeight(), 143);
    EXPECT_TRUE (image.hasAlphaChannel());

    // Loaded twice, it is the cached image.
    const auto again = juce::ImageCache::getFromMemory (BinaryData::waste_bin_png, BinaryData::waste_bin_pngSize);
    EXPECT_EQ (image.getPixelData(), again.getPixelData());

    juce::Image canvas (juce::Image::ARGB, 145, 143, true);
    {
        juce::Graphics g (canvas);
        g.fillAll (juce::Colours::white);
        g.setColour (juce::Colour (0xffff5000));
        g.drawImageAt (image, 0, 0, true);
    }

    // The lid is filled with the colour; the corners and the slots in the body stay clear.
    const auto lid = canvas.getPixelAt (72, 22);
    EXPECT_EQ (lid.getRed(), 0xff);
    EXPECT_EQ (lid.getGreen(), 0x50);
    EXPECT_EQ (lid.getBlue(), 0x00);
    EXPECT_EQ (canvas.getPixelAt (2, 140), juce::Colours::white);
    EXPECT_EQ (canvas.getPixelAt (2, 2), juce::Colours::white);
    EXPECT_EQ (canvas.getPixelAt (49, 90), juce::Colours::white);
    EXPECT_NE (canvas.getPixelAt (40, 90), juce::Colours::white);
}
