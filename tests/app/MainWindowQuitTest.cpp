#include <gtest/gtest.h>
#include "NeedsDisplay.h"
#include "FindChild.h"
#include "FreshTestProcess.h"
#include "PumpUntil.h"
#include "ScopedSharedRoot.h"
#include "WatchedPorts.h"
#include "WindowManagerConnection.h"
#include "app/ClosableWindowHint.h"
#include "app/MainComponent.h"
#include "app/StartupDisplay.h"
#include "app/ZOLBrisvane.h"
#include "core/ConfigFile.h"
#include "firmware/FirmwareProtocol.h"
#include "firmware/ReleaseServerSettings.h"
#include "lookandfeel/MessageBoxes.h"
#include "mixview/MixViewComponent.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"
#include "standin/StandInFirmwareDevice.h"

#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <sstream>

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

    /** The stand-in console's ports with its register reports kept from every link that listens, until the test
        lets them through: a register the read-back asks for then stays unanswered for as long as the test likes.
        The watch sees each frame on its way to the console, as WatchedPorts does. */
    class ReportHoldingPorts  : public WatchedPorts
    {
    public:
        using WatchedPorts::WatchedPorts;

        std::unique_ptr<MidiPortInput> openInput (const juce::String& identifier, MidiPortInputCallback* callback) override
        {
            const std::lock_guard<std::mutex> l (lock);
            relays.push_back (std::make_unique<Relay> (*this, *callback));
            return WatchedPorts::openInput (identifier, relays.back().get());
        }

        /** The reports from now on reach the links. */
        void letReportsThrough()    { letThrough = true; }

        /** How many reports were kept back so far. */
        int countReportsHeld() const    { return held.load(); }

        /** Waits until this link has handled a report of this register let through (its listeners have returned),
            or the time-out passes; returns whether it had. */
        bool waitUntilHandled (MidiPortInputCallback& link, int reg, int timeoutMs)
        {
            std::unique_lock<std::mutex> l (lock);
            return handledChanged.wait_for (l, std::chrono::milliseconds (timeoutMs), [&]
            {
                return std::find (handled.begin(), handled.end(), std::make_pair (&link, reg)) != handled.end();
            });
        }

    private:
        struct Relay  : public MidiPortInputCallback
        {
            Relay (ReportHoldingPorts& o, MidiPortInputCallback& t) : owner (o), target (t) {}

            void handleIncomingMidiMessage (MidiPortInput* source, const juce::MidiMessage& m) override
            {
                const bool isReport = m.isSysEx() && m.getSysExDataSize() >= 4 && m.getSysExData()[1] == 0x04;

                if (isReport && ! owner.letThrough)
                {
                    ++owner.held;
                    return;
                }

                target.handleIncomingMidiMessage (source, m);

                if (isReport)
                {
                    {
                        const std::lock_guard<std::mutex> l (owner.lock);
                        owner.handled.emplace_back (&target, (int) m.getSysExData()[3]);
                    }

                    owner.handledChanged.notify_all();
                }
            }

            ReportHoldingPorts& owner;
            MidiPortInputCallback& target;
        };

        std::atomic<bool> letThrough { false };
        std::atomic<int> held { 0 };
        std::mutex lock;
        std::condition_variable handledChanged;
        std::vector<std::unique_ptr<Relay>> relays;
        std::vector<std::pair<MidiPortInputCallback*, int>> handled;
    };
}

// Runs in a fresh process: the window manager's atoms must exist before JUCE first connects to the display,
// as they do on a desktop, and the stand-in application must be the only one.
TEST (MainWindow, TheWindowManagerMayCloseItAndItsCloseOrCtrlQSavesTheConfigurationAndQuits)
{
    BRISVANE_SKIP_WHERE_NO_DISPLAY_EXISTS();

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
        }, patientWaitMs, 5));

        bool markerSeen = false;
        juce::MessageManager::callAsync ([&] { markerSeen = true; });
        ASSERT_TRUE (pumpMessagesUntil ([&] { return markerSeen; }, patientWaitMs, 5));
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

