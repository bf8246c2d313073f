#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "app/DisplayLossHandler.h"
#include "app/QuitSignalWatcher.h"
#include "lookandfeel/FontFallbackLookAndFeel.h"
#include <optional>

/**
    The application: "BRISVANE", one instance at a time, one main window holding the main component.
    A second start hands over to the running instance and ends at once, saying so on standard error.
    SIGTERM, SIGINT and SIGHUP quit as closing the main window does, but without asking: nobody may be there to
    answer, so a firmware flash under way is stopped. When the X connection is lost, the part of the quit that
    needs no display still runs before the process ends with status 1: the configuration saved, a flash stopped,
    the console told that the program leaves and the links closed.
*/
class ZOLBrisvane : public juce::JUCEApplication
{
public:
    ZOLBrisvane() = default;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override;
    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    /**
        The main window: native title bar with minimise and maximise, aspect ratio 1024:785, at least 750 wide.
        Its content is laid out again once the window has stopped moving for 250 ms, and every resize saves the
        configuration. The window manager may close it (Alt+F4, the window menu's Close), and so may Ctrl+Q:
        either saves the configuration and quits, asking first while a firmware flash runs.
    */
    class MainWindow : public juce::DocumentWindow,
                       public juce::ComponentListener,
                       public juce::Timer
    {
    public:
        /** Builds the window with a new main component, at the stored size (or 1024 x 760), centred and shown. */
        explicit MainWindow (const juce::String& name);
        ~MainWindow() override;

        void paint (juce::Graphics& g) override;
        void closeButtonPressed() override;
        bool keyPressed (const juce::KeyPress& key) override;
        void parentHierarchyChanged() override;
        void timerCallback() override;
        void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

        /** The size the window opens at: the one stored in the main configuration (or, failing that, in the
            mix view's file), made usable for the display; 1024 x 760 when neither holds one. */
        static juce::Point<int> chooseInitialSize (const juce::File& mainConfig, const juce::File& mixViewConfig,
                                                   juce::Rectangle<int> displayArea);

        /** A stored size made usable: at least 750 wide, between the ratios 1024:785 and 1024:760 (else
            1024:785), and within the display (which only the minimum width may exceed). */
        static juce::Point<int> constrainStoredSize (juce::Point<int> stored, juce::Rectangle<int> displayArea);

        /** The "windowWidth" and "windowHeight" of a configuration file, when it holds both as numbers
            or as texts that begin with one. */
        static std::optional<juce::Point<int>> readStoredSize (const juce::File& configFile);

        /** The one way out of the program: sends a value typed into a setting's box and not yet sent, as leaving
            the box would (MainComponent::commitTypedSettings), saves the configuration, then asks the application
            to quit. */
        void saveConfigurationAndQuit();

        /** What can run of the quit once the X connection is lost: saves the configuration (a failure said on
            standard error) and leaves the console (MainComponent::leaveConsole), making no call to the window system. */
        void quitWithoutDisplay();

        /** Leaves the console now (MainComponent::leaveConsole), before anything of the window goes. */
        void leaveConsole();

        /** The user's quit (the window's close, Ctrl+Q). While a firmware flash runs it asks first, since a
            flash cut short must be run again: "Quit" stops the flash and quits, "Cancel" lets it run on.
            Otherwise it quits at once. A flash that ends while the question is open takes the question back,
            as Cancel would: the page's box saying how the flash ended is then the one shown. */
        void quitAskingFirstWhileFlashing();

        static constexpr int defaultWidth = 1024;
        static constexpr int defaultHeight = 760;
        static constexpr int minimumWidth = 750;

    private:
        void flashEnded();

        bool isMoving = false;
        bool askingToQuit = false;
        std::function<void()> withdrawQuitQuestion;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    /** Every text of the program draws each character with a font that has it; made before any window. */
    std::unique_ptr<FontFallbackLookAndFeel::ScopedDefault> fonts;
    std::unique_ptr<QuitSignalWatcher> quitSignals;
    std::unique_ptr<DisplayLossHandler> displayLoss;
    std::unique_ptr<MainWindow> mainWindow;
    bool initialised = false;
};
