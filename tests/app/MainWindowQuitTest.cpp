#include <gtest/gtest.h>
#include "FreshTestProcess.h"
#include "PumpUntil.h"
#include "ScopedSharedRoot.h"
#include "WindowManagerConnection.h"
#include "app/ClosableWindowHint.h"
#include "app/MainComponent.h"
#include "app/ZOLBrisvane.h"
#include "core/ConfigFile.h"

namespace
{
    /** Takes the application's place: counts the quit requests that reach it. */
    struct QuitRequestCounter  : public juce::JUCEApplication
    {
        const juce::String getApplicationName() override     { return "BRISVANE"; }
        const juce::String getApplicationVersion() override  { return "test"; }
        void initialise (const juce::String&) override       {}
        void shutdown() override                             {}
        void systemRequestedQuit() override                  { ++requests; }

        int requests = 0;
    };
}

// Runs in a fresh process: the window manager's atoms must exist before JUCE first connects to the display,
// as they do on a desktop, and the stand-in application must be the only one.
TEST (MainWindow, TheWindowManagerMayCloseItAndItsCloseOrCtrlQSavesTheConfigurationAndQuits)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run -a)";

    BRISVANE_RUN_IN_FRESH_PROCESS (120)

    WindowManagerConnection windowManager;
    ASSERT_NE (windowManager.display, nullptr);

    ScopedProgramEnvironment environment { "brisvane_quit" };
    const auto configFile = environment.configFile();
    QuitRequestCounter application;

    ZOLBrisvane::MainWindow window ("BRISVANE");
    auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
    ASSERT_NE (main, nullptr);
    main->juce::Timer::stopTimer();
    main->juce::HighResolutionTimer::stopTimer();

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto windowId = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();

    // The window keeps its minimise and maximise buttons, and the window manager may close it.
    const auto hints = windowManager.readMotifHints (windowId);
    ASSERT_EQ (hints.size(), 5u);
    EXPECT_NE (hints[0] & ClosableWindowHint::functionsGiven, 0u);
    const unsigned long move = 4, resize = 2, minimise = 8, maximise = 16;

    for (auto function : { ClosableWindowHint::closeFunction, move, resize, minimise, maximise })
        EXPECT_NE (hints[1] & function, 0u) << "function " << function;

    const unsigned long minimiseButton = 0x20, maximiseButton = 0x40;
    EXPECT_EQ (hints[2] & (minimiseButton | maximiseButton), minimiseButton | maximiseButton);
    EXPECT_EQ (window.getDesktopWindowStyleFlags() & juce::ComponentPeer::windowHasCloseButton, 0);

    // The keys reach the window through the component that has the keyboard focus, as typed keys do.
    main->grabKeyboardFocus();
    ASSERT_TRUE (main->hasKeyboardFocus (false));

    struct Case
    {
        const char* way;
        std::function<void()> ask;
    };

    const Case cases[] =
    {
        // X11 reports Ctrl+Q as the key 'q' with Ctrl down and the control character 0x11 as its text.
        { "Ctrl+Q", [&] { peer->handleKeyPress (juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0x11)); } },
        { "the window manager's close request", [&] { windowManager.askToClose (windowId); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.way);
        ASSERT_TRUE (ConfigFile::writeTextSafely (configFile, "{\"bankOrder\": [2, 1]}"));
        const auto requestsBefore = application.requests;

        c.ask();

        // JUCE takes X events off its queue only when its connection brings news: an event read in with the reply
        // to another call waits for the next one. A live window's repaints bring news all the time; this one's
        // are asked for here.
        ASSERT_TRUE (pumpMessagesUntil ([&]
        {
            window.repaint();
            return application.requests > requestsBefore;
        }, 20000, 5));

        bool markerSeen = false;
        juce::MessageManager::callAsync ([&] { markerSeen = true; });
        ASSERT_TRUE (pumpMessagesUntil ([&] { return markerSeen; }, 20000, 5));
        EXPECT_EQ (application.requests, requestsBefore + 1);

        // The configuration was saved whole before the quit: the window's size, and what else it held.
        const auto stored = ConfigFile::loadObject (configFile);
        ASSERT_TRUE (stored.has_value());
        EXPECT_EQ ((int) stored->getProperty ("windowWidth", {}), window.getWidth());
        EXPECT_EQ ((int) stored->getProperty ("windowHeight", {}), window.getHeight());
        EXPECT_EQ (stored->getProperty ("bankOrder", {}).size(), 2);
    }

    // Other keys with Ctrl do not quit.
    peer->handleKeyPress (juce::KeyPress ('w', juce::ModifierKeys::ctrlModifier, 0x17));
    EXPECT_EQ (application.requests, 2);
}
