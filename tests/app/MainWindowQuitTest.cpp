#include <gtest/gtest.h>
#include "FreshTestProcess.h"
#include "PumpUntil.h"
#include "ScopedSharedRoot.h"
#include "WindowManagerConnection.h"
#include "app/ClosableWindowHint.h"
#include "app/MainComponent.h"
#include "app/ZOLBrisvane.h"
#include "core/ConfigFile.h"
#include "firmware/ReleaseServerSettings.h"
#include "lookandfeel/MessageBoxes.h"

#include <cstdlib>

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

// A flash cut short leaves the hardware to be flashed again: while one runs, the user's quit asks first.
TEST (MainWindow, QuittingWhileAFirmwareFlashRunsAsksFirst)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display (run under xvfb-run -a)";

    // The program chooses its ports once a process: this one's are a stand-in console with its firmware device.
    BRISVANE_RUN_IN_FRESH_PROCESS (120)
    ::setenv ("BRISVANE_SIMULATED_CONSOLE", "Quorvella 9k:48", 1);

    ScopedProgramEnvironment environment { "brisvane_quit_flash" };
    QuitRequestCounter application;

    std::vector<MessageBoxes::Box> boxes;
    std::vector<MessageBoxes::Answer> answers;
    MessageBoxes::setPresenter ([&] (const MessageBoxes::Box& box, MessageBoxes::Answer answer)
    {
        boxes.push_back (box);
        answers.push_back (std::move (answer));
    });

    // Large enough that the flash is still sending blocks when the quit comes.
    const auto image = environment.folder.getChildFile ("fw.hex");
    juce::MemoryBlock bytes (64 * 1024);
    for (size_t i = 0; i < bytes.getSize(); ++i)
        bytes[i] = (char) (i * 7);
    ASSERT_TRUE (image.replaceWithData (bytes.getData(), bytes.getSize()));

    ZOLBrisvane::MainWindow window ("BRISVANE");
    auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
    ASSERT_NE (main, nullptr);
    main->juce::Timer::stopTimer();
    main->juce::HighResolutionTimer::stopTimer();
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    auto& page = main->getFirmwarePage();
    page.getLink().stopTimer();
    page.getLink().timerCallback();
    ASSERT_TRUE (page.getLink().isOutputOpen());

    const auto startFlash = [&]
    {
        ASSERT_TRUE (page.prepareForOpening (main->getVersionText(), {}));
        page.setMode (FirmwareUpdateComponent::localFile);
        page.getContent().pathEditor.setText (image.getFullPathName());
        page.getContent().startButton.triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getFlasher().getCurrentBlock() > 0; }, 20000, 1));
    };

    const auto ctrlQ = [&] { peer->handleKeyPress (juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0x11)); };

    // Ctrl+Q asks, once however often it is pressed, and Cancel lets the flash run to its end.
    startFlash();
    ctrlQ();
    ctrlQ();
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "Firmware Update Running");
    EXPECT_TRUE (boxes[0].message.contains ("stops it")) << boxes[0].message;
    EXPECT_TRUE (boxes[0].message.contains ("run again")) << boxes[0].message;
    EXPECT_EQ (boxes[0].buttons, juce::StringArray ({ "Quit", "Cancel" }));
    EXPECT_EQ (application.requests, 0);
    EXPECT_TRUE (page.isFlashing());

    answers[0] (0);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getContent().statusLabel.getText() == "Firmware update completed successfully"; },
                                    60000, 5)) << page.getContent().statusLabel.getText();
    EXPECT_FALSE (page.isFlashing());
    EXPECT_DOUBLE_EQ (page.getFlasher().getTransferProgress(), 1.0) << "the flash ran to its end";
    EXPECT_EQ (page.getFlasher().getFailureReason(), juce::String());
    EXPECT_EQ (application.requests, 0);

    // The window manager's close asks too, and Quit stops the flash where it stands, then quits.
    startFlash();
    const auto boxesBefore = boxes.size();
    window.closeButtonPressed();
    ASSERT_EQ (boxes.size(), boxesBefore + 1);
    EXPECT_EQ (boxes.back().title, "Firmware Update Running");
    EXPECT_TRUE (page.isFlashing());

    answers.back() (1);
    EXPECT_FALSE (page.isFlashing());
    EXPECT_EQ (page.getLink().getNumQueued(), 0);
    EXPECT_LT (page.getFlasher().getTransferProgress(), 1.0);
    EXPECT_EQ (application.requests, 1);

    // With no flash running the quit asks nothing.
    ctrlQ();
    EXPECT_EQ (boxes.size(), boxesBefore + 1);
    EXPECT_EQ (application.requests, 2);

    MessageBoxes::setPresenter ({});
}
