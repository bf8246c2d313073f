#pragma once

#include "recall/recallObject.h"

#include <memory>

/**
    A push switch. Its body is white when on and grey when off, its caption comes from the layout, and a red
    veil covers it while it differs from the snapshot. The letter of its type picks the drawing: 'j' the
    track-routing switches with the caption split across a diagonal, 'k' a larger caption, 'v' a caption
    box over a lamp, 'r' the channel ident (dark red with the channel number, never marked).
*/
class switchObject : public recallObject
{
public:
    /** @param labelLines  the caption lines (an array of texts, or void)
        @param colourText  "#rrggbb" for the caption of the 'j', 'k' and 's' switches, or empty */
    switchObject (int objectId, int channel, int section, const juce::String& type,
                  const juce::var& labelLines, const juce::String& colourText);
    ~switchObject() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void updateValue (float newValue) override;

    /** Reads "#rrggbb" as an opaque colour: "FF" prefixed, every hexadecimal digit in order, anything else skipped. */
    static juce::Colour parseColourText (const juce::String& colourText);

    /** A switch is on from this value up. */
    static constexpr double onThreshold = 0.3;

    const int style;
    juce::var label;
    juce::Colour fillColour;
    juce::Colour textColour { 0xff000000 };
    const bool fixedFill;
    juce::Image offImage, onImage;
    juce::Image currentImage;

private:
    juce::String captionText() const;
    void layOutCaption();

    /** The caption (and the ident's number) laid out for the current size while the switch is shown: a page
        paints hundreds of switches, and laying out their text at every paint would cost more than all the
        rest. Hidden switches, the thousands of other channels, keep none. */
    std::unique_ptr<juce::GlyphArrangement> captionGlyphs, numberGlyphs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (switchObject)
};
