#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include "ScopedIpcPipe.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    /** The real program, started with its own environment and watched by process id. */
    class AppProcess
    {
    public:
        /** Starts the program; its standard error goes to errorFile when one is given. With ownVarTmp it runs in
            a mount namespace of its own with an empty /var/tmp, where its single-instance lock meets no other
            copy of the program (needs root); the process watched is still the program itself. */
        AppProcess (const juce::StringPairArray& extraEnvironment, const juce::File& errorFile = {}, bool ownVarTmp = false)
        {
            juce::StringArray lines;

            for (auto** e = environ; *e != nullptr; ++e)
            {
                const auto line = juce::String::fromUTF8 (*e);

                if (! extraEnvironment.containsKey (line.upToFirstOccurrenceOf ("=", false, false)))
                    lines.add (line);
            }

            for (auto& key : extraEnvironment.getAllKeys())
                lines.add (key + "=" + extraEnvironment[key]);

            std::vector<std::string> storage;
            for (auto& l : lines)
                storage.push_back (l.toStdString());

            std::vector<char*> envp;
            for (auto& s : storage)
                envp.push_back (s.data());
            envp.push_back (nullptr);

            std::string program (BRISVANE_APP_BINARY);
            std::vector<std::string> arguments { program };

            // unshare and the shell exec into the program, which keeps their process id.
            if (ownVarTmp)
                arguments = { "/usr/bin/unshare", "-m", "/bin/sh", "-c", "mount -t tmpfs tmpfs /var/tmp && exec \"$0\"", program };

            std::vector<char*> argv;
            for (auto& a : arguments)
                argv.push_back (a.data());
            argv.push_back (nullptr);
            const auto path = arguments.front();

            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init (&actions);
            const auto errorPath = errorFile.getFullPathName().toStdString();

            if (errorFile != juce::File())
                posix_spawn_file_actions_addopen (&actions, 2, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

            if (posix_spawn (&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
                pid = -1;

            posix_spawn_file_actions_destroy (&actions);
        }

        ~AppProcess()
        {
            if (pid > 0 && ! exited)
            {
                ::kill (pid, SIGKILL);
                waitpid (pid, nullptr, 0);
            }
        }

        bool started() const  { return pid > 0; }
        pid_t getPid() const  { return pid; }

        /** Waits for the process to end; false on time-out. */
        bool waitForExit (int timeoutMs)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

            while (juce::Time::getMillisecondCounter() < end)
            {
                int status = 0;

                if (waitpid (pid, &status, WNOHANG) == pid)
                {
                    exited = true;
                    exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
                    return true;
                }

                juce::Thread::sleep (10);
            }

            return false;
        }

        bool isRunning()
        {
            int status = 0;
            return ! exited && waitpid (pid, &status, WNOHANG) == 0;
        }

        int exitCode = -1;

    private:
        pid_t pid = -1;
        bool exited = false;
    };

    juce::String run (const juce::String& command)
    {
        juce::ChildProcess child;

        if (! child.start (juce::StringArray { "/bin/sh", "-c", command }))
            return {};

        auto output = child.readAllProcessOutput();
        child.waitForProcessToFinish (10000);
        return output;
    }

    /** The id of the window named "BRISVANE" that the process itself mapped, once it is mapped; empty on
        time-out. Without --all xdotool takes a window that meets any one condition, such as another test's
        window of the same name.
    */
    juce::String waitForMainWindow (pid_t pid, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (juce::Time::getMillisecondCounter() < end)
        {
            auto ids = juce::StringArray::fromLines (run ("xdotool search --all --onlyvisible --pid " + juce::String (pid)
                                                          + " --name '^BRISVANE$' 2>/dev/null").trim());
            ids.removeEmptyStrings();

            if (! ids.isEmpty())
                return ids[0];

            juce::Thread::sleep (50);
        }

        return {};
    }

    juce::Point<int> windowSize (const juce::String& windowId)
    {
        const auto info = run ("xwininfo -id " + windowId);
        const auto width = info.fromFirstOccurrenceOf ("Width:", false, false).trim().getIntValue();
        const auto height = info.fromFirstOccurrenceOf ("Height:", false, false).trim().getIntValue();
        return { width, height };
    }

    /** The program allows one instance per machine; wait until no other one (another test, a user) runs. */
    bool waitUntilNoInstanceRuns (int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (juce::Time::getMillisecondCounter() < end)
        {
            juce::InterProcessLock lock ("juceAppLock_BRISVANE");

            if (lock.enter (0))
            {
                lock.exit();
                return true;
            }

            juce::Thread::sleep (100);
        }

        return false;
    }

    /** What the real program is started with in these tests: a shared-data root of the test's own, a plug-in
        pipe of its own and a 96-channel stand-in console that logs every frame it receives. */
    struct ProgramSurroundings
    {
        explicit ProgramSurroundings (const juce::String& pipePrefix)
            : pipe { pipePrefix }
        {
            environment.set ("BRISVANE_SHARED_ROOT", root.getFullPathName());
            environment.set ("BRISVANE_IPC_PIPE", pipe.name);
            environment.set ("BRISVANE_SIMULATED_CONSOLE", "Quorvella SSL9K:96");
            environment.set ("BRISVANE_STANDIN_LOG", log.getFullPathName());
        }

        juce::TemporaryFile rootHolder;
        const juce::File root = rootHolder.getFile();
        const bool rootMade = root.createDirectory().wasOk();
        const juce::File log = root.getChildFile ("standin-log.txt");
        ScopedIpcPipe pipe;
        juce::StringPairArray environment;
    };
}

// One test for everything that needs the real program, so two of them never compete for the one instance.
TEST (ApplicationProcess, FirstStartWindowSingleInstanceAndGoodbyeToTheConsole)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run -a)";

    ASSERT_FALSE (run ("which xdotool xwininfo").isEmpty());
    ASSERT_TRUE (waitUntilNoInstanceRuns (60000)) << "another BRISVANE keeps running";

    ProgramSurroundings surroundings { "brisvane_process" };
    ASSERT_TRUE (surroundings.rootMade);
    const auto& root = surroundings.root;
    const auto& log = surroundings.log;
    const auto& environment = surroundings.environment;

    AppProcess first (environment);
    ASSERT_TRUE (first.started());

    const auto windowId = waitForMainWindow (first.getPid(), 20000);
    ASSERT_TRUE (windowId.isNotEmpty()) << "no BRISVANE window appeared";

    // The window is mapped before its content sizes it; a slow (sanitised) build shows that moment.
    const auto sizeDeadline = juce::Time::getMillisecondCounter() + 10000;

    while (windowSize (windowId) != juce::Point<int> (1024, 760) && juce::Time::getMillisecondCounter() < sizeDeadline)
        juce::Thread::sleep (100);

    EXPECT_EQ (windowSize (windowId), juce::Point<int> (1024, 760));
    EXPECT_TRUE (root.getChildFile ("Brisvane_V3/config.json").existsAsFile());

    // Both links of the first instance have opened the console's ports by now or soon.
    const auto linksOpen = [&log]
    {
        return juce::StringArray::fromLines (log.loadFileAsString()).joinIntoString ("\n").contains ("open-out 4");
    };

    for (int i = 0; i < 100 && ! linksOpen(); ++i)
        juce::Thread::sleep (50);

    ASSERT_TRUE (linksOpen()) << log.loadFileAsString();

    {
        const auto errorFile = root.getChildFile ("second-stderr.txt");
        AppProcess second (environment, errorFile);
        ASSERT_TRUE (second.started());

        // It ends by itself, without a window or the console: the time given only keeps a second instance
        // that runs on from holding the test.
        ASSERT_TRUE (second.waitForExit (20000)) << "the second instance did not end";
        EXPECT_EQ (second.exitCode, 0);

        // A user who started it from a terminal learns why no window opened, in one line.
        const auto errorLines = juce::StringArray::fromLines (errorFile.loadFileAsString());
        const juce::String expected = "BRISVANE is already running: only one instance can run at a time, so this start ends here";
        int saidSo = 0;

        for (auto& line : errorLines)
            saidSo += line == expected ? 1 : 0;

        EXPECT_EQ (saidSo, 1) << errorFile.loadFileAsString();
    }

    EXPECT_TRUE (first.isRunning());
    EXPECT_EQ (windowSize (windowId), juce::Point<int> (1024, 760));
    EXPECT_FALSE (log.loadFileAsString().contains ("open-out 5")) << "the second instance opened the console";

    // The quit request (SIGINT on Linux) ends the message loop and deletes the window.
    ::kill (first.getPid(), SIGINT);
    ASSERT_TRUE (first.waitForExit (10000));
    EXPECT_EQ (first.exitCode, 0);

    const auto lines = juce::StringArray::fromLines (log.loadFileAsString().trim());
    const auto goodbye = lines.indexOf ("to-console 4 f0 7d 04 46 00 00 00 00 f7");
    ASSERT_GE (goodbye, 0) << lines.joinIntoString ("\n");

    int firstClose = -1;
    for (int i = 0; i < lines.size() && firstClose < 0; ++i)
        if (lines[i].startsWith ("close-"))
            firstClose = i;

    EXPECT_GE (firstClose, 0);
    EXPECT_LT (goodbye, firstClose) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("close-out 4"));

    root.deleteRecursively();
}

