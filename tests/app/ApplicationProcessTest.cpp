#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include "NeedsDisplay.h"
#include "BareXServer.h"
#include "ChildStartUp.h"
#include "ScopedIpcPipe.h"
#include "WindowManagerConnection.h"
#include "XServerRelay.h"
#include "PumpUntil.h"
#include "ScopedSharedRoot.h"
#include "app/MainComponent.h"
#include "core/AtomicFileWriter.h"
#include "core/ConfigFile.h"
#include "lookandfeel/SettingsSaveWarning.h"
#include "link/FirmwareTestReleaseServer.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"

#include <csignal>
#include <optional>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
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
        /** Starts the program; its standard error goes to errorFile when one is given. A variable given an empty
            value is left out of its environment. With ownVarTmp it runs in
            a mount namespace of its own with an empty /var/tmp, where its single-instance lock meets no other
            copy of the program (needs root); the process watched is still the program itself. A fileSizeLimit
            starts it under that limit on the files it writes, as ulimit -f does. */
        AppProcess (const juce::StringPairArray& extraEnvironment, const juce::File& errorFile = {}, bool ownVarTmp = false,
                    rlim_t fileSizeLimit = RLIM_INFINITY)
        {
            juce::StringArray lines;

            for (auto** e = environ; *e != nullptr; ++e)
            {
                const auto line = juce::String::fromUTF8 (*e);

                if (! extraEnvironment.containsKey (line.upToFirstOccurrenceOf ("=", false, false)))
                    lines.add (line);
            }

            for (auto& key : extraEnvironment.getAllKeys())
                if (extraEnvironment[key].isNotEmpty())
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

            // The child takes the limit over from this process, which holds it only while it starts the child.
            rlimit ownLimit {};
            ::getrlimit (RLIMIT_FSIZE, &ownLimit);
            const rlimit childLimit { std::min (fileSizeLimit, ownLimit.rlim_max), ownLimit.rlim_max };
            ::setrlimit (RLIMIT_FSIZE, &childLimit);

            if (posix_spawn (&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
                pid = -1;

            ::setrlimit (RLIMIT_FSIZE, &ownLimit);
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

            while (isRunning())
            {
                if (juce::Time::getMillisecondCounter() >= end)
                    return false;

                juce::Thread::sleep (10);
            }

            return true;
        }

        /** False once the process has ended, whose exit code is then kept. */
        bool isRunning()
        {
            if (exited)
                return false;

            int status = 0;

            if (waitpid (pid, &status, WNOHANG) != pid)
                return true;

            exited = true;
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            return false;
        }

        /** Waits, as for any child of a test, until the program has come up this far; false when it ended first. */
        bool waitUntilUp (const std::function<bool()>& isUp)
        {
            return ChildStartUp::waitUntilUp (isUp, [this] { return isRunning(); });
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
        child.waitForProcessToFinish (patientWaitMs);
        return output;
    }

    /** The id of the window named "BRISVANE" that the process itself mapped, once it is mapped; empty when the
        program ended first or hangs. Without --all xdotool takes a window that meets any one condition, such as
        another test's window of the same name.
    */
    juce::String waitForMainWindow (AppProcess& program, const juce::String& display = {})
    {
        const auto onDisplay = display.isEmpty() ? juce::String() : "DISPLAY=" + display + " ";
        juce::StringArray ids;

        program.waitUntilUp ([&]
        {
            ids = juce::StringArray::fromLines (run (onDisplay + "xdotool search --all --onlyvisible --pid " + juce::String (program.getPid())
                                                     + " --name '^BRISVANE$' 2>/dev/null").trim());
            ids.removeEmptyStrings();
            return ! ids.isEmpty();
        });

        return ids[0];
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

    /** Polls the condition every 50 ms until it holds; false on time-out. */
    bool waitFor (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            juce::Thread::sleep (50);
        }

        return true;
    }

    // The start-up read-back begins with the same frame as the leave notice, register 70 = 0: a signal sent once
    // the read-back has ended (register 123 = 0) makes a 70 = 0 after that the leave notice.
    const juce::String readBackEnd = "to-console 4 f0 7d 04 7b 00 00 00 00 f7";
    const juce::String leaveNotice = "to-console 4 f0 7d 04 46 00 00 00 00 f7";

    bool waitForReadBackEnd (AppProcess& program, const juce::File& log)
    {
        return program.waitUntilUp ([&log] { return log.loadFileAsString().contains (readBackEnd); });
    }

    /** Waits until the program's own start-up saves (its window's size, the console's size) are in its
        configuration, so that a file the test writes after them is not replaced by one of them, nor a check that
        the quit saved the configuration passed by a late one. */
    bool waitForStartUpSaves (AppProcess& program, const juce::File& configFile)
    {
        return program.waitUntilUp ([&configFile]
        {
            const auto stored = ConfigFile::loadObject (configFile);
            return stored.has_value() && (int) stored->getProperty ("windowWidth", {}) == 1024
                   && (int) stored->getProperty ("systemSize", {}) == 96;
        });
    }

    /** The index of the last frame the console received, of any of the program's links; -1 for none. */
    int lastFrameIndex (const juce::StringArray& lines)
    {
        int last = -1;

        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith ("to-console "))
                last = i;

        return last;
    }

    /** The showing button with this text, anywhere inside the component; null when there is none. */
    juce::Button* findShowingButton (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child))
                if (button->getButtonText() == text && button->isShowing())
                    return button;

            if (auto* found = findShowingButton (*child, text))
                return found;
        }

        return nullptr;
    }

    /** Where the real program shows what a test clicks, in its main window of 1024 x 760. */
    struct ProgramButtonPlaces
    {
        juce::Point<int> setupTab, setupScrollPoint, updates, check, start;
    };

    /** Finds the places on a main component built here as the program builds its own, over a stand-in console of
        the same name and size, and shown the same way: the SETUP page scrolled to its end, then the firmware page. */
    std::optional<ProgramButtonPlaces> findProgramButtonPlaces()
    {
        ScopedProgramEnvironment environment { "brisvane_places" };
        SimulatedMidiPortSystem ports;
        StandInConsole console { "Quorvella SSL9K", 96 };
        console.setHeartbeatPeriodMs (100);
        ports.addConsole (console);

        std::optional<ProgramButtonPlaces> places;

        {
            MainComponent main { ports };
            juce::Component window;
            window.setSize (main.getWidth(), main.getHeight());
            window.addAndMakeVisible (main);
            window.addToDesktop (0);
            window.setVisible (true);

            const auto connected = pumpMessagesUntil ([&] { return main.getSystemSize() == 96; }, patientWaitMs, 10);
            const auto centreOf = [&main] (const juce::String& text) -> std::optional<juce::Point<int>>
            {
                if (auto* button = findShowingButton (main, text))
                    return main.getLocalArea (button, button->getLocalBounds()).getCentre();

                return {};
            };

            const auto press = [&main] (const juce::String& text)
            {
                if (auto* button = findShowingButton (main, text))
                    button->triggerClick();

                juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            };

            const auto setupTab = centreOf ("SETUP");
            press ("SETUP");

            auto* updatesButton = findShowingButton (main, "Updates");
            auto* viewport = updatesButton != nullptr ? updatesButton->findParentComponentOfClass<juce::Viewport>() : nullptr;

            if (connected && setupTab && viewport != nullptr)
            {
                viewport->setViewPosition (0, viewport->getViewedComponent()->getHeight() - viewport->getViewHeight());
                const auto viewportArea = main.getLocalArea (viewport, viewport->getLocalBounds());
                const auto updates = centreOf ("Updates");
                press ("Updates");
                const auto check = centreOf ("Check & Update Firmware");
                main.getFirmwarePage().setMode (FirmwareUpdateComponent::localFile);
                const auto start = centreOf ("Start Update");

                if (updates && check && start)
                    places = ProgramButtonPlaces { *setupTab, { viewportArea.getX() + 5, viewportArea.getCentreY() },
                                                   *updates, *check, *start };
            }

            window.removeChildComponent (&main);
        }

        ports.removeConsole (console);
        return places;
    }

    /** A connection of the test's own to its display, held while the test starts programs on it. An X server
        resets when its last client leaves (a program that quit, a window search) and refuses connections while
        it does: without one held, a program started at that moment finds no display, and how long the moment
        lasts depends on the machine's load. Connecting waits out a reset already under way. */
    struct DisplayHeldOpen
    {
        DisplayHeldOpen()
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) patientWaitMs;

            while ((display = XOpenDisplay (nullptr)) == nullptr && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (50);
        }

        ~DisplayHeldOpen()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }

        ::Display* display = nullptr;
    };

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

    /** A TCP display on this machine (127.0.0.1:N, port 6000 + N) whose port accepts connections and never says a
        word. */
    class SilentPort
    {
    public:
        SilentPort()
        {
            // Numbers apart from those the tests take for displays no server answers on: a local display (":N")
            // that has no socket is tried over TCP too, and would reach this port.
            for (int number = 4200; number < 4300 && fd < 0; ++number)
            {
                const auto candidate = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);

                if (candidate < 0)
                    return;

                sockaddr_in address {};
                address.sin_family = AF_INET;
                address.sin_port = htons ((uint16_t) (6000 + number));
                address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);

                if (::bind (candidate, (const sockaddr*) &address, sizeof (address)) == 0 && ::listen (candidate, 16) == 0)
                {
                    fd = candidate;
                    name = "127.0.0.1:" + juce::String (number);
                }
                else
                {
                    ::close (candidate);
                }
            }
        }

        ~SilentPort()
        {
            if (fd >= 0)
                ::close (fd);
        }

        /** The DISPLAY that names it; empty when no port could be had. */
        const juce::String& getDisplayName() const noexcept  { return name; }

    private:
        int fd = -1;
        juce::String name;
    };

    /** Runs xdotool on the display given, or on the test's own when none is. */
    juce::String xdotool (const juce::String& arguments, const juce::String& display = {})
    {
        return run ((display.isEmpty() ? juce::String() : "DISPLAY=" + display + " ") + "xdotool " + arguments);
    }

    /** The colour of one pixel of a window, as ImageMagick prints it; empty when the window could not be read. */
    juce::String pixelOf (const juce::String& windowId, juce::Point<int> at, const juce::String& display = {})
    {
        return run ((display.isEmpty() ? juce::String() : "DISPLAY=" + display + " ") + "import -window " + windowId
                    + " -crop 1x1+" + juce::String (at.x) + "+" + juce::String (at.y) + " txt:- 2>/dev/null").fromLastOccurrenceOf (" ", false, false).trim();
    }

    /** A release of 256 KiB (4096 blocks) on a local release server, which the real program downloads and flashes
        when its window is clicked as a user clicks it. */
    struct ReleaseToFlash
    {
        ReleaseToFlash() : server { routes() } {}

        static juce::var routes()
        {
            auto* routeTable = new juce::DynamicObject();
            auto* latest = new juce::DynamicObject();
            latest->setProperty ("body", "{\"tag_name\": \"V9.0.0\", \"assets\": [{\"name\": \"fw.hex\", "
                                         "\"browser_download_url\": \"{base}/files/fw.hex\"}]}");
            routeTable->setProperty ("/api/v1/repos/zol/9R_ORORAVED/releases/latest", juce::var (latest));
            auto* file = new juce::DynamicObject();
            file->setProperty ("bodySize", imageSize);
            routeTable->setProperty ("/files/fw.hex", juce::var (file));
            return juce::var (routeTable);
        }

        /** The program's home and application-data folders under the test's root: apart, as users may set them. */
        static juce::File homeOf (const juce::File& root)             { return root.getChildFile ("home"); }
        static juce::File applicationDataOf (const juce::File& root)  { return root.getChildFile ("settings"); }

        /** The program's settings for this server, with its home, application-data and temporary folders under the
            test's root. "AppUpdates" in that temporary folder is another user's, so the download goes to the
            private folder in the application-data folder. */
        ::testing::AssertionResult addTo (juce::StringPairArray& environment, const juce::File& root) const
        {
            const auto temporary = root.getChildFile ("tmp");
            const auto othersAppUpdates = temporary.getChildFile ("AppUpdates");
            const auto* nobody = ::getpwnam ("nobody");

            if (nobody == nullptr || ! homeOf (root).createDirectory().wasOk() || ! othersAppUpdates.createDirectory().wasOk()
                || ::chown (othersAppUpdates.getFullPathName().toRawUTF8(), nobody->pw_uid, nobody->pw_gid) != 0)
                return ::testing::AssertionFailure() << "could not make another user's AppUpdates in " << temporary.getFullPathName();

            environment.set ("HOME", homeOf (root).getFullPathName());
            environment.set ("XDG_CONFIG_HOME", applicationDataOf (root).getFullPathName());
            environment.set ("TMPDIR", temporary.getFullPathName());
            environment.set ("BRISVANE_RELEASE_URL", server.getBase() + "/");
            environment.set ("BRISVANE_RELEASE_OWNER", "zol");
            environment.set ("BRISVANE_RELEASE_TOKEN", "0123456789abcdef0123456789abcdef01234567");
            return ::testing::AssertionSuccess();
        }

        /** Clicks SETUP, Updates and the online check in the program's window, which downloads the release, then
            Start Update, until the flash's first blocks reach the console. */
        ::testing::AssertionResult startFlash (const juce::String& windowId, const ProgramButtonPlaces& places,
                                               const juce::File& root, const juce::File& log, const juce::String& display = {})
        {
            const auto click = [&] (juce::Point<int> at)
            {
                xdotool ("mousemove --window " + windowId + " " + juce::String (at.x) + " " + juce::String (at.y) + " click 1", display);
                juce::Thread::sleep (300);
            };

            // SETUP, its page scrolled to the end, Updates, then the online check, which downloads the release. A
            // click that comes before the window has taken the one before it misses: the clicks are repeated until
            // they take.
            const auto checkAsked = [this] { return ! server.getRequests().isEmpty(); };

            // The page changes, and scrolls, on the program's message loop some time after the click or the wheel:
            // the wheel must reach the SETUP page rather than the one before it, and the Updates click the page
            // scrolled, or a slow (sanitised) program under load takes it on whatever stands there (Calibrate,
            // whose window then covers the next tries). A first try waits for each change; a later one finds the
            // page already there and scrolled, and its waits end without one.
            const auto waitForChangeAt = [&] (juce::Point<int> at, const juce::String& before)
            {
                waitFor ([&] { return pixelOf (windowId, at, display) != before; }, attemptChangeMs);
            };

            for (int attempt = 0; attempt < 10 && ! checkAsked(); ++attempt)
            {
                const auto pageBefore = pixelOf (windowId, places.setupScrollPoint, display);
                click (places.setupTab);
                waitForChangeAt (places.setupScrollPoint, pageBefore);

                const auto updatesBefore = pixelOf (windowId, places.updates, display);
                xdotool ("mousemove --window " + windowId + " " + juce::String (places.setupScrollPoint.x) + " "
                         + juce::String (places.setupScrollPoint.y) + " click --repeat 60 --delay 10 5", display);
                juce::Thread::sleep (300);
                waitForChangeAt (places.updates, updatesBefore);
                click (places.updates);
                click (places.check);

                // Opening the page again ends a check under way: each check gets the time a slow build on a loaded
                // machine takes to reach the server before the clicks are tried again.
                waitFor (checkAsked, 10000);
            }

            if (! checkAsked())
                return ::testing::AssertionFailure() << "the release server was never asked";

            const auto downloaded = applicationDataOf (root).getChildFile ("Brisvane/fw/fw.hex");

            if (! waitFor ([&] { return downloaded.getSize() == imageSize; }, patientWaitMs))
                return ::testing::AssertionFailure() << "the release was not downloaded into " << downloaded.getFullPathName()
                                                     << "; requests: " << server.getRequests().size()
                                                     << "; under the home folder: " << listFiles (homeOf (root));

            if (! applicationDataOf (root).getChildFile ("Brisvane/AppUpdates").isDirectory())
                return ::testing::AssertionFailure() << "the download did not go to the private folder";

            // The application-data folder is the one the variable names: nothing of the program's lands under the
            // home folder (where libraries keep caches of their own, dconf's for one).
            if (listFiles (homeOf (root)).containsIgnoreCase ("Brisvane"))
                return ::testing::AssertionFailure() << "written under the home folder: " << listFiles (homeOf (root));

            const auto blocksSent = [&log] { return log.loadFileAsString().contains (" f0 7d 05 02 "); };

            // Start Update shows once the downloaded file's path is in place.
            for (int attempt = 0; attempt < 5 && ! blocksSent(); ++attempt)
            {
                click (places.start);
                waitFor (blocksSent, 10000);
            }

            if (! blocksSent())
                return ::testing::AssertionFailure() << "the flash did not start";

            return ::testing::AssertionSuccess();
        }

        /** Every file under the folder, by its path there, one a line. */
        static juce::String listFiles (const juce::File& folder)
        {
            juce::StringArray paths;

            for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
                paths.add (entry.getFile().getRelativePathFrom (folder));

            return paths.joinIntoString ("\n");
        }

        /** The firmware blocks among the lines of the console's log. */
        static int countBlocks (const juce::StringArray& lines)
        {
            int blocks = 0;

            for (auto& line : lines)
                blocks += line.contains ("f0 7d 05 02 ") ? 1 : 0;

            return blocks;
        }

        /** How long a try waits for the page to change under a click or the wheel. */
        static constexpr int attemptChangeMs = 5000;
        static constexpr int imageSize = 256 * 1024;
        static constexpr int imageBlocks = 4096;
        FirmwareTestReleaseServer server;
    };
}