namespace
{
    /** The box shown modally now, if it is an alert window. */
    juce::AlertWindow* shownAlert()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        return modal.getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (0)) : nullptr;
    }

    /** An image large enough that a flash of it still sends blocks when the test acts. */
    /** The process's default ports, holding a stand-in console whose firmware device reports a flash done only
        when the test says so, so that a flash runs on however slowly the test's steps are handled. */
    struct HeldFlashConsole
    {
        HeldFlashConsole()
        {
            device.setReportsDone (false);
            ports.addConsole (console);
            MidiPortSystem::setDefault (ports);
        }

        ~HeldFlashConsole()  { ports.removeConsole (console); }

        SimulatedMidiPortSystem ports;
        StandInConsole console { "Quorvella 9k", 48 };
        StandInFirmwareDevice device { console };
    };

    juce::File writeFirmwareImage (const juce::File& folder)
    {
        const auto image = folder.getChildFile ("fw.hex");
        juce::MemoryBlock bytes (64 * 1024);

        for (size_t i = 0; i < bytes.getSize(); ++i)
            bytes[i] = (char) (i * 7);

        image.replaceWithData (bytes.getData(), bytes.getSize());
        return image;
    }

    /** The window's main component with its timers stopped and its firmware page's link open, ready to flash;
        null when the window holds none or the link did not open. */
    MainComponent* quietMainComponentOf (ZOLBrisvane::MainWindow& window)
    {
        auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());

        if (main == nullptr)
            return nullptr;

        main->juce::Timer::stopTimer();
        main->juce::HighResolutionTimer::stopTimer();

        auto& link = main->getFirmwarePage().getLink();
        link.stopTimer();
        link.timerCallback();
        return link.isOutputOpen() ? main : nullptr;
    }

    /** Starts a flash of the image on the main component's firmware page, and waits until its blocks go. */
    bool startFlash (MainComponent& main, const juce::File& image)
    {
        auto& page = main.getFirmwarePage();

        if (! page.prepareForOpening (main.getVersionText(), {}))
            return false;

        page.setMode (FirmwareUpdateComponent::localFile);
        page.getContent().pathEditor.setText (image.getFullPathName());
        page.getContent().startButton.triggerClick();
        return pumpMessagesUntil ([&] { return page.getFlasher().getCurrentBlock() > 0; }, patientWaitMs, 1);
    }
}

// A flash cut short leaves the hardware to be flashed again: while one runs, the user's quit asks first.
TEST (MainWindow, QuittingWhileAFirmwareFlashRunsAsksFirst)
{
    BRISVANE_SKIP_WHERE_NO_DISPLAY_EXISTS();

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

    const auto image = writeFirmwareImage (environment.folder);

    ZOLBrisvane::MainWindow window ("BRISVANE");
    auto* main = quietMainComponentOf (window);
    ASSERT_NE (main, nullptr);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    auto& page = main->getFirmwarePage();

    const auto ctrlQ = [&] { peer->handleKeyPress (juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0x11)); };

    // Ctrl+Q asks, once however often it is pressed, and Cancel lets the flash run to its end.
    ASSERT_TRUE (startFlash (*main, image));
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
    ASSERT_TRUE (startFlash (*main, image));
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

