#include "app/ZOLBrisvane.h"
#include "core/ConfigFile.h"
#include "app/MainComponent.h"
#include "app/ClosableWindowHint.h"
#include "core/SharedDataRoot.h"
#include "lookandfeel/MessageBoxes.h"

#include <iostream>

namespace
{
    constexpr float aspectRatio = 1024.0f / 785.0f;
    constexpr double widestRatio = 1024.0 / 760.0;

    /** Sizes the constrainer produces are rounded to whole pixels, so ratios within 1 % count as kept. */
    constexpr double ratioTolerance = 0.01;
}

const juce::String ZOLBrisvane::getApplicationName()     { return "BRISVANE"; }
const juce::String ZOLBrisvane::getApplicationVersion()  { return "2.7.18.0"; }
bool ZOLBrisvane::moreThanOneInstanceAllowed()           { return false; }

void ZOLBrisvane::initialise (const juce::String&)
{
    initialised = true;

    // A logout, Ctrl+C in the terminal or a service stop leaves as the user's quit does. Installed first, so that
    // a signal while the window is being built is acted on once the message loop runs, and before any thread of
    // the program starts, so that every one of them leaves the signals to the watcher's own thread.
    quitSignals = std::make_unique<QuitSignalWatcher> ([this]
    {
        if (mainWindow != nullptr)
            mainWindow->saveConfigurationAndQuit();
    });

    // Before anything measures text: JUCE keeps the typeface a Font first found.
    fonts = std::make_unique<FontFallbackLookAndFeel::ScopedDefault>();

    // JUCE installs its own handler of a lost X connection when it opens its display, here at the latest; the
    // program's replaces it before the window opens any link.
    juce::Desktop::getInstance().getDisplays();

    displayLoss = std::make_unique<DisplayLossHandler> ([this]
    {
        if (mainWindow != nullptr)
            mainWindow->quitWithoutDisplay();
    });

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void ZOLBrisvane::shutdown()
{
    // The framework shuts down without initialising only when another instance holds the single-instance
    // lock; a user who started this one from a terminal learns why nothing opened.
    if (! initialised)
        std::cerr << getApplicationName() << " is already running: only one instance can run at a time, so this start ends here"
                  << std::endl;

    // The console side of the quit before anything of the window goes: taking the window down makes calls to the
    // window system, and a display lost meanwhile ends the process at the first of them.
    if (mainWindow != nullptr)
        mainWindow->leaveConsole();

    mainWindow = nullptr;
    displayLoss = nullptr;

    // Only now: a signal that insists while the window and its links shut down still ends the program at once.
    quitSignals = nullptr;
    fonts = nullptr;
}

void ZOLBrisvane::anotherInstanceStarted (const juce::String&) {}

void ZOLBrisvane::systemRequestedQuit()
{
    quit();
}

ZOLBrisvane::MainWindow::MainWindow (const juce::String& name)
    : juce::DocumentWindow (name,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::maximiseButton)
{
    setResizable (true, false);
    setUsingNativeTitleBar (true);

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto displayArea = display != nullptr ? display->userArea : juce::Rectangle<int> (defaultWidth, defaultHeight);
    const auto size = chooseInitialSize (ConfigFile::getDefaultLocation(), SharedDataRoot::getMixViewConfigFile(), displayArea);

    auto* content = new MainComponent();
    setContentOwned (content, true);
    content->getFirmwarePage().onFlashEnded = [this] { flashEnded(); };

    if (auto* constrainer = getConstrainer())
    {
        constrainer->setFixedAspectRatio (aspectRatio);
        constrainer->setMinimumWidth (minimumWidth);
    }

    addComponentListener (this);
    centreWithSize (size.x, size.y);
    setVisible (true);
}

ZOLBrisvane::MainWindow::~MainWindow()
{
    setLookAndFeel (nullptr);
    removeComponentListener (this);
    stopTimer();

    if (auto* content = dynamic_cast<MainComponent*> (getContentComponent()))
        content->getFirmwarePage().onFlashEnded = nullptr;

    clearContentComponent();
}

void ZOLBrisvane::MainWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff222222));
}

void ZOLBrisvane::MainWindow::closeButtonPressed()
{
    // The window has no close button of its own; this is the window manager's close (Alt+F4, the window menu).
    quitAskingFirstWhileFlashing();
}

bool ZOLBrisvane::MainWindow::keyPressed (const juce::KeyPress& key)
{
    // Linux gives the program no application menu with a Quit, so the window takes the quit key itself: Ctrl+Q,
    // as Cmd+Q on a Mac. Keys that no component inside the window used arrive here.
    if (key == juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0))
    {
        quitAskingFirstWhileFlashing();
        return true;
    }

    return juce::DocumentWindow::keyPressed (key);
}

void ZOLBrisvane::MainWindow::parentHierarchyChanged()
{
    juce::DocumentWindow::parentHierarchyChanged();

    // Called whenever the window gets a new native window, whose hints JUCE has just written.
    ClosableWindowHint::allowClosing (*this);
}

