/*
 * Checks that the application data folder follows XDG_CONFIG_HOME only when it holds an absolute
 * path, falls back to ".config" under HOME otherwise, and that the program's own folder is a fixed
 * child of it. A small scope guard sets or unsets one environment variable and restores its
 * earlier state on destruction, so each table case runs under one setting and leaves the process
 * environment as it found it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "core/ApplicationDataFolder.h"

namespace
{
    /** Sets an environment variable (or unsets it for nothing) and puts back what it was. */
    class ScopedVariable
    {
    public:
        // The old value is captured before set runs; when the variable was absent, previous stays
        // empty and the destructor unsets it rather than setting it to an empty string.
        ScopedVariable (const char* variableName, std::optional<std::string> value) : name (variableName)
        {
            if (const auto* old = std::getenv (name))
                previous = old;

            set (value);
        }

        ~ScopedVariable() { set (previous); }

    private:
        // nullopt unsets the variable, while an empty string sets it to empty, which the "empty"
        // case relies on as a distinct setting.
        void set (const std::optional<std::string>& value)
        {
            if (value.has_value())
                ::setenv (name, value->c_str(), 1);
            else
                ::unsetenv (name);
        }

        // Points at the caller's characters, so they must outlive this object; every use here
        // passes a string literal.
        const char* name;
        std::optional<std::string> previous;
    };
}

// The XDG base-directory rule: the variable when it holds an absolute path, "~/.config" for anything else.
TEST (ApplicationDataFolder, FollowsXdgConfigHomeOnlyWhenItIsAnAbsolutePath)
{
    struct Case
    {
        const char* what;
        std::optional<std::string> xdgConfigHome;
        const char* expected;
    };

    // The trailing-slash case expects the slash gone from the full path name.
    const Case cases[] = {
        { "absolute, apart from HOME",  "/srv/settings/alice",  "/srv/settings/alice" },
        { "absolute, trailing slash",   "/srv/settings/alice/", "/srv/settings/alice" },
        { "unset",                      std::nullopt,           "/home/alice/.config" },
        { "empty",                      "",                     "/home/alice/.config" },
        { "relative",                   "settings",             "/home/alice/.config" },
        { "a tilde no shell expanded",  "~/settings",           "/home/alice/.config" },
    };

    // HOME is set once, outside the loop, so every fallback case resolves under the same home
    // folder.
    const ScopedVariable home ("HOME", "/home/alice");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Declared inside the loop so each case's value is undone before the next case sets its
        // own.
        const ScopedVariable xdg ("XDG_CONFIG_HOME", c.xdgConfigHome);

        EXPECT_EQ (ApplicationDataFolder::get().getFullPathName(), juce::String (c.expected));
        EXPECT_EQ (ApplicationDataFolder::getProgramFolder().getFullPathName(), juce::String (c.expected) + "/Brisvane");
    }
}