// A window manager may start after the program (a kiosk's start-up script, a session that brings it up late): the
// program is then the X server's first client, and the window manager's atoms do not exist yet when JUCE looks them
// up. Every window of ours still offers the window manager's close, which takes the program's own way.
TEST (MainWindow, OnAnXServerItReachesFirstEveryWindowOffersTheWindowManagersClose)
{
    // The copy runs on an X server of its own, started for it, which it is the first to reach.
    if (! FreshTestProcess::isThisOne())
    {
        EXPECT_TRUE (FreshTestProcess::passesTheCurrentTest (120, { BRISVANE_WITH_OWN_DISPLAY }))
            << "the test failed, hung or ran out of memory in its own process";
        return;
    }

    ::setenv ("BRISVANE_SIMULATED_CONSOLE", "Quorvella 9k:48", 1);

    // What the program's main() does before JUCE connects.
    const StartupDisplay startupDisplay;
    ASSERT_TRUE (startupDisplay.isOpen());

    ScopedProgramEnvironment environment { "brisvane_bare_server" };
    QuitRequestCounter application;
    const auto image = writeFirmwareImage (environment.folder);

    ZOLBrisvane::MainWindow window ("BRISVANE");
    auto* main = quietMainComponentOf (window);
    ASSERT_NE (main, nullptr);
    auto* mixView = findChild<MixViewComponent> (*main);
    ASSERT_NE (mixView, nullptr);

    // The window manager comes now.
    const WindowManagerConnection windowManager;
    ASSERT_NE (windowManager.display, nullptr);

    const auto windowOf = [] (juce::Component& c)
    {
        auto* peer = c.getPeer();
        return peer != nullptr ? (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() : (::Window) 0;
    };

    const auto mainWindowId = windowOf (window);
    ASSERT_NE (mainWindowId, (::Window) 0);
    EXPECT_TRUE (windowManager.lists (mainWindowId, windowManager.protocols, windowManager.deleteWindow));

    // JUCE takes X events off its queue only when its connection brings news; the window's repaints bring some.
    const auto pumpUntil = [&window] (std::function<bool()> condition)
    {
        return pumpMessagesUntil ([&] { window.repaint(); return condition(); }, patientWaitMs, 5);
    };

    // The popups' close hides them as their toggle does.
    struct Popup
    {
        const char* name;
        juce::Component& panel;
        int button;
    };

    const Popup popups[] = { { "scene panel", mixView->snapshotManager, MixViewComponent::scenePanelButton },
                             { "group manager", mixView->groupManager, MixViewComponent::groupPanelButton } };

    for (const auto& popup : popups)
    {
        SCOPED_TRACE (popup.name);
        mixView->headerButtons[popup.button]->onClick();
        ASSERT_TRUE (popup.panel.isOnDesktop());
        const auto popupId = windowOf (popup.panel);
        ASSERT_NE (popupId, (::Window) 0);
        EXPECT_TRUE (windowManager.lists (popupId, windowManager.protocols, windowManager.deleteWindow));

        windowManager.askToClose (popupId);
        EXPECT_TRUE (pumpUntil ([&] { return ! popup.panel.isOnDesktop(); }));
    }

    // The main window's close during a flash asks first, in the box the user sees.
    auto& page = main->getFirmwarePage();
    ASSERT_TRUE (startFlash (*main, image));

    windowManager.askToClose (mainWindowId);
    ASSERT_TRUE (pumpUntil ([] { return shownAlert() != nullptr; }));
    EXPECT_EQ (shownAlert()->getName(), "Firmware Update Running");
    EXPECT_TRUE (page.isFlashing());
    EXPECT_EQ (application.requests, 0);

    shownAlert()->triggerButtonClick ("Quit");
    EXPECT_TRUE (pumpUntil ([&] { return application.requests == 1; }));
    EXPECT_FALSE (page.isFlashing());
}

// Ctrl+Q then Return, as people confirm a box without reading it, must not stop the flash the question protects:
// Return and Escape keep it, whichever of the box's buttons holds the keyboard focus; Quit takes a click.
TEST (MainWindow, ReturnOrEscapeInTheFlashQuestionKeepTheFlashRunning)
{
    BRISVANE_SKIP_WHERE_NO_DISPLAY_EXISTS();

    // The window's ports are the process's default ones: a stand-in console whose device never reports done, so
    // the flash runs on however slowly the keys are handled (a flash that ends takes the question back).
    BRISVANE_RUN_IN_FRESH_PROCESS (120)
    ::unsetenv ("BRISVANE_SIMULATED_CONSOLE");

    const HeldFlashConsole heldConsole;

    ScopedProgramEnvironment environment { "brisvane_quit_question" };
    QuitRequestCounter application;
    const auto image = writeFirmwareImage (environment.folder);

    ZOLBrisvane::MainWindow window ("BRISVANE");
    auto* main = quietMainComponentOf (window);
    ASSERT_NE (main, nullptr);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    auto& page = main->getFirmwarePage();
    ASSERT_TRUE (startFlash (*main, image));

    const auto pumpUntil = [&window] (std::function<bool()> condition)
    {
        return pumpMessagesUntil ([&] { window.repaint(); return condition(); }, patientWaitMs, 5);
    };

    struct Case
    {
        const char* key;
        juce::KeyPress press;
        bool answers;
    };

    // The box's own key for Quit was its first letter.
    const Case cases[] = { { "Return", juce::KeyPress (juce::KeyPress::returnKey), true },
                           { "Escape", juce::KeyPress (juce::KeyPress::escapeKey), true },
                           { "q", juce::KeyPress ('q', 0, 'q'), false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);

        if (shownAlert() == nullptr)
        {
            peer->handleKeyPress (juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0x11));
            ASSERT_TRUE (pumpUntil ([] { return shownAlert() != nullptr; }));
        }

        auto* alert = shownAlert();
        ASSERT_EQ (alert->getName(), "Firmware Update Running");

        // As when the window manager hands the box the focus: JUCE gives it to the box's default button.
        auto* alertPeer = alert->getPeer();
        ASSERT_NE (alertPeer, nullptr);
        alertPeer->handleFocusGain();
        alertPeer->handleKeyPress (c.press);

        if (c.answers)
            EXPECT_TRUE (pumpUntil ([] { return shownAlert() == nullptr; }));
        else
            juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        EXPECT_TRUE (page.isFlashing());
        EXPECT_EQ (application.requests, 0);
    }

    ASSERT_NE (shownAlert(), nullptr);
    shownAlert()->triggerButtonClick ("Quit");
    EXPECT_TRUE (pumpUntil ([&] { return application.requests == 1; }));
    EXPECT_FALSE (page.isFlashing());
}

