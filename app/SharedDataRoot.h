#pragma once

#include <juce_core/juce_core.h>

/**
    The folder under which the program keeps the data its users share ("Brisvane_V3" and its projects).

    "/Users/Shared" on macOS; elsewhere the user's application-data folder. The environment variable
    BRISVANE_SHARED_ROOT, when set and not empty, overrides both, so tests never touch the real one.
*/
juce::File getSharedDataRoot();
