#pragma once

#include <juce_core/juce_core.h>

/**
    Where the firmware releases are published and how to reach them: the release server's URL, the
    repository owner and the access token.

    They are run-time settings, never built into the program: each comes from its environment variable
    (BRISVANE_RELEASE_URL, BRISVANE_RELEASE_OWNER, BRISVANE_RELEASE_TOKEN) when that is set, else from the
    settings file, a JSON object with the keys "serverUrl", "repositoryOwner" and "accessToken". The file is
    used only when no one but its owner may read or write it (mode 0600), because it holds the token.
    Missing settings stay empty, which the release checker reports as not configured.
*/
class ReleaseServerSettings
{
public:
    juce::String serverUrl;
    juce::String repositoryOwner;
    juce::String accessToken;

    /** Reads the settings from the environment and the given settings file. */
    static ReleaseServerSettings load (const juce::File& settingsFile = getDefaultSettingsFile());

    /** "release.json" in the "Brisvane_V3" folder of the shared-data root. */
    static juce::File getDefaultSettingsFile();

    /** True when the file exists and only its owner, who is this process's user, has any access to it. */
    static bool isPrivateToUser (const juce::File& file);
};