// Without a window manager, the box saying the flash has ended would come up behind the question and take every
// answer from it: a flash that ends while the question is open takes the question back, as its Cancel would.
TEST (MainWindow, AFlashThatCompletesWhileTheQuitQuestionIsOpenTakesTheQuestionBack)
{
    BRISVANE_SKIP_WHERE_NO_DISPLAY_EXISTS();

    // The window's ports are the process's default ones: here a stand-in console whose device reports done only
    // when the test says so.
    BRISVANE_RUN_IN_FRESH_PROCESS (120)
    ::unsetenv ("BRISVANE_SIMULATED_CONSOLE");

    const HeldFlashConsole heldConsole;

    ScopedProgramEnvironment environment { "brisvane_quit_question_done" };
    QuitRequestCounter application;
    const auto image = writeFirmwareImage (environment.folder);

    {
        ZOLBrisvane::MainWindow window ("BRISVANE");
        auto* main = quietMainComponentOf (window);
        ASSERT_NE (main, nullptr);
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        auto& page = main->getFirmwarePage();

        const auto pumpUntil = [&window] (std::function<bool()> condition)
        {
            return pumpMessagesUntil ([&] { window.repaint(); return condition(); }, patientWaitMs, 5);
        };

        const auto alertsOnTheDesktop = []
        {
            juce::StringArray names;
            auto& desktop = juce::Desktop::getInstance();

            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
                    names.add (alert->getName());

            return names;
        };

        ASSERT_TRUE (startFlash (*main, image));
        ASSERT_TRUE (pumpUntil ([&] { return page.getFlasher().getFlashState() == FirmwareFlasher::deviceFlashing; }));

        peer->handleKeyPress (juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0x11));
        ASSERT_TRUE (pumpUntil ([] { return shownAlert() != nullptr; }));
        ASSERT_EQ (shownAlert()->getName(), "Firmware Update Running");

        // The device reports done while the question is open.
        const juce::uint8 done[] = { FirmwareProtocol::doneReply };
        page.getFlasher().firmwareUpdateMessageReceived (done, 1, 0);
        ASSERT_TRUE (pumpUntil ([&] { return page.getContent().statusLabel.getText() == "Firmware update completed successfully"; }))
            << page.getContent().statusLabel.getText();

        // The question has gone, and the box saying how the flash ended is the only one, answering for itself.
        ASSERT_TRUE (pumpUntil ([&] { return alertsOnTheDesktop() == juce::StringArray ("Success"); }))
            << alertsOnTheDesktop().joinIntoString (", ");
        ASSERT_NE (shownAlert(), nullptr);
        EXPECT_EQ (shownAlert()->getName(), "Success");
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
        EXPECT_EQ (application.requests, 0) << "the question taken back quit as if its Quit had been clicked";

        shownAlert()->triggerButtonClick ("OK");
        EXPECT_TRUE (pumpUntil ([] { return shownAlert() == nullptr; }));

        // No flash runs now: the quit quits without a question.
        peer->handleKeyPress (juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0x11));
        EXPECT_TRUE (pumpUntil ([&] { return application.requests == 1; }));
        EXPECT_EQ (shownAlert(), nullptr);
    }
}

