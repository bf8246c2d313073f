/*
 * Resolves the shared-data folder from the environment first, then from the platform.
 */
#include "app/SharedDataRoot.h"

juce::File getSharedDataRoot()
{
    // An unset variable reads as the empty default, so unset and empty both fall through to the
    // platform folder.
    const auto overridden = juce::SystemStats::getEnvironmentVariable ("BRISVANE_SHARED_ROOT", {});

    if (overridden.isNotEmpty())
        return juce::File (overridden);

   #if JUCE_MAC
    return juce::File ("/Users/Shared");
   #else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #endif
}
