#pragma once

#include <juce_core/juce_core.h>

/**
    The folder that holds the system's shared data: the "Brisvane_V3" folder with the main
    configuration and the "Brisvane9K" folder of the mix view.

    It is "/Users/Shared" on macOS and a folder of the user's own elsewhere
    (~/.local/share/BRISVANE/Shared); the environment variable BRISVANE_SHARED_ROOT, when set and
    not empty, names another one, so tests and second set-ups never touch the real data.
*/
class SharedDataRoot
{
public:
    /** The root folder; it may not exist yet. */
    static juce::File get();

    /** The folder "Brisvane_V3" under the root, where "config.json" lives. */
    static juce::File getMainConfigFolder();

    /** The file "Brisvane9K/config.json" under the root. */
    static juce::File getMixViewConfigFile();
};