// Once the X connection is lost no box can be shown, so a settings save that fails then is said on standard error,
// as it is at any other quit, rather than in a box that never comes.
TEST (MainWindow, WithTheDisplayLostASettingsSaveThatFailsIsSaidOnStandardError)
{
    BRISVANE_SKIP_WHERE_NO_DISPLAY_EXISTS();

    BRISVANE_RUN_IN_FRESH_PROCESS (120)

    ScopedProgramEnvironment environment { "brisvane_lost_display_save" };
    QuitRequestCounter application;

    // The settings live in a synced folder through a link, and that folder goes while the program runs.
    const auto synced = environment.folder.getChildFile ("synced");
    ASSERT_TRUE (synced.createDirectory().wasOk());
    ASSERT_TRUE (synced.getChildFile ("config.json").replaceWithText ("{}"));
    const auto configFile = environment.configFile();
    ASSERT_TRUE (configFile.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (synced.getChildFile ("config.json").createSymbolicLink (configFile, true));

    ZOLBrisvane::MainWindow window ("BRISVANE");
    auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
    ASSERT_NE (main, nullptr);
    main->juce::Timer::stopTimer();
    main->juce::HighResolutionTimer::stopTimer();

    ASSERT_TRUE (synced.deleteRecursively());

    std::ostringstream said;
    auto* standardError = std::cerr.rdbuf (said.rdbuf());
    window.quitWithoutDisplay();
    std::cerr.rdbuf (standardError);

    EXPECT_TRUE (said.str().find ("could not be written") != std::string::npos) << said.str();
    EXPECT_TRUE (said.str().find (configFile.getFullPathName().toStdString()) != std::string::npos) << said.str();
}

// The operator types a threshold into the SETUP page's box and presses Ctrl+Q before leaving the box: the quit sends
// the threshold as leaving the box would, ahead of the leave notice, and the notice stays the console's last frame.
// The timers are stopped, so the write waits in the register queue when the quit begins, as a tick not yet due leaves it.
TEST (MainWindow, CtrlQWhileAThresholdIsTypedSendsItBeforeTheLeaveNoticeAndNothingAfterIt)
{
    BRISVANE_SKIP_WHERE_NO_DISPLAY_EXISTS();

    // The window's ports are the process's default ones: a stand-in console of an SSL 9000 K, whose SETUP page
    // offers the fader-noise threshold.
    BRISVANE_RUN_IN_FRESH_PROCESS (120)
    ::unsetenv ("BRISVANE_SIMULATED_CONSOLE");

    SimulatedMidiPortSystem ports;
    StandInConsole console { "Quorvella 9k", 48 };
    console.setKeepsReceived (true);
    ports.addConsole (console);
    const juce::ScopeGuard removeConsole { [&] { ports.removeConsole (console); } };
    MidiPortSystem::setDefault (ports);

    ScopedProgramEnvironment environment { "brisvane_quit_threshold" };
    QuitRequestCounter application;

    ZOLBrisvane::MainWindow window ("BRISVANE");
    auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
    ASSERT_NE (main, nullptr);
    main->juce::Timer::stopTimer();
    main->juce::HighResolutionTimer::stopTimer();
    main->getFirmwarePage().getLink().stopTimer();

    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    auto* menu = findChild<TopMenuComponent> (*main);
    auto* setupViewport = findChild<juce::Viewport> (*main);
    ASSERT_TRUE (menu != nullptr && setupViewport != nullptr);
    auto* setupView = dynamic_cast<SetupViewComponent*> (setupViewport->getViewedComponent());
    ASSERT_NE (setupView, nullptr);

    const auto pumpUntil = [&window] (std::function<bool()> condition)
    {
        return pumpMessagesUntil ([&] { window.repaint(); return condition(); }, patientWaitMs, 5);
    };

    const auto registerWriteOf = [] (const juce::MidiMessage& m) -> std::pair<int, int>
    {
        if (! m.isSysEx() || m.getSysExDataSize() != 7 || m.getSysExData()[1] != 0x04)
            return { -1, 0 };

        const auto* p = m.getSysExData() + 2;
        return { p[0], (p[1] << 21) | (p[2] << 14) | (p[3] << 7) | p[4] };
    };

    // The console is heard and its registers read back; the SETUP page shows its threshold.
    auto* link = main->getHardwareLink();
    link->stopTimer();
    link->timerCallback();
    ASSERT_TRUE (link->isOutputOpen());
    console.sendHeartbeat();
    ASSERT_TRUE (pumpUntil ([&]
    {
        const auto received = console.getReceived();
        return std::any_of (received.begin(), received.end(), [&] (auto& m) { return registerWriteOf (m).first == 123; })
               && setupView->isConnected;
    }));

    menu->viewButtons[3]->onClick();
    ASSERT_TRUE (pumpUntil ([&] { return ! setupView->sliders.isEmpty() && setupView->sliders[0]->isShowing(); }));

    juce::Label* valueBox = nullptr;

    for (auto* child : setupView->sliders[0]->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            valueBox = label;

    ASSERT_NE (valueBox, nullptr);
    console.clearReceived();

    // A click into the box, and 8 typed over its text; the box is not left.
    const auto at = window.getLocalArea (valueBox, valueBox->getLocalBounds()).getCentre().toFloat();
    const auto now = juce::Time::currentTimeMillis();

    for (auto [buttons, time] : { std::pair<int, juce::int64> { 0, now }, { juce::ModifierKeys::leftButtonModifier, now + 1 }, { 0, now + 2 } })
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (buttons),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);

    ASSERT_TRUE (pumpUntil ([&] { return valueBox->isBeingEdited(); }));
    peer->handleKeyPress (juce::KeyPress ('8', 0, '8'));
    ASSERT_NE (valueBox->getCurrentTextEditor(), nullptr);
    ASSERT_EQ (valueBox->getCurrentTextEditor()->getText(), "8");

    // X11 reports Ctrl+Q as the key 'q' with Ctrl down and the control character 0x11 as its text.
    peer->handleKeyPress (juce::KeyPress ('q', juce::ModifierKeys::ctrlModifier, 0x11));
    ASSERT_EQ (application.requests, 1);

    // What the program's shutdown does once the message loop has stopped.
    window.leaveConsole();

    const auto received = console.getReceived();
    const auto threshold = std::find_if (received.begin(), received.end(), [&] (auto& m) { return registerWriteOf (m) == std::pair<int, int> (119, 8); });
    ASSERT_NE (threshold, received.end()) << "the typed threshold never reached the console";
    ASSERT_FALSE (received.empty());
    EXPECT_EQ (registerWriteOf (received.back()), std::make_pair (70, 0)) << "the leave notice is the last frame";
    EXPECT_LT (threshold - received.begin(), (std::ptrdiff_t) received.size() - 1);
}

// The device reports done, and the flasher queues its finish command: a quit that comes right then still sends
// it, before the leave notice, so the device ends its update.
TEST (MainComponentQuit, AQuitRightAfterAFlashCompletesStillSendsTheFinishCommandBeforeTheLeaveNotice)
{
    ScopedProgramEnvironment environment { "brisvane_quit_after_flash" };
    SimulatedMidiPortSystem ports;
    StandInConsole console { "Quorvella 9K", 48 };
    StandInFirmwareDevice device { console };
    device.setReportsDone (false);
    ports.addConsole (console);
    const auto image = writeFirmwareImage (environment.folder);

    auto main = std::make_unique<MainComponent> (ports);
    main->juce::Timer::stopTimer();
    main->juce::HighResolutionTimer::stopTimer();
    main->getHardwareLink()->stopTimer();
    main->getHardwareLink()->timerCallback();
    ASSERT_TRUE (main->getHardwareLink()->isOutputOpen());

    auto& page = main->getFirmwarePage();
    page.getLink().stopTimer();
    page.getLink().timerCallback();
    ASSERT_TRUE (page.getLink().isOutputOpen());
    ASSERT_TRUE (startFlash (*main, image));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return page.getFlasher().getFlashState() == FirmwareFlasher::deviceFlashing; }, patientWaitMs, 5));

    console.setKeepsReceived (true);

    // Frames ahead of it keep the finish command waiting in the page's link, as a quit within a millisecond of the
    // device's report finds it.
    for (int i = 0; i < 50; ++i)
        page.getLink().sendConfigUpdate (100, i);

    const juce::uint8 done[] = { FirmwareProtocol::doneReply };
    page.getFlasher().firmwareUpdateMessageReceived (done, 1, 0);
    ASSERT_FALSE (page.isFlashing());
    main.reset();

    const auto isFrame = [] (const juce::MidiMessage& m, std::vector<juce::uint8> bytes)
    {
        return m.isSysEx() && m.getSysExDataSize() == (int) bytes.size()
                 && std::equal (bytes.begin(), bytes.end(), m.getSysExData());
    };

    const auto received = console.getReceived();
    const auto finish = std::find_if (received.begin(), received.end(), [&] (const juce::MidiMessage& m)
    {
        return isFrame (m, { 0x7D, FirmwareProtocol::messageType, FirmwareProtocol::finishCommand });
    });
    const auto leave = std::find_if (received.begin(), received.end(), [&] (const juce::MidiMessage& m)
    {
        return isFrame (m, { 0x7D, 0x04, 70, 0, 0, 0, 0 });
    });

    ASSERT_NE (finish, received.end()) << "the finish command was dropped";
    ASSERT_NE (leave, received.end());
    EXPECT_LT (finish - received.begin(), leave - received.begin());
    EXPECT_EQ (leave - received.begin(), (std::ptrdiff_t) received.size() - 1) << "the leave notice is the last frame";

    ports.removeConsole (console);
}