// One test for everything that needs the real program, so two of them never compete for the one instance.
TEST (ApplicationProcess, FirstStartWindowSingleInstanceAndGoodbyeToTheConsole)
{
    BRISVANE_SKIP_WHERE_NO_DISPLAY_EXISTS();

    ASSERT_FALSE (run ("which xdotool xwininfo").isEmpty());
    ASSERT_TRUE (waitUntilNoInstanceRuns (patientWaitMs)) << "another BRISVANE keeps running";
    const DisplayHeldOpen heldDisplay;
    ASSERT_NE (heldDisplay.display, nullptr);

    ProgramSurroundings surroundings { "brisvane_process" };
    ASSERT_TRUE (surroundings.rootMade);
    const auto& root = surroundings.root;
    const auto& log = surroundings.log;
    const auto& environment = surroundings.environment;

    AppProcess first (environment);
    ASSERT_TRUE (first.started());

    const auto windowId = waitForMainWindow (first);
    ASSERT_TRUE (windowId.isNotEmpty()) << "no BRISVANE window appeared";

    // The window is mapped before its content sizes it; a slow (sanitised) build shows that moment.
    first.waitUntilUp ([&windowId] { return windowSize (windowId) == juce::Point<int> (1024, 760); });
    EXPECT_EQ (windowSize (windowId), juce::Point<int> (1024, 760));
    EXPECT_TRUE (root.getChildFile ("Brisvane_V3/config.json").existsAsFile());

    // Both links of the first instance open the console's ports at their first ticks; a sanitised build on a
    // loaded machine may take seconds to get there.
    const auto linksOpen = [&log]
    {
        return juce::StringArray::fromLines (log.loadFileAsString()).joinIntoString ("\n").contains ("open-out 4");
    };

    ASSERT_TRUE (first.waitUntilUp (linksOpen)) << log.loadFileAsString();

    {
        const auto errorFile = root.getChildFile ("second-stderr.txt");
        AppProcess second (environment, errorFile);
        ASSERT_TRUE (second.started());

        // It ends by itself, without a window or the console: the time given only keeps a second instance
        // that runs on from holding the test.
        ASSERT_TRUE (second.waitForExit (patientWaitMs)) << "the second instance did not end";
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
    ASSERT_TRUE (first.waitForExit (patientWaitMs)) << "the program did not end";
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

// A logout or a service stop sends SIGTERM, and at a session's end systemd sends SIGHUP at once after it: the
// program leaves as the user's quit does, and the console's last word from it is the leave notice.
TEST (ApplicationProcess, TerminationSignalsLeaveThroughTheQuitPathAndTellTheConsole)
{
    BRISVANE_SKIP_WHERE_NO_DISPLAY_EXISTS();

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, for a /var/tmp of the program's own";

    struct Case
    {
        const char* way;
        std::vector<int> signals;
    };

    const Case cases[] = { { "SIGTERM", { SIGTERM } }, { "SIGTERM and at once SIGHUP, as at a session's end", { SIGTERM, SIGHUP } } };
    const DisplayHeldOpen heldDisplay;
    ASSERT_NE (heldDisplay.display, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.way);

        ProgramSurroundings surroundings { "brisvane_sigterm" };
        ASSERT_TRUE (surroundings.rootMade);
        const auto& root = surroundings.root;
        const auto& log = surroundings.log;

        AppProcess program (surroundings.environment, {}, true);
        ASSERT_TRUE (program.started());
        ASSERT_TRUE (waitForMainWindow (program).isNotEmpty()) << "no BRISVANE window appeared";
        ASSERT_TRUE (waitForReadBackEnd (program, log)) << log.loadFileAsString();

        // Whatever the configuration holds now is kept, and the quit adds the window's size to it. The file is
        // written once the program's own start-up saves (the window's size, the console's) are in it, which a
        // sanitised build on a loaded machine may make after the read-back has ended.
        const auto configFile = root.getChildFile ("Brisvane_V3/config.json");
        ASSERT_TRUE (waitForStartUpSaves (program, configFile)) << configFile.loadFileAsString();
        ASSERT_TRUE (ConfigFile::writeTextSafely (configFile, "{\"bankOrder\": [2, 1]}"));

        for (auto signalNumber : c.signals)
            ::kill (program.getPid(), signalNumber);

        ASSERT_TRUE (program.waitForExit (patientWaitMs)) << "the program did not end";
        EXPECT_EQ (program.exitCode, 0) << "ended by a signal itself, not by the quit path";

        const auto lines = juce::StringArray::fromLines (log.loadFileAsString().trim());
        const auto lastFrame = lastFrameIndex (lines);
        int firstClose = -1;

        for (int i = 0; i < lines.size() && firstClose < 0; ++i)
            if (lines[i].startsWith ("close-"))
                firstClose = i;

        ASSERT_GE (lastFrame, 0);
        EXPECT_EQ (lines[lastFrame], leaveNotice) << lines.joinIntoString ("\n");
        EXPECT_LT (lines.indexOf (readBackEnd), lastFrame);
        EXPECT_LT (lastFrame, firstClose) << lines.joinIntoString ("\n");
        EXPECT_TRUE (lines.contains ("close-out 4"));

        const auto stored = ConfigFile::loadObject (configFile);
        ASSERT_TRUE (stored.has_value());
        EXPECT_EQ ((int) stored->getProperty ("windowWidth", {}), 1024) << "the configuration was not saved";
        EXPECT_EQ (stored->getProperty ("bankOrder", {}).size(), 2);

        root.deleteRecursively();
    }
}

// A quit signal, which nobody can answer, stops a firmware flash under way: the flash's blocks end before the
// leave notice, which stays the last frame the console gets from the program.
TEST (ApplicationProcess, TerminationSignalDuringAFlashStopsItBeforeTheLeaveNotice)
{
    BRISVANE_SKIP_WHERE_NO_DISPLAY_EXISTS();

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, for a /var/tmp of the program's own";

    ASSERT_FALSE (run ("which xdotool").isEmpty());

    // A release on a local release server: the program downloads it, and Start Update flashes it.
    ReleaseToFlash release;
    ASSERT_TRUE (release.server.isRunning());

    const DisplayHeldOpen heldDisplay;
    ASSERT_NE (heldDisplay.display, nullptr);
    const auto places = findProgramButtonPlaces();
    ASSERT_TRUE (places.has_value());

    ProgramSurroundings surroundings { "brisvane_flash_quit" };
    ASSERT_TRUE (surroundings.rootMade);
    const auto& root = surroundings.root;
    const auto& log = surroundings.log;
    auto environment = surroundings.environment;
    ASSERT_TRUE (release.addTo (environment, root));

    AppProcess program (environment, {}, true);
    ASSERT_TRUE (program.started());
    const auto windowId = waitForMainWindow (program);
    ASSERT_TRUE (windowId.isNotEmpty()) << "no BRISVANE window appeared";
    ASSERT_TRUE (waitForReadBackEnd (program, log)) << log.loadFileAsString();
    ASSERT_TRUE (release.startFlash (windowId, *places, root, log));

    // Well into the image, far from its end.
    juce::Thread::sleep (300);
    ::kill (program.getPid(), SIGTERM);
    ASSERT_TRUE (program.waitForExit (patientWaitMs)) << "the program did not end";
    EXPECT_EQ (program.exitCode, 0);

    const auto lines = juce::StringArray::fromLines (log.loadFileAsString().trim());
    const auto lastFrame = lastFrameIndex (lines);
    const auto blocks = ReleaseToFlash::countBlocks (lines);

    ASSERT_GE (lastFrame, 0);
    EXPECT_GT (blocks, 0);
    EXPECT_LT (blocks, ReleaseToFlash::imageBlocks) << "the flash ended before the signal: nothing was cut short";
    EXPECT_EQ (lines[lastFrame], leaveNotice) << lines.joinIntoString ("\n").getLastCharacters (4000);

    root.deleteRecursively();
}

// The program is the first client of an X server whose window manager starts after it: the window manager's close
// still takes the program's own way out, the configuration saved and the leave notice the console's last word.
TEST (ApplicationProcess, OnAnXServerItReachesFirstTheWindowManagersCloseQuitsThroughTheProgramsOwnWay)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, for a /var/tmp of the program's own";

    ASSERT_FALSE (run ("which xdotool").isEmpty());

    const BareXServer server;
    ASSERT_TRUE (server.getName().isNotEmpty()) << "Xvfb did not start";

    ProgramSurroundings surroundings { "brisvane_bare_server" };
    ASSERT_TRUE (surroundings.rootMade);
    const auto& root = surroundings.root;
    const auto& log = surroundings.log;
    auto environment = surroundings.environment;
    environment.set ("DISPLAY", server.getName());

    AppProcess program (environment, {}, true);
    ASSERT_TRUE (program.started());

    // Each search for the window is a client of the X server, which resets, forgetting every atom, when its last
    // client leaves, and refuses connections while it does: the searches wait until the program holds its own
    // connection, which it opens before its ports (the log's first lines).
    ASSERT_TRUE (program.waitUntilUp ([&log] { return log.getSize() > 0; })) << "the program opened no port";
    const auto windowId = waitForMainWindow (program, server.getName());
    ASSERT_TRUE (windowId.isNotEmpty()) << "no BRISVANE window appeared";
    ASSERT_TRUE (waitForReadBackEnd (program, log)) << log.loadFileAsString();

    const auto configFile = root.getChildFile ("Brisvane_V3/config.json");
    ASSERT_TRUE (waitForStartUpSaves (program, configFile)) << configFile.loadFileAsString();
    ASSERT_TRUE (ConfigFile::writeTextSafely (configFile, "{\"bankOrder\": [2, 1]}"));

    {
        // The window manager comes now, and closes the main window.
        const WindowManagerConnection windowManager { server.getName().toRawUTF8() };
        ASSERT_NE (windowManager.display, nullptr);
        const auto window = (::Window) windowId.getLargeIntValue();
        EXPECT_TRUE (windowManager.lists (window, windowManager.protocols, windowManager.deleteWindow));
        windowManager.askToClose (window);
    }

    ASSERT_TRUE (program.waitForExit (patientWaitMs)) << "the window manager's close did not quit the program";
    EXPECT_EQ (program.exitCode, 0);

    const auto stored = ConfigFile::loadObject (configFile);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ ((int) stored->getProperty ("windowWidth", {}), 1024) << "the configuration was not saved";
    EXPECT_EQ (stored->getProperty ("bankOrder", {}).size(), 2);

    const auto lines = juce::StringArray::fromLines (log.loadFileAsString().trim());
    const auto lastFrame = lastFrameIndex (lines);
    ASSERT_GE (lastFrame, 0);
    EXPECT_EQ (lines[lastFrame], leaveNotice) << lines.joinIntoString ("\n");

    root.deleteRecursively();
}

