/*
 * Draws a push switch: a red veil while a mismatch is shown, a body whose fill and lamp follow the
 * current value, and a caption built from the layout's lines. The type's last character picks the
 * style, fixed at construction. Caption glyphs are laid out at the first paint after a size change
 * or re-show, and are dropped by resized() and when the switch is hidden.
 */
#include "recall/switchObject.h"
#include "recall/RecallImages.h"

namespace
{
    /** The CUE PRE switch stays unmarked whatever its state. */
    constexpr int unmarkedObjectId = 108;
}

switchObject::switchObject (int id, int channelIndex, int sectionIndex, const juce::String& typeText,
                            const juce::var& labelLines, const juce::String& colourText)
    : recallObject (id, channelIndex, sectionIndex, typeText),
      style ((int) typeText.getLastCharacter()),
      label (labelLines),
      fillColour (style == 'r' ? 0xff880000 : 0xffffffff),
      fixedFill (style == 'r'),
      offImage (RecallImages::get ("switch_lamp_off")),
      onImage (RecallImages::get ("switch_lamp_on")),
      currentImage (offImage)
{
    // Only the 'j', 'k' and 's' styles take a caption colour, and only when one is given; the
    // others keep black.
    if ((style == 'j' || style == 'k' || style == 's') && colourText.isNotEmpty())
        textColour = parseColourText (colourText);
}

switchObject::~switchObject() = default;

juce::Colour switchObject::parseColourText (const juce::String& colourText)
{
    // Prefixing "FF" makes the colour opaque; for "#336699" the hex reader skips the '#' and
    // yields 0xFF336699.
    return juce::Colour ((juce::uint32) ("FF" + colourText).getHexValue32());
}

void switchObject::updateValue (float newValue)
{
    currentValue = newValue;
    // The veil and the lamp share the 0.3 threshold: a value of 0.8 against a target of 1 differs
    // by 0.2 and counts as equal, while 0.6 against 1 is a mismatch.
    mismatch = (double) std::abs (currentValue - targetValue) >= onThreshold;
    hasValue = true;

    const bool on = (double) newValue >= onThreshold;
    currentImage = on ? onImage : offImage;

    // The ident's dark red, set in the constructor, stays whatever the state.
    if (! fixedFill)
        fillColour = juce::Colour (on ? 0xffffffff : 0xffaaaaaa);
}

juce::String switchObject::captionText() const
{
    juce::String text;

    // Each line gets a trailing line break, including the last, which the 'j' split drops. A label
    // that is not an array gives an empty caption.
    if (auto* lines = label.getArray())
        for (auto& line : *lines)
            text << line.toString() << "\n";

    return text;
}

void switchObject::resized()
{
    captionGlyphs.reset();
    numberGlyphs.reset();
}

void switchObject::visibilityChanged()
{
    if (! isVisible())
    {
        captionGlyphs.reset();
        numberGlyphs.reset();
    }
}

void switchObject::layOutCaption()
{
    captionGlyphs = std::make_unique<juce::GlyphArrangement>();
    numberGlyphs.reset();

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto rw = w - 10.0f;
    // The 'v' body takes the top 60 % of the height less its margins, leaving the lower part for
    // the lamp; paint() uses the same height.
    const auto bh = style == 'v' ? 0.6f * h - 9.0f : h - 10.0f;
    const auto caption = captionText();

    if (style == 'j')
    {
        // The part before the first "/" goes to the upper left, the rest (less the final line break) to the
        // lower right; without a "/" the whole caption goes to the lower right.
        const juce::Font font (0.28f * w, juce::Font::bold);
        const auto slash = caption.indexOfChar ('/');
        const auto upper = slash > 0 ? caption.substring (0, slash) : juce::String();
        // For "IN/OUT\n" the upper half gets "IN" and the lower "OUT"; a leading "/" leaves the
        // upper half empty and gives the rest to the lower.
        const auto lower = (slash >= 0 ? caption.substring (slash + 1) : caption).dropLastCharacters (1);
        const auto halfW = std::floor (rw / 2.0f);
        const auto halfH = std::floor (bh / 2.0f);

        captionGlyphs->addCurtailedLineOfText (font, upper, 0.0f, 0.0f, halfW, true);
        captionGlyphs->justifyGlyphs (0, captionGlyphs->getNumGlyphs(), 5.0f, 5.0f, halfW, halfH, juce::Justification::centredRight);

        juce::GlyphArrangement lowerGlyphs;
        lowerGlyphs.addCurtailedLineOfText (font, lower, 0.0f, 0.0f, halfW, true);
        lowerGlyphs.justifyGlyphs (0, lowerGlyphs.getNumGlyphs(), std::floor (rw / 2.0f + 5.0f), std::floor (bh / 2.0f + 5.0f),
                                   halfW, halfH, juce::Justification::centredLeft);
        captionGlyphs->addGlyphArrangement (lowerGlyphs);
    }
    else
    {
        const auto height = style == 'k' ? 0.3f * w : (float) (style == 'v' ? getWidth() / 3 : getWidth() / 5);
        const auto area = juce::Rectangle<float> (5.0f, 5.0f, rw, bh).toNearestInt();

        if (caption.isNotEmpty() && ! area.isEmpty())
            captionGlyphs->addFittedText (juce::Font (height, juce::Font::bold), caption, (float) area.getX(), (float) area.getY(),
                                         (float) area.getWidth(), (float) area.getHeight(), juce::Justification::centred, 1, 0.0f);
    }

    if (style == 'r')
    {
        numberGlyphs = std::make_unique<juce::GlyphArrangement>();
        numberGlyphs->addCurtailedLineOfText (juce::Font (0.7f * h, juce::Font::bold), juce::String (channel + 1), 0.0f, 0.0f, rw, true);
        numberGlyphs->justifyGlyphs (0, numberGlyphs->getNumGlyphs(), 5.0f, 5.0f, rw, bh, juce::Justification::centred);
    }
}

void switchObject::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    auto markArea = getLocalBounds().toFloat();
    auto bh = h - 10.0f;

    if (style == 'v')
    {
        bh = 0.6f * h - 9.0f;
        markArea = markArea.withHeight (0.6f * h);
    }

    // A caption or channel number too large for a small switch is cut at its edge.
    g.reduceClipRegion (getLocalBounds());

    // Neither the ident nor the CUE PRE switch ever gets the veil.
    if (isMismatchShown() && objectId != unmarkedObjectId && style != 'r')
    {
        g.setColour (juce::Colour (0x99ff0000));
        g.fillRect (markArea);
    }

    g.setColour (fillColour);
    g.fillRect (5.0f, 5.0f, w - 10.0f, bh);

    // A hidden or resized switch has no layout, so it pays for one at its next paint.
    if (captionGlyphs == nullptr)
        layOutCaption();

    g.setColour (textColour);
    captionGlyphs->draw (g);

    if (style == 'j')
        g.drawLine (10.0f, h - 10.0f, w - 10.0f, 10.0f, 1.0f);

    if (style == 'v')
    {
        const auto lampSide = (float) (getHeight() / 5);
        // A square lamp a fifth of the height, centred horizontally just below the caption box.
        g.drawImage (currentImage, juce::Rectangle<float> ((float) (getWidth() / 2 - getHeight() / 10), 0.6f * h, lampSide, lampSide),
                     juce::RectanglePlacement::stretchToFit);
    }
    else if (numberGlyphs != nullptr)
    {
        g.setColour (juce::Colour (0xffffffff));
        numberGlyphs->draw (g);
    }
}