// The operator's frames leave ahead of the plug-in's: a plug-in writing when the program quits must still find the
// leave notice the console's last frame, not its own commands after it.
TEST (MainComponentQuit, ThePluginsCommandsWaitingAtTheQuitGoBeforeTheLeaveNoticeAndNoneAfterIt)
{
    ScopedProgramEnvironment environment { "brisvane_quit_plugin_waiting" };
    SimulatedMidiPortSystem ports;
    StandInConsole console { "Quorvella 9K", 48 };
    ports.addConsole (console);

    auto main = std::make_unique<MainComponent> (ports);
    main->juce::Timer::stopTimer();
    main->juce::HighResolutionTimer::stopTimer();
    auto* link = main->getHardwareLink();
    link->stopTimer();
    link->timerCallback();
    ASSERT_TRUE (link->isOutputOpen());

    console.setKeepsReceived (true);

    // The operator's frames ahead keep the plug-in's waiting, as a quit in the middle of a plug-in's writes finds them.
    for (int i = 0; i < 50; ++i)
        link->sendConfigUpdate (100, i);

    constexpr int pluginWrites = 30;

    for (int i = 0; i < pluginWrites; ++i)
        link->sendConfigUpdate (34, i, MidiController::FrameSource::pluginCommand);

    main.reset();

    const auto received = console.getReceived();
    const auto isRegisterWrite = [] (const juce::MidiMessage& m, juce::uint8 reg)
    {
        return m.isSysEx() && m.getSysExDataSize() == 7 && m.getSysExData()[1] == 0x04 && m.getSysExData()[2] == reg;
    };

    ASSERT_FALSE (received.empty());
    const auto& last = received.back();
    EXPECT_TRUE (isRegisterWrite (last, 70) && last.getSysExData()[6] == 0) << "the leave notice is the last frame";
    EXPECT_EQ (std::count_if (received.begin(), received.end(), [&] (const juce::MidiMessage& m) { return isRegisterWrite (m, 34); }),
               pluginWrites) << "every plug-in command waiting at the quit reached the console";

    ports.removeConsole (console);
}

