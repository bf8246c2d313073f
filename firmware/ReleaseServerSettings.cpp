/*
 * Builds the release-server settings in three layers. First comes the settings file, read only
 * when isPrivateToUser accepts it and capped in size before JSON parsing. Then any non-empty
 * environment variable replaces its field, and finally surrounding whitespace is trimmed from all
 * three. A file that is missing, shared, too large or not a JSON object leaves the fields empty
 * instead of failing, so load itself never reports an error.
 */
#include "firmware/ReleaseServerSettings.h"
#include "core/OutsideFileReader.h"
#include "core/OutsideJson.h"
#include "core/SharedDataRoot.h"

#if JUCE_MAC || JUCE_LINUX || JUCE_BSD
 #include <sys/stat.h>
 #include <unistd.h>
#endif

ReleaseServerSettings ReleaseServerSettings::load (const juce::File& settingsFile)
{
    ReleaseServerSettings settings;

    if (isPrivateToUser (settingsFile))
    {
        // Three short texts: anything larger, or anything JUCE's JSON reader cannot take safely, is no settings file.
        constexpr size_t maxFileSize = 64 * 1024;

        if (const auto bytes = OutsideFileReader::read (settingsFile, maxFileSize))
        {
            if (const auto parsed = OutsideJson::parseObject (bytes->getData(), bytes->getSize(), maxFileSize, {}))
            {
                settings.serverUrl       = parsed->getProperty ("serverUrl", {}).toString();
                settings.repositoryOwner = parsed->getProperty ("repositoryOwner", {}).toString();
                settings.accessToken     = parsed->getProperty ("accessToken", {}).toString();
            }
        }
    }

    // An unset or empty variable keeps the file's value, so the environment can add or replace a
    // setting but never clear one.
    const auto overrideFromEnvironment = [] (const char* name, juce::String& value)
    {
        const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable (name, {});

        if (fromEnvironment.isNotEmpty())
            value = fromEnvironment;
    };

    overrideFromEnvironment ("BRISVANE_RELEASE_URL", settings.serverUrl);
    overrideFromEnvironment ("BRISVANE_RELEASE_OWNER", settings.repositoryOwner);
    overrideFromEnvironment ("BRISVANE_RELEASE_TOKEN", settings.accessToken);

    // Trimming comes after the overrides so that values from both sources lose stray blanks or
    // newlines, for example a token written with a final "\n".
    settings.serverUrl = settings.serverUrl.trim();
    settings.repositoryOwner = settings.repositoryOwner.trim();
    settings.accessToken = settings.accessToken.trim();

    return settings;
}

juce::File ReleaseServerSettings::getDefaultSettingsFile()
{
    return SharedDataRoot::getMainConfigFolder().getChildFile ("release.json");
}

bool ReleaseServerSettings::isPrivateToUser (const juce::File& file)
{
    if (! OutsideFileReader::isRegularFile (file))
        return false;

   #if JUCE_MAC || JUCE_LINUX || JUCE_BSD
    struct stat info;

    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    // The file must belong to the process's real user id and give group and others no permission
    // bits at all. Mode 0600 or 0400 passes; 0640 fails on the group read bit.
    return info.st_uid == getuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
   #else
    // On other platforms no ownership or mode test is made, so any regular file passes.
    return true;
   #endif
}
