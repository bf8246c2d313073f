/*
 * Picks the shared data root from an override variable or the platform default, and derives both
 * config locations beneath it on every call.
 */
#include "core/SharedDataRoot.h"

juce::File SharedDataRoot::get()
{
    auto overridden = juce::SystemStats::getEnvironmentVariable ("BRISVANE_SHARED_ROOT", {});

    // A relative override resolves against the current working directory at call time.
    if (overridden.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (overridden);

   #if JUCE_MAC
    return juce::File ("/Users/Shared");
   #else
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
               .getChildFile (".local/share/BRISVANE/Shared");
   #endif
}

juce::File SharedDataRoot::getMainConfigFolder()
{
    return get().getChildFile ("Brisvane_V3");
}

juce::File SharedDataRoot::getMixViewConfigFile()
{
    return get().getChildFile ("Brisvane9K").getChildFile ("config.json");
}