// A logout on a Debian desktop ends the X server before any signal reaches the program, and a crashed desktop or a
// dropped remote display does the same: the console still hears the program leave after the loss, with no firmware
// block after the leave notice, and the configuration is saved. Idle and during a flash.
TEST (ApplicationProcess, WhenTheXServerGoesTheConsoleStillHearsTheProgramLeave)
{
    BRISVANE_SKIP_WHERE_NO_DISPLAY_EXISTS();

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, for a /var/tmp of the program's own";

    ASSERT_FALSE (run ("which xdotool").isEmpty());

    const auto places = findProgramButtonPlaces();
    ASSERT_TRUE (places.has_value());

    struct Case
    {
        const char* when;
        bool flashing;
    };

    for (const auto& c : { Case { "idle", false }, Case { "during a flash", true } })
    {
        SCOPED_TRACE (c.when);

        // The program's X server is one of the test's own, which the test kills.
        BareXServer server;
        ASSERT_TRUE (server.getName().isNotEmpty()) << "Xvfb did not start";

        ProgramSurroundings surroundings { "brisvane_x_lost" };
        ASSERT_TRUE (surroundings.rootMade);
        const auto& root = surroundings.root;
        const auto& log = surroundings.log;
        auto environment = surroundings.environment;
        environment.set ("DISPLAY", server.getName());

        ReleaseToFlash release;
        ASSERT_TRUE (release.server.isRunning());
        ASSERT_TRUE (release.addTo (environment, root));

        AppProcess program (environment, {}, true);
        ASSERT_TRUE (program.started());

        // The server resets when its last client leaves: the searches for the window wait until the program holds
        // its own connection, which it opens before its ports.
        ASSERT_TRUE (program.waitUntilUp ([&log] { return log.getSize() > 0; })) << "the program opened no port";
        const auto windowId = waitForMainWindow (program, server.getName());
        ASSERT_TRUE (windowId.isNotEmpty()) << "no BRISVANE window appeared";
        ASSERT_TRUE (waitForReadBackEnd (program, log)) << log.loadFileAsString();

        if (c.flashing)
            ASSERT_TRUE (release.startFlash (windowId, *places, root, log, server.getName()));

        // Written once the program's own start-up saves are in, so that only the quit's save can add the
        // window's size to it.
        const auto configFile = root.getChildFile ("Brisvane_V3/config.json");
        ASSERT_TRUE (waitForStartUpSaves (program, configFile)) << configFile.loadFileAsString();
        ASSERT_TRUE (ConfigFile::writeTextSafely (configFile, "{\"bankOrder\": [2, 1]}"));

        // Everything the console has received so far came before the loss.
        const auto linesBeforeTheLoss = juce::StringArray::fromLines (log.loadFileAsString().trim()).size();
        server.kill();

        ASSERT_TRUE (program.waitForExit (patientWaitMs)) << "the program did not end";
        EXPECT_EQ (program.exitCode, 1);

        const auto lines = juce::StringArray::fromLines (log.loadFileAsString().trim());
        const auto lastFrame = lastFrameIndex (lines);
        ASSERT_GE (lastFrame, 0);
        EXPECT_EQ (lines[lastFrame], leaveNotice) << lines.joinIntoString ("\n").getLastCharacters (4000);
        EXPECT_GE (lastFrame, linesBeforeTheLoss) << "no leave notice after the loss";

        // The hardware link's ports closed after it.
        EXPECT_GT (lines.indexOf ("close-out 4"), lastFrame) << lines.joinIntoString ("\n").getLastCharacters (4000);

        if (c.flashing)
            EXPECT_LT (ReleaseToFlash::countBlocks (lines), ReleaseToFlash::imageBlocks) << "the flash ended before the loss";

        const auto stored = ConfigFile::loadObject (configFile);
        ASSERT_TRUE (stored.has_value());
        EXPECT_EQ ((int) stored->getProperty ("windowWidth", {}), 1024) << "the configuration was not saved";
        EXPECT_EQ (stored->getProperty ("bankOrder", {}).size(), 2);

        root.deleteRecursively();
    }
}

