/*
 * Keeps the map behind DrawingRegistry: add stores a drawing under its name, find looks one up,
 * and render draws the found drawing over the whole of a new transparent ARGB image.
 */
#include "DrawingRegistry.h"

#include <map>

namespace
{
    std::map<juce::String, DrawingRegistry::Drawing>& drawings()
    {
        // Built on first use, so registrations from any file's static initialisers find it ready.
        static std::map<juce::String, DrawingRegistry::Drawing> registered;
        return registered;
    }
}

bool DrawingRegistry::add (const juce::String& name, Drawing drawing)
{
    // A name registered twice trips this assertion in debug builds; otherwise the later drawing
    // replaces the earlier one.
    jassert (drawings().count (name) == 0);
    drawings()[name] = std::move (drawing);
    return true;
}

const DrawingRegistry::Drawing* DrawingRegistry::find (const juce::String& name)
{
    const auto found = drawings().find (name);
    return found != drawings().end() ? &found->second : nullptr;
}

juce::Image DrawingRegistry::render (const juce::String& name, int width, int height)
{
    const auto* drawing = find (name);

    // Unknown names and zero or negative sizes give an invalid image, which the generator reports
    // as an error.
    if (drawing == nullptr || width <= 0 || height <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    (*drawing) (g, image.getBounds().toFloat());
    return image;
}