void ZOLBrisvane::MainWindow::saveConfigurationAndQuit()
{
    if (auto* content = dynamic_cast<MainComponent*> (getContentComponent()))
    {
        content->commitTypedSettings();
        content->saveConfigOnQuit();
    }

    if (auto* app = juce::JUCEApplication::getInstance())
        app->systemRequestedQuit();
}

void ZOLBrisvane::MainWindow::quitWithoutDisplay()
{
    if (auto* content = dynamic_cast<MainComponent*> (getContentComponent()))
    {
        // A box saying the save failed could never be shown now: standard error says it, as at any other quit.
        content->saveConfigOnQuit();
        content->leaveConsole();
    }
}

void ZOLBrisvane::MainWindow::leaveConsole()
{
    if (auto* content = dynamic_cast<MainComponent*> (getContentComponent()))
        content->leaveConsole();
}

void ZOLBrisvane::MainWindow::quitAskingFirstWhileFlashing()
{
    auto* content = dynamic_cast<MainComponent*> (getContentComponent());

    if (content == nullptr || ! content->getFirmwarePage().isFlashing())
    {
        saveConfigurationAndQuit();
        return;
    }

    // One question at a time: a second Ctrl+Q while it is open adds nothing.
    if (askingToQuit)
        return;

    askingToQuit = true;

    auto onAnswer = [window = juce::Component::SafePointer<MainWindow> (this)] (bool quit)
    {
        if (window == nullptr)
            return;

        window->askingToQuit = false;
        window->withdrawQuitQuestion = nullptr;

        if (! quit)
            return;

        if (auto* main = dynamic_cast<MainComponent*> (window->getContentComponent()))
            main->getFirmwarePage().stopSending();

        window->saveConfigurationAndQuit();
    };

    // Ctrl+Q then Return, as a box is often confirmed unread, must leave the flash running: Quit takes a click.
    withdrawQuitQuestion = MessageBoxes::askBeforeUndoable (juce::MessageBoxIconType::WarningIcon, "Firmware Update Running",
                                                            "A firmware update is running. Quitting now stops it, and the update must then be run again.",
                                                            "Quit", "Cancel", std::move (onAnswer));
}

void ZOLBrisvane::MainWindow::flashEnded()
{
    // The question speaks of a flash that no longer runs, and the page's box saying how it ended would come up
    // above it: while that box waits for an answer the question takes none, and without a window manager it can
    // stand behind the question, where nobody finds it.
    if (! askingToQuit || withdrawQuitQuestion == nullptr)
        return;

    const auto withdraw = withdrawQuitQuestion;
    withdraw();
}

void ZOLBrisvane::MainWindow::timerCallback()
{
    if (! isMoving)
    {
        if (auto* content = getContentComponent())
            content->resized();

        stopTimer();
    }

    isMoving = false;
}

void ZOLBrisvane::MainWindow::componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized)
{
    if (wasMoved && ! isMoving)
    {
        isMoving = true;
        startTimer (250);
    }

    if (wasResized)
        if (auto* content = dynamic_cast<MainComponent*> (getContentComponent()))
            content->saveConfig();
}

std::optional<juce::Point<int>> ZOLBrisvane::MainWindow::readStoredSize (const juce::File& configFile)
{
    const auto document = ConfigFile::loadObject (configFile);

    if (! document)
        return {};

    auto dimension = [&document] (const char* key) -> std::optional<int>
    {
        const auto value = document->getProperty (key, {});

        if (value.isInt() || value.isInt64() || value.isDouble())
            return (int) juce::jlimit (-1.0e6, 1.0e6, (double) value);

        if (value.isString())
            return value.toString().getIntValue();

        return {};
    };

    const auto width = dimension ("windowWidth");
    const auto height = dimension ("windowHeight");

    if (! width || ! height)
        return {};

    return juce::Point<int> (*width, *height);
}

juce::Point<int> ZOLBrisvane::MainWindow::constrainStoredSize (juce::Point<int> stored, juce::Rectangle<int> displayArea)
{
    auto width = (double) juce::jmax (minimumWidth, stored.x);
    auto height = (double) stored.y;

    if (height <= 0.0
         || width / height < (double) aspectRatio * (1.0 - ratioTolerance)
         || width / height > widestRatio * (1.0 + ratioTolerance))
        height = std::round (width / (double) aspectRatio);

    if (! displayArea.isEmpty() && (width > displayArea.getWidth() || height > displayArea.getHeight()))
    {
        const auto scale = juce::jmin ((double) displayArea.getWidth() / width, (double) displayArea.getHeight() / height);
        const auto ratio = width / height;
        width = juce::jmax ((double) minimumWidth, std::floor (width * scale));
        height = juce::jmin ((double) displayArea.getHeight(), std::round (width / ratio));
    }

    return { (int) width, (int) height };
}

juce::Point<int> ZOLBrisvane::MainWindow::chooseInitialSize (const juce::File& mainConfig, const juce::File& mixViewConfig,
                                                             juce::Rectangle<int> displayArea)
{
    auto stored = readStoredSize (mainConfig);

    if (! stored)
        stored = readStoredSize (mixViewConfig);

    if (! stored)
        return { defaultWidth, defaultHeight };

    return constrainStoredSize (*stored, displayArea);
}