// The X server can go at any moment, the program's first seconds included, and the program can learn it from a
// write: Xlib and xcb write to the server without MSG_NOSIGNAL, and a write to a connection whose server has gone
// raises SIGPIPE. The test makes that order itself. The program's display is a relay in front of an X server of the
// test's own; at a moment the test picks, the relay makes every later write of the program fail as one to a server
// that has gone does, while the program still reads what the server sends, and a window manager's ping then makes
// the program write. The program still leaves through its lost-display path: status 1, not killed by the signal,
// the configuration saved and the leave notice the console's last frame. While it starts (as soon as its read-back
// of the console's registers is under way) and once it has started.
TEST (ApplicationProcess, AWriteToTheXServerAfterItHasGoneEndsTheProgramThroughItsLostDisplayPath)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, for a /var/tmp of the program's own";

    ASSERT_FALSE (run ("which xdotool").isEmpty());

    struct Case
    {
        const char* when;
        bool started;
    };

    for (const auto& c : { Case { "while it starts, its read-back under way", false }, Case { "once it has started", true } })
    {
        SCOPED_TRACE (c.when);

        const BareXServer server;
        ASSERT_TRUE (server.getName().isNotEmpty()) << "Xvfb did not start";
        XServerRelay relay { server.getName() };
        ASSERT_TRUE (relay.getName().isNotEmpty()) << "the relay found no display number";

        ProgramSurroundings surroundings { "brisvane_x_write" };
        ASSERT_TRUE (surroundings.rootMade);
        const auto& root = surroundings.root;
        const auto& log = surroundings.log;
        auto environment = surroundings.environment;
        environment.set ("DISPLAY", relay.getName());
        const auto configFile = root.getChildFile ("Brisvane_V3/config.json");

        AppProcess program (environment, {}, true);
        ASSERT_TRUE (program.started());

        if (! c.started)
        {
            // The read-back's first request, register 124, reaches the console.
            ASSERT_TRUE (program.waitUntilUp ([&log] { return log.loadFileAsString().contains ("to-console 4 f0 7d 04 7c "); }))
                << log.loadFileAsString();
        }
        else
        {
            ASSERT_TRUE (program.waitUntilUp ([&log] { return log.getSize() > 0; })) << "the program opened no port";
            ASSERT_TRUE (waitForMainWindow (program, server.getName()).isNotEmpty()) << "no BRISVANE window appeared";
            ASSERT_TRUE (waitForReadBackEnd (program, log)) << log.loadFileAsString();

            // Written once the program's own start-up saves are in, so that only the quit's save can add the
            // window's size to it.
            ASSERT_TRUE (waitForStartUpSaves (program, configFile)) << configFile.loadFileAsString();
            ASSERT_TRUE (ConfigFile::writeTextSafely (configFile, "{\"bankOrder\": [2, 1]}"));
        }

        const auto linesBeforeTheLoss = juce::StringArray::fromLines (log.loadFileAsString().trim()).size();
        relay.cutClientWrites();

        // A program that has not yet written since, as one idle does not, is pinged as a window manager does, and
        // writes its answer. One still starting may have written and ended already: its window is not waited for.
        const auto windowId = waitForMainWindow (program, server.getName());

        if (program.isRunning())
        {
            ASSERT_TRUE (windowId.isNotEmpty()) << "no BRISVANE window appeared";
            const WindowManagerConnection windowManager { server.getName().toRawUTF8() };
            ASSERT_NE (windowManager.display, nullptr);
            const auto window = (::Window) windowId.getLargeIntValue();

            // JUCE answers a ping although its windows do not list it among their protocols.
            windowManager.ping (window);
        }

        ASSERT_TRUE (program.waitForExit (patientWaitMs)) << "the program did not end";
        EXPECT_EQ (program.exitCode, 1) << (program.exitCode > 128 ? "killed by signal " + std::to_string (program.exitCode - 128) : "");

        const auto lines = juce::StringArray::fromLines (log.loadFileAsString().trim());
        const auto lastFrame = lastFrameIndex (lines);
        ASSERT_GE (lastFrame, 0);
        EXPECT_EQ (lines[lastFrame], leaveNotice) << lines.joinIntoString ("\n").getLastCharacters (4000);
        EXPECT_GE (lastFrame, linesBeforeTheLoss) << "no leave notice after the loss";
        EXPECT_GT (lines.indexOf ("close-out 4"), lastFrame) << lines.joinIntoString ("\n").getLastCharacters (4000);

        const auto stored = ConfigFile::loadObject (configFile);
        ASSERT_TRUE (stored.has_value()) << "the configuration was not saved";
        EXPECT_EQ ((int) stored->getProperty ("windowWidth", {}), 1024) << "the configuration was not saved";

        if (c.started)
            EXPECT_EQ (stored->getProperty ("bankOrder", {}).size(), 2);

        root.deleteRecursively();
    }
}

