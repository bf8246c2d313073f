#include <gtest/gtest.h>

#include "SpecialFiles.h"
#include "firmware/ReleaseServerSettings.h"

#include <cstdlib>
#include <sys/stat.h>

namespace
{
    /** Sets or clears an environment variable for one test and restores it afterwards. */
    class ScopedEnvironmentVariable
    {
    public:
        ScopedEnvironmentVariable (const char* nameToSet, const char* value) : name (nameToSet)
        {
            if (auto* old = std::getenv (name))
                previous = std::string (old), hadPrevious = true;

            if (value != nullptr)
                setenv (name, value, 1);
            else
                unsetenv (name);
        }

        ~ScopedEnvironmentVariable()
        {
            if (hadPrevious)
                setenv (name, previous.c_str(), 1);
            else
                unsetenv (name);
        }

    private:
        const char* name;
        std::string previous;
        bool hadPrevious = false;
    };

    class ReleaseServerSettingsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            root.createDirectory();
            settingsFile = root.getChildFile ("Brisvane_V3").getChildFile ("release.json");
            settingsFile.getParentDirectory().createDirectory();
        }

        void TearDown() override { root.deleteRecursively(); }

        void writeSettingsFile (int mode)
        {
            ASSERT_TRUE (settingsFile.replaceWithText (R"({"serverUrl": "https://releases.example/", "repositoryOwner": "zol",
                                                          "accessToken": "0123456789abcdef0123456789abcdef01234567"})"));
            ASSERT_EQ (chmod (settingsFile.getFullPathName().toRawUTF8(), (mode_t) mode), 0);
        }

        juce::File root { juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("brisvane-settings-test-" + juce::Uuid().toString()) };
        juce::File settingsFile;

        ScopedEnvironmentVariable sharedRoot { "BRISVANE_SHARED_ROOT", root.getFullPathName().toRawUTF8() };
        ScopedEnvironmentVariable url { "BRISVANE_RELEASE_URL", nullptr };
        ScopedEnvironmentVariable owner { "BRISVANE_RELEASE_OWNER", nullptr };
        ScopedEnvironmentVariable token { "BRISVANE_RELEASE_TOKEN", nullptr };
    };
}

TEST_F (ReleaseServerSettingsTest, TheFileLivesUnderTheSharedDataRoot)
{
    EXPECT_EQ (ReleaseServerSettings::getDefaultSettingsFile(), settingsFile);
}

TEST_F (ReleaseServerSettingsTest, NothingConfiguredGivesEmptySettings)
{
    const auto settings = ReleaseServerSettings::load();
    EXPECT_TRUE (settings.serverUrl.isEmpty());
    EXPECT_TRUE (settings.repositoryOwner.isEmpty());
    EXPECT_TRUE (settings.accessToken.isEmpty());
}

TEST_F (ReleaseServerSettingsTest, APrivateFileIsRead)
{
    writeSettingsFile (0600);
    const auto settings = ReleaseServerSettings::load();
    EXPECT_EQ (settings.serverUrl, "https://releases.example/");
    EXPECT_EQ (settings.repositoryOwner, "zol");
    EXPECT_EQ (settings.accessToken, "0123456789abcdef0123456789abcdef01234567");
}

TEST_F (ReleaseServerSettingsTest, AFileOthersMayReadIsIgnored)
{
    for (auto mode : { 0644, 0640, 0606, 0660 })
    {
        writeSettingsFile (mode);
        EXPECT_TRUE (ReleaseServerSettings::load().accessToken.isEmpty()) << std::oct << mode;
    }
}

TEST_F (ReleaseServerSettingsTest, APrivateFifoOrDeviceLinkIsNoSettingsFileAndIsNotOpened)
{
    for (const auto* kind : SpecialFiles::kinds)
    {
        ASSERT_TRUE (SpecialFiles::put (settingsFile, kind)) << kind;
        EXPECT_TRUE (ReleaseServerSettings::load().accessToken.isEmpty()) << kind;
    }
}

TEST_F (ReleaseServerSettingsTest, TheEnvironmentOverridesTheFile)
{
    writeSettingsFile (0600);
    ScopedEnvironmentVariable envUrl { "BRISVANE_RELEASE_URL", "http://127.0.0.1:3000" };
    ScopedEnvironmentVariable envToken { "BRISVANE_RELEASE_TOKEN", "fedcba" };

    const auto settings = ReleaseServerSettings::load();
    EXPECT_EQ (settings.serverUrl, "http://127.0.0.1:3000");
    EXPECT_EQ (settings.repositoryOwner, "zol");
    EXPECT_EQ (settings.accessToken, "fedcba");
}
