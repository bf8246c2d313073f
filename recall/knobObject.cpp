#include "recall/knobObject.h"
#include "recall/RecallImages.h"

knobObject::knobObject (int id, int channelIndex, int sectionIndex, const juce::String& typeText, const juce::String& colour)
    : recallObject (id, channelIndex, sectionIndex, typeText),
      colourName (colour),
      blackImage (RecallImages::knob ("black")),
      orangeImage (RecallImages::knob ("orange")),
      greenImage (RecallImages::knob ("green")),
      brownImage (RecallImages::knob ("brown")),
      blueImage (RecallImages::knob ("blue")),
      grayImage (RecallImages::knob ("gray")),
      tealImage (RecallImages::knob ("teal")),
      redImage (RecallImages::knob ("red")),
      pinkImage (RecallImages::knob ("pink")),
      // Drawn at 80 % opacity. The fade is in the picture rather than the component's alpha: a translucent
      // component is painted through a layer as large as the page's clip, for every knob on show.
      pointerImage (RecallImages::faded ("knob_pointer", 0.8f))
{
    if (colourName == "gray_90")
    {
        knobImage = grayImage;
        angleOffset = juce::MathConstants<float>::halfPi;
    }
    else if (colourName == "gray_3steps")
    {
        knobImage = grayImage;
        angleOffset = juce::MathConstants<float>::pi / 3.0f;
        threeSteps = true;
    }
    else if (isBig())
    {
        knobImage = blueImage;
    }
    else
    {
        knobImage = RecallImages::knob (colourName);
    }

    // The cap lies over the pointer, so only the part of the pointer beyond the cap shows.
    // Both pictures stay inside their turned bounds; clipping to those would make the renderer build an
    // edge table the size of the page's clip for each of them.
    pointerComponent.setImage (pointerImage, juce::RectanglePlacement::centred);
    pointerComponent.setInterceptsMouseClicks (false, false);
    pointerComponent.setPaintingIsUnclipped (true);
    addChildComponent (pointerComponent);

    knobComponent.setImage (knobImage, juce::RectanglePlacement::centred);
    knobComponent.setInterceptsMouseClicks (false, false);
    knobComponent.setPaintingIsUnclipped (true);
    addAndMakeVisible (knobComponent);

    // The big knob's pointer is larger than the knob's own square, and its bar reaches past it.
    if (isBig())
        setPaintingIsUnclipped (false);
}

knobObject::~knobObject() = default;

float knobObject::quantiseThreeSteps (float value)
{
    const auto x = (double) value;

    if (x < 0.33)
        return 1.0f;

    return x <= 0.66 ? 0.5f : 0.0f;
}

void knobObject::updateTarget (float newTarget)
{
    targetValue = threeSteps ? quantiseThreeSteps (newTarget) : newTarget;
    targetAngle = targetValue * fullTurn;
    hasValue = false;
    resized();
}

void knobObject::updateValue (float newValue)
{
    currentValue = threeSteps ? quantiseThreeSteps (newValue) : newValue;
    compareWithTolerance();
    pointerComponent.setVisible (mismatch);
    valueAngle = currentValue * fullTurn;
    hasValue = true;
    resized();
}

void knobObject::resized()
{
    const auto w = getWidth();
    knobSize = isBig() ? (15 * w) / 18 : (11 * w) / 20;
    const auto c = (float) (w / 2);

    knobComponent.setTransform (juce::AffineTransform::rotation (valueAngle - angleOffset, c, c));
    knobComponent.setBounds (w / 2 - knobSize / 2, w / 2 - knobSize / 2, knobSize, knobSize);

    if (! noTarget)
    {
        const auto pointerSize = (3 * knobSize) / 2;
        pointerComponent.setTransform (juce::AffineTransform::rotation (targetAngle - angleOffset, c, c));
        pointerComponent.setBounds (w / 2 - (3 * knobSize) / 4, w / 2 - (3 * knobSize) / 4, pointerSize, pointerSize);
    }
}

void knobObject::paint (juce::Graphics& g)
{
    if (! isMismatchShown())
        return;

    // On a small knob the ring's outer half reaches past the bounds.
    g.reduceClipRegion (getLocalBounds());

    const auto w = getWidth();
    g.setColour (juce::Colour (0x99ff0000));
    g.drawEllipse ((float) (w / 2 - knobSize / 2), (float) (w / 2 - knobSize / 2), (float) knobSize, (float) knobSize,
                   (float) ringThickness);
}
