/*
 * Looks up embedded PNG resources by name and decodes them through the image cache. Faded copies
 * are made once and cached under a key built from the name and the alpha. Section and knob
 * pictures are chosen from fixed lists of names.
 */
#include "recall/RecallImages.h"
#include "BinaryData.h"

juce::Image RecallImages::get (const char* name)
{
    int size = 0;

    // The resource name adds "_png" to the given name; "fader_cap" looks up "fader_cap_png".
    if (const auto* data = BinaryData::getNamedResource ((juce::String (name) + "_png").toRawUTF8(), size))
        return juce::ImageCache::getFromMemory (data, size);

    return {};
}

juce::Image RecallImages::faded (const char* name, float alpha)
{
    // The cache key combines the name and the alpha, so each pair is faded only once.
    const auto hashCode = (juce::int64) (juce::String (name) + "@" + juce::String (alpha)).hashCode64();
    auto image = juce::ImageCache::getFromHashCode (hashCode);

    if (! image.isValid())
    {
        // The faded picture is a copy, so multiplying its alpha leaves the shared cached original
        // unchanged.
        image = get (name).createCopy();

        if (image.isValid())
        {
            image.multiplyAllAlphas (alpha);
            juce::ImageCache::addImageToCache (image, hashCode);
        }
    }

    return image;
}

juce::Image RecallImages::section (int index)
{
    static const char* const names[] = { "section_assign", "section_dynamics", "section_eq", "section_cues", "section_monitor" };
    // Indices 0 to 4 map to the five section names; any other index gives a null image.
    return juce::isPositiveAndBelow (index, (int) std::size (names)) ? get (names[index]) : juce::Image();
}

juce::Image RecallImages::knob (const juce::String& colourName)
{
    static const juce::StringArray colours { "black", "orange", "green", "brown", "blue", "gray", "teal", "red", "pink" };
    // Only the nine listed colours have a picture; any other name gives a null image without a
    // lookup.
    return colours.contains (colourName) ? get (("knob_" + colourName).toRawUTF8()) : juce::Image();
}
