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
    if ((style == 'j' || style == 'k' || style == 's') && colourText.isNotEmpty())
        textColour = parseColourText (colourText);
}

switchObject::~switchObject() = default;

juce::Colour switchObject::parseColourText (const juce::String& colourText)
{
    return juce::Colour ((juce::uint32) ("FF" + colourText).getHexValue32());
}

void switchObject::updateValue (float newValue)
{
    currentValue = newValue;
    mismatch = (double) std::abs (currentValue - targetValue) >= onThreshold;
    hasValue = true;

    const bool on = (double) newValue >= onThreshold;
    currentImage = on ? onImage : offImage;

    if (! fixedFill)
        fillColour = juce::Colour (on ? 0xffffffff : 0xffaaaaaa);
}

juce::String switchObject::captionText() const
{
    juce::String text;

    if (auto* lines = label.getArray())
        for (auto& line : *lines)
            text << line.toString() << "\n";

    return text;
}

void switchObject::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto rw = w - 10.0f;
    auto bh = h - 10.0f;
    auto markArea = getLocalBounds().toFloat();

    if (style == 'v')
    {
        bh = 0.6f * h - 9.0f;
        markArea = markArea.withHeight (0.6f * h);
    }

    if (isMismatchShown() && objectId != unmarkedObjectId && style != 'r')
    {
        g.setColour (juce::Colour (0x99ff0000));
        g.fillRect (markArea);
    }

    g.setColour (fillColour);
    g.fillRect (5.0f, 5.0f, rw, bh);

    g.setFont (juce::Font ((float) (style == 'v' ? getWidth() / 3 : getWidth() / 5), juce::Font::bold));
    g.setColour (textColour);
    const auto caption = captionText();

    if (style == 'j')
    {
        g.setFont (juce::Font (0.28f * w, juce::Font::bold));

        const auto slash = caption.indexOfChar ('/');
        const auto upper = slash > 0 ? caption.substring (0, slash) : juce::String();
        const auto lower = (slash >= 0 ? caption.substring (slash + 1) : caption).dropLastCharacters (1);
        const auto halfW = (int) std::floor (rw / 2.0f);
        const auto halfH = (int) std::floor (bh / 2.0f);

        g.drawText (upper, 5, 5, halfW, halfH, juce::Justification::centredRight, true);
        g.drawText (lower, (int) std::floor (rw / 2.0f + 5.0f), (int) std::floor (bh / 2.0f + 5.0f), halfW, halfH,
                    juce::Justification::centredLeft, true);
        g.drawLine (10.0f, h - 10.0f, w - 10.0f, 10.0f, 1.0f);
    }
    else
    {
        if (style == 'k')
            g.setFont (juce::Font (0.3f * w, juce::Font::bold));

        g.drawFittedText (caption, juce::Rectangle<float> (5.0f, 5.0f, rw, bh).toNearestInt(),
                          juce::Justification::centred, 1, 0.0f);
    }

    if (style == 'v')
    {
        const auto lampSide = (float) (getHeight() / 5);
        g.drawImage (currentImage, juce::Rectangle<float> ((float) (getWidth() / 2 - getHeight() / 10), 0.6f * h, lampSide, lampSide),
                     juce::RectanglePlacement::stretchToFit);
    }
    else if (style == 'r')
    {
        g.setColour (juce::Colour (0xffffffff));
        g.setFont (juce::Font (0.7f * h, juce::Font::bold));
        g.drawText (juce::String (channel + 1), juce::Rectangle<float> (5.0f, 5.0f, rw, bh), juce::Justification::centred, true);
    }
}
