#pragma once

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** Where the screenshot tests write: the folder BRISVANE_SCREENSHOT_DIR names (scripts/screenshots-*.sh
    set it), or none when it is not set. */
inline juce::File screenshotFolder()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("BRISVANE_SCREENSHOT_DIR", {});
    return path.isEmpty() ? juce::File() : juce::File (path);
}

/** Writes the picture as <name>.png into the screenshot folder, made if need be; nothing when there is none. */
inline void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    if (screenshotFolder() == juce::File())
        return;

    const auto file = screenshotFolder().getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk());
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

/** Writes a picture of the component, children included, as <name>.png into the screenshot folder. */
inline void saveScreenshot (juce::Component& component, const juce::String& name)
{
    saveScreenshot (component.createComponentSnapshot (component.getLocalBounds()), name);
}
