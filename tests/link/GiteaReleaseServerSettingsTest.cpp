#include <gtest/gtest.h>

#include "FreshTestProcess.h"
#include "SpecialFiles.h"
#include "firmware/ReleaseServerSettings.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

    /** A terminal of this test's own (a pseudo-terminal's far end): a device of the user, mode 0600, that
        passes the privacy check like a settings file, and whose read waits for typing that never comes. */
    class PrivateTerminal
    {
    public:
        PrivateTerminal()
            : controller (::posix_openpt (O_RDWR | O_NOCTTY))
        {
            if (controller >= 0 && ::grantpt (controller) == 0 && ::unlockpt (controller) == 0)
                if (const auto* name = ::ptsname (controller))
                    if (::chmod (name, 0600) == 0)
                        path = name;
        }

        ~PrivateTerminal()
        {
            if (controller >= 0)
                ::close (controller);
        }

        /** The device's path; empty when none could be made. */
        std::string path;

    private:
        const int controller;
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
    BRISVANE_RUN_IN_FRESH_PROCESS (60)

    // Both are the user's and no one else's, so only their not being regular files keeps them from being read:
    // the FIFO's open() would wait for a writer and the terminal's read for typing, both for good.
    const PrivateTerminal terminal;
    ASSERT_FALSE (terminal.path.empty()) << "no pseudo-terminal";

    for (const auto& kind : { juce::String ("fifo"), "link to " + juce::String (terminal.path) })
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
