#include "core/ApplicationDataFolder.h"

juce::File ApplicationDataFolder::get()
{
   #if JUCE_LINUX || JUCE_BSD
    // A relative or empty value counts as unset under the rule, rather than being read against whatever the
    // working folder happens to be. A leading "~" is relative too (no shell expanded it), though juce::File
    // would take it for the home folder.
    const auto configured = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});

    if (configured.startsWithChar ('/'))
        return juce::File (configured);

    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
   #else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #endif
}

juce::File ApplicationDataFolder::getProgramFolder (const juce::File& applicationData)
{
    return applicationData.getChildFile ("Brisvane");
}