// Under a limit on the size of the files it writes (ulimit -f, a unit's LimitFSIZE), a save past the limit is a
// failed save like any other: the write fails rather than the signal it raises (SIGXFSZ) ending the program. Here
// every save of its settings goes past the limit, from the first one it makes as it starts: it runs on and says
// the settings were not saved, the file stays byte for byte, no temporary file is left, and its quit still ends
// with the leave notice the console's last frame.
TEST (ApplicationProcess, UnderAFileSizeLimitASavePastItFailsAndTheProgramRunsOn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, for a /var/tmp of the program's own";

    ASSERT_FALSE (run ("which xdotool").isEmpty());

    const BareXServer server;
    ASSERT_TRUE (server.getName().isNotEmpty()) << "Xvfb did not start";

    ProgramSurroundings surroundings { "brisvane_size_limit" };
    ASSERT_TRUE (surroundings.rootMade);
    const auto& root = surroundings.root;
    const auto& log = surroundings.log;
    auto environment = surroundings.environment;
    environment.set ("DISPLAY", server.getName());
    const auto errorFile = root.getSiblingFile (root.getFileName() + "-stderr.txt");

    // Settings the program keeps whole, with a key of another version of it that makes them larger than the limit.
    constexpr rlim_t limit = 64 * 1024;
    const auto configFile = root.getChildFile ("Brisvane_V3/config.json");
    ASSERT_TRUE (configFile.getParentDirectory().createDirectory().wasOk());
    const auto settings = "{\"bankOrder\": [2, 1], \"laterVersionNotes\": \"" + juce::String::repeatedString ("n", (int) limit + 16 * 1024) + "\"}";
    ASSERT_TRUE (ConfigFile::writeTextSafely (configFile, settings));
    juce::MemoryBlock before;
    ASSERT_TRUE (configFile.loadFileAsData (before));

    AppProcess program (environment, errorFile, true, limit);
    ASSERT_TRUE (program.started());
    const auto ended = [&program] { return program.isRunning() ? juce::String() : "; the program ended with status " + juce::String (program.exitCode); };
    ASSERT_TRUE (program.waitUntilUp ([&log] { return log.getSize() > 0; })) << "the program opened no port" << ended();
    ASSERT_TRUE (waitForMainWindow (program, server.getName()).isNotEmpty()) << "no BRISVANE window appeared" << ended();
    ASSERT_TRUE (waitForReadBackEnd (program, log)) << log.loadFileAsString() << ended();

    // The first save, the window's size as it opened, failed: the program says so in its box.
    juce::String box;
    program.waitUntilUp ([&]
    {
        box = xdotool ("search --all --onlyvisible --pid " + juce::String (program.getPid()) + " --name '^"
                       + juce::String (SettingsSaveWarning::title) + "$' 2>/dev/null", server.getName()).trim();
        return box.isNotEmpty();
    });

    ASSERT_TRUE (program.isRunning()) << ended();
    EXPECT_TRUE (box.isNotEmpty()) << "no box said the settings were not saved";

    const auto sameBytes = [&]
    {
        juce::MemoryBlock now;
        return configFile.loadFileAsData (now) && now == before;
    };

    const auto leftovers = [&]
    {
        return configFile.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                               juce::String (AtomicFileWriter::temporaryPrefix) + "*", juce::File::FollowSymlinks::no);
    };

    EXPECT_TRUE (sameBytes());
    EXPECT_TRUE (leftovers().isEmpty());

    ::kill (program.getPid(), SIGTERM);
    ASSERT_TRUE (program.waitForExit (patientWaitMs)) << "the program did not end";
    EXPECT_EQ (program.exitCode, 0) << (program.exitCode > 128 ? "killed by signal " + std::to_string (program.exitCode - 128) : "");

    const auto lines = juce::StringArray::fromLines (log.loadFileAsString().trim());
    const auto lastFrame = lastFrameIndex (lines);
    ASSERT_GE (lastFrame, 0);
    EXPECT_EQ (lines[lastFrame], leaveNotice) << lines.joinIntoString ("\n").getLastCharacters (4000);
    EXPECT_LT (lines.indexOf (readBackEnd), lastFrame);

    // The quit's own save failed too, and standard error says so, as at any quit whose save fails.
    EXPECT_TRUE (errorFile.loadFileAsString().contains (SettingsSaveWarning::describeFailureAtQuit (configFile, AtomicFileWriter::describeError (EFBIG))))
        << errorFile.loadFileAsString();
    EXPECT_TRUE (sameBytes());
    EXPECT_TRUE (leftovers().isEmpty());

    errorFile.deleteFile();
    root.deleteRecursively();
}

