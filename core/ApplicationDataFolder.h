#pragma once

#include <juce_core/juce_core.h>

/**
    The user's application-data folder, where the program keeps what it fetches for this user (the firmware
    downloads and the kept image).

    On Linux it follows the XDG base-directory rule, as the user's other programs do: $XDG_CONFIG_HOME when it
    is set to an absolute path, otherwise "~/.config". JUCE's userApplicationDataDirectory looks only into
    "~/.config/user-dirs.dirs" and never at the variable, so it is not used there.
*/
class ApplicationDataFolder
{
public:
    /** The application-data folder; it may not exist yet. */
    static juce::File get();

    /** The program's own folder, "Brisvane", inside the given application-data folder. */
    static juce::File getProgramFolder (const juce::File& applicationData = get());
};