// The register read-back asks for the next register as the console reports the one it waits for, on the link's input
// thread, which delivers until the link closes. A quit while it waits must end it before the leave notice, so that a
// report arriving as the notice goes out brings no request after it. The console's reports are held back, so the
// read-back still waits for its first register when the quit begins; the console reports that register as the notice
// is about to go out, and the notice waits until the report has been handled.
TEST (MainComponentQuit, AReportArrivingAsTheLeaveNoticeGoesOutBringsNoReadBackRequestAfterIt)
{
    ScopedProgramEnvironment environment { "brisvane_quit_read_back" };
    SimulatedMidiPortSystem ports;
    StandInConsole console { "Quorvella 9K", 48 };
    console.setKeepsReceived (true);
    ports.addConsole (console);
    const juce::ScopeGuard removeConsole { [&] { ports.removeConsole (console); } };

    const auto registerWriteOf = [] (const juce::MidiMessage& m) -> std::pair<int, int>
    {
        if (! m.isSysEx() || m.getSysExDataSize() != 7 || m.getSysExData()[1] != 0x04)
            return { -1, 0 };

        const auto* p = m.getSysExData() + 2;
        return { p[0], (p[1] << 21) | (p[2] << 14) | (p[3] << 7) | p[4] };
    };

    // Set once the quit has begun; the first register 70 = 0 after it is the leave notice.
    std::atomic<bool> quitting { false }, reportHandledBeforeTheNoticeLeft { false };
    std::atomic<MidiPortInputCallback*> mainLink { nullptr };
    ReportHoldingPorts* heldPorts = nullptr;

    ReportHoldingPorts watchedPorts { ports, [&] (const juce::MidiMessage& m)
    {
        if (registerWriteOf (m) != std::make_pair (70, 0) || ! quitting.exchange (false))
            return;

        // The wire is held here until the report has been handled: a handling that sends would wait for it, and
        // the bound only ends that wait when it does.
        heldPorts->letReportsThrough();
        console.sendRegisterReport (10);
        reportHandledBeforeTheNoticeLeft = heldPorts->waitUntilHandled (*mainLink.load(), 10, patientWaitMs);
    } };
    heldPorts = &watchedPorts;

    auto main = std::make_unique<MainComponent> (watchedPorts);
    main->juce::Timer::stopTimer();
    main->juce::HighResolutionTimer::stopTimer();
    main->getFirmwarePage().getLink().stopTimer();
    auto* link = main->getHardwareLink();
    mainLink = link;
    link->stopTimer();
    link->timerCallback();
    ASSERT_TRUE (link->isOutputOpen());

    // The first heartbeat starts the read-back: 70 = 0, then the request for register 10, whose report (and that of
    // 70) the console sends and the test keeps back.
    console.sendHeartbeat();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return watchedPorts.countReportsHeld() >= 2; }, patientWaitMs, 5));

    const auto beforeTheQuit = console.getReceived();
    std::vector<std::pair<int, int>> writes;

    for (auto& m : beforeTheQuit)
        writes.push_back (registerWriteOf (m));

    ASSERT_EQ (writes, (std::vector<std::pair<int, int>> { { 70, 0 }, { 124, 10 } })) << "the read-back waits for register 10";
    console.clearReceived();

    quitting = true;
    main.reset();

    EXPECT_TRUE (reportHandledBeforeTheNoticeLeft.load())
        << "handling the report waited for the wire: what it sends goes out after the leave notice";

    const auto received = console.getReceived();
    ASSERT_FALSE (received.empty());
    EXPECT_EQ (registerWriteOf (received.back()), std::make_pair (70, 0)) << "the leave notice is the last frame";
    EXPECT_EQ (std::count_if (received.begin(), received.end(), [&] (auto& m) { return registerWriteOf (m).first == 124
                                                                                    || registerWriteOf (m).first == 123; }), 0)
        << "a read-back request or its end reached the console after the quit began";
}

