#pragma once

#include "ChildStartUp.h"

#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

/** An X server of the test's own that no client has reached yet and no window manager runs on, as in a kiosk's
    session or one whose window manager starts late: Xvfb on a display number it picks itself, ended with this
    object. Its atoms are only those the X protocol predefines until a client creates more. */
class BareXServer
{
public:
    BareXServer()
    {
        int fds[2] = { -1, -1 };

        if (::pipe (fds) != 0)
            return;

        const auto numberFd = std::to_string (fds[1]);
        std::vector<std::string> arguments { "Xvfb", "-displayfd", numberFd, "-screen", "0", "1920x1080x24", "-nolisten", "tcp" };
        std::vector<char*> argv;

        for (auto& a : arguments)
            argv.push_back (a.data());

        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addclose (&actions, fds[0]);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

        if (posix_spawnp (&pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);

        // Xvfb writes its display number once it takes connections; a server that fails closes the pipe.
        std::string number;
        pollfd reader { fds[0], POLLIN, 0 };

        while (pid > 0 && ::poll (&reader, 1, patientWaitMs) > 0)
        {
            char c = 0;

            if (::read (fds[0], &c, 1) != 1 || c == '\n')
                break;

            number += c;
        }

        ::close (fds[0]);

        if (! number.empty())
            name = ":" + juce::String (number);
    }

    ~BareXServer()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
        }
    }

    /** Kills the server at once, as a crash does, or a logout that ends it before any signal reaches its clients;
        returns once it has gone. */
    void kill()
    {
        if (pid <= 0)
            return;

        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        pid = -1;
    }

    /** The display's name, such as ":3"; empty when no server started. */
    const juce::String& getName() const noexcept   { return name; }

private:
    pid_t pid = -1;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (BareXServer)
};
