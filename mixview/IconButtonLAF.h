#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The look of the MIX VIEW header buttons: a dark square with a thin outline under the icon,
    lightened by the button's overlay colour on hover and press. */
class IconButtonLAF : public juce::LookAndFeel_V4
{
public:
    IconButtonLAF() = default;
    ~IconButtonLAF() override = default;

    void drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconButtonLAF)
};
