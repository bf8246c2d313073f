/*
 * Shows the thumbwheel's position as one character derived from the value. It compares positions
 * rather than raw values, so two values that round to the same step count as equal. updateTarget
 * stores the target's character; updateValue stores the current one and picks the arrow pointing
 * the shorter way. paint() reads both.
 */
#include "recall/thumbObject.h"
#include "recall/RecallImages.h"

const juce::String thumbObject::positionSequence ("123456780I");

namespace
{
    int positionIndex (const juce::String& text)
    {
        // An empty text counts as the first position; a text not in the sequence gives -1.
        return text.isEmpty() ? 0 : thumbObject::positionSequence.indexOf (text);
    }
}

thumbObject::thumbObject (int id, int channelIndex, int sectionIndex, const juce::String& typeText)
    : recallObject (id, channelIndex, sectionIndex, typeText),
      arrowUpImage (RecallImages::get ("thumb_arrow_up")),
      arrowDownImage (RecallImages::get ("thumb_arrow_down"))
{
}

thumbObject::~thumbObject() = default;

juce::String thumbObject::positionForValue (float value)
{
    // Scales to nine steps and rounds: 0.3 gives 2.7, index 3, the character "4". A value of 1.0
    // gives 9, "I". Values beyond 0 to 1 are clamped to the ends.
    const auto index = juce::jlimit (0, positionSequence.length() - 1, juce::roundToInt (value * 9.0f));
    return positionSequence.substring (index, index + 1);
}

bool thumbObject::isForwardShorter (const juce::String& from, const juce::String& to)
{
    const auto a = positionIndex (from);
    const auto b = positionIndex (to);
    // Adding 10 before the modulo keeps both distances from 0 to 9. From "8" (index 7) to "1"
    // (index 0), forward is 3 and back is 7, so the arrow points down.
    const auto forward = ((10 - a + b) % 10 + 10) % 10;
    const auto backward = ((a + 10 - b) % 10 + 10) % 10;
    return forward <= backward;
}

void thumbObject::updateTarget (float newTarget)
{
    recallObject::updateTarget (newTarget);
    targetPositionText = positionForValue (newTarget);
}

void thumbObject::updateValue (float newValue)
{
    currentValue = newValue;
    positionText = positionForValue (newValue);
    mismatch = positionText != targetPositionText;
    hasValue = true;
    arrowImage = isForwardShorter (positionText, targetPositionText) ? arrowDownImage : arrowUpImage;
}

void thumbObject::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto frame = w / 7.0f;
    const juce::Rectangle<float> window (frame, frame, w - 2.0f * frame, h - 2.0f * frame);

    g.reduceClipRegion (getLocalBounds());

    if (isMismatchShown())
    {
        g.setColour (juce::Colour (0xffcc0000));
        g.fillRect (getLocalBounds());
        g.setColour (boxColour);
        g.fillRect (window);
        g.drawImage (arrowImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }
    else
    {
        g.setColour (boxColour);
        g.fillRect (window);
    }

    // The text scales with the page; a wheel drawn on its own (a gallery, a test) scales with itself.
    const auto referenceWidth = getParentComponent() != nullptr ? getParentComponent()->getWidth() : getWidth();

    g.setColour (positionText == "I" ? juce::Colour (0xffa10505) : textColour);
    g.setFont (juce::Font ((float) (referenceWidth / 60), juce::Font::bold));
    g.drawFittedText (positionText, window.toNearestInt(), juce::Justification::centred, 1, 0.0f);
}