// A logout or a service stop sends SIGTERM: the program leaves as the user's quit does, and the console's last
// word from it is the leave notice.
TEST (ApplicationProcess, TerminationSignalLeavesThroughTheQuitPathAndTellsTheConsole)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run -a)";

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, for a /var/tmp of the program's own";

    ProgramSurroundings surroundings { "brisvane_sigterm" };
    ASSERT_TRUE (surroundings.rootMade);
    const auto& root = surroundings.root;
    const auto& log = surroundings.log;
    const auto& environment = surroundings.environment;

    AppProcess program (environment, {}, true);
    ASSERT_TRUE (program.started());
    ASSERT_TRUE (waitForMainWindow (program.getPid(), 20000).isNotEmpty()) << "no BRISVANE window appeared";

    // The start-up read-back begins with the same frame as the leave notice, register 70 = 0: the signal comes
    // once the read-back has ended (register 123 = 0), so a 70 = 0 after that can only be the leave notice.
    const juce::String readBackEnd = "to-console 4 f0 7d 04 7b 00 00 00 00 f7";
    const juce::String leaveNotice = "to-console 4 f0 7d 04 46 00 00 00 00 f7";
    const auto readBackDone = [&log, &readBackEnd] { return log.loadFileAsString().contains (readBackEnd); };

    for (int i = 0; i < 400 && ! readBackDone(); ++i)
        juce::Thread::sleep (50);

    ASSERT_TRUE (readBackDone()) << log.loadFileAsString();

    ::kill (program.getPid(), SIGTERM);
    ASSERT_TRUE (program.waitForExit (20000)) << "the program did not end";
    EXPECT_EQ (program.exitCode, 0) << "ended by the signal itself, not by the quit path";

    const auto lines = juce::StringArray::fromLines (log.loadFileAsString().trim());
    int lastFrame = -1, firstClose = -1;

    for (int i = 0; i < lines.size(); ++i)
    {
        if (lines[i].startsWith ("to-console "))
            lastFrame = i;

        if (firstClose < 0 && lines[i].startsWith ("close-"))
            firstClose = i;
    }

    ASSERT_GE (lastFrame, 0);
    EXPECT_EQ (lines[lastFrame], leaveNotice) << lines.joinIntoString ("\n");
    EXPECT_LT (lines.indexOf (readBackEnd), lastFrame);
    EXPECT_LT (lastFrame, firstClose) << lines.joinIntoString ("\n");
    EXPECT_TRUE (lines.contains ("close-out 4"));

    root.deleteRecursively();
}
