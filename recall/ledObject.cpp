#include "recall/ledObject.h"
#include "recall/RecallImages.h"

ledObject::ledObject (int id, int channelIndex, int sectionIndex, const juce::String& typeText)
    : recallObject (id, channelIndex, sectionIndex, typeText),
      ledOnImage (RecallImages::get ("led_on")),
      ledOffImage (RecallImages::get ("led_off")),
      capOnImage (RecallImages::get ("led_cap_on")),
      capOffImage (RecallImages::get ("led_cap_off"))
{
    // Until the first value the LED is unlit over the lit cap, as the console shows it at power-up.
    ledComponent.setImage (ledOffImage, juce::RectanglePlacement::centred);
    capComponent.setImage (capOnImage, juce::RectanglePlacement::centred);

    for (auto* child : { &ledComponent, &capComponent })
    {
        child->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (child);
    }

    // The cap lies below the LED and reaches past the bottom of the square it is laid out in.
    setPaintingIsUnclipped (false);
}

ledObject::~ledObject() = default;

void ledObject::updateValue (float newValue)
{
    currentValue = newValue;
    mismatch = std::abs (currentValue - targetValue) >= limit;
    hasValue = true;

    const bool on = newValue >= limit;
    ledComponent.setImage (on ? ledOnImage : ledOffImage);
    capComponent.setImage (on ? capOnImage : capOffImage);
}

void ledObject::resized()
{
    const auto w = getWidth();
    ledComponent.setBounds ((5 * w) / 12 - w / 4 + 2, 0, w / 2, w / 2);

    const auto s = (95 * ((5 * w) / 6)) / 100;
    capComponent.setBounds (2, w / 2 + w / 48 + 2, s, s);
}

void ledObject::paint (juce::Graphics& g)
{
    if (! isMismatchShown())
        return;

    const auto w = (float) getWidth();
    g.setColour (juce::Colour (0xffcc0000));
    g.fillEllipse (0.0f, (float) (getWidth() / 2), w, w);
}