// The line printed when no display can be reached names DISPLAY as it is, but never passes a terminal control
// characters from it (an escape sequence), nor text that is not UTF-8.
TEST (StartupDisplay, TheLineWithoutADisplayNamesDisplayAndKeepsControlCharactersOut)
{
    struct Case
    {
        const char* display;
        const char* shown;
    };

    const Case cases[] = { { ":99", "DISPLAY is \":99\"" },
                           { "\xe6\x97\xa5:0", "DISPLAY is \"\xe6\x97\xa5:0\"" },
                           { "\x1b[2J:1", "DISPLAY is \"?[2J:1\"" },
                           { "\xc2\x9b" "2J:1", "DISPLAY is \"?2J:1\"" },
                           { "a\rb\x7f", "DISPLAY is \"a?b?\"" },
                           { "\xc0\xaf:0", "DISPLAY is \"????\"" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.display);
        const auto line = StartupDisplay::describeUnreachable (c.display);
        EXPECT_TRUE (line.contains (juce::String::fromUTF8 (c.shown))) << line;
        EXPECT_TRUE (line.contains ("scripts/run.sh")) << line;
    }

    for (const char* unset : { (const char*) nullptr, "" })
        EXPECT_TRUE (StartupDisplay::describeUnreachable (unset).contains ("DISPLAY is not set"));
}