// Started where no display can be reached (DISPLAY unset, as over ssh, naming no server, or naming one that does not
// answer within a few seconds), the program says so in one line and ends with status 1 before it writes anything.
TEST (ApplicationProcess, WithoutAReachableDisplayItSaysSoAndWritesNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, for a /var/tmp of the program's own";

    // A display number no server answers on.
    juce::String noServer;

    for (int number = 4000; number < 4100 && noServer.isEmpty(); ++number)
    {
        const auto name = ":" + juce::String (number);

        if (auto* display = XOpenDisplay (name.toRawUTF8()))
            XCloseDisplay (display);
        else
            noServer = name;
    }

    ASSERT_TRUE (noServer.isNotEmpty());

    // A display whose port accepts and never answers, as a stale forwarded display does: a listening socket
    // that the kernel lets connect, and that nobody reads or writes.
    const SilentPort silent;
    ASSERT_TRUE (silent.getDisplayName().isNotEmpty());

    struct Case
    {
        const char* how;
        juce::String display;
    };

    for (const auto& c : { Case { "DISPLAY unset", {} }, Case { "DISPLAY naming no server", noServer },
                           Case { "DISPLAY naming a port that accepts and never answers", silent.getDisplayName() } })
    {
        SCOPED_TRACE (c.how);
        ProgramSurroundings surroundings { "brisvane_no_display" };
        ASSERT_TRUE (surroundings.rootMade);
        const auto& root = surroundings.root;
        auto environment = surroundings.environment;
        environment.set ("DISPLAY", c.display);
        const auto errorFile = root.getSiblingFile (root.getFileName() + "-stderr.txt");

        {
            AppProcess program (environment, errorFile, true);
            ASSERT_TRUE (program.started());
            ASSERT_TRUE (program.waitForExit (patientWaitMs)) << "the program did not end";
            EXPECT_EQ (program.exitCode, 1);
        }

        auto errorLines = juce::StringArray::fromLines (errorFile.loadFileAsString().trim());
        errorLines.removeEmptyStrings();
        ASSERT_EQ (errorLines.size(), 1) << errorFile.loadFileAsString();
        EXPECT_TRUE (errorLines[0].contains ("DISPLAY")) << errorLines[0];
        EXPECT_TRUE (errorLines[0].contains ("scripts/run.sh")) << errorLines[0];

        if (c.display.isNotEmpty())
            EXPECT_TRUE (errorLines[0].contains (c.display)) << errorLines[0];

        EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "it wrote into the shared-data root";

        errorFile.deleteFile();
        root.deleteRecursively();
    }
}
