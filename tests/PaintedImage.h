#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The component and its children painted over black, as they show on the program's dark panels. */
inline juce::Image paintedOnBlack (juce::Component& component)
{
    juce::Image image (juce::Image::RGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    component.paintEntireComponent (g, false);
    return image;
}

/** The component and its children painted into a clear image, so what they leave unpainted stays transparent. */
inline juce::Image paintedOnClear (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}
