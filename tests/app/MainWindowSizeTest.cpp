/*
 * Checks how the main window picks, bounds and keeps its size. The first test writes each table
 * row's config texts into a fresh temporary folder, asks chooseInitialSize for a size on that
 * row's display area and compares the result. The second test needs a display. It builds a real
 * window over a scoped program environment and checks its title bar, buttons and aspect
 * constrainer. It then checks that each resize stores the size without dropping other keys, that a
 * move relays out the page only at a timer tick finding no move since the one before, and that
 * destroying the window writes nothing.
 */
#include <gtest/gtest.h>
#include "NeedsDisplay.h"
#include "TempFolder.h"
#include "core/ConfigFile.h"
#include "app/MainComponent.h"
#include "app/ZOLBrisvane.h"
#include "ScopedSharedRoot.h"

namespace
{
    using Window = ZOLBrisvane::MainWindow;

    // Large enough that no stored size in the table is scaled down to fit it, so those rows test
    // only reading and ratio rules.
    const juce::Rectangle<int> bigDisplay (0, 0, 2560, 1440);

    struct SizeCase
    {
        const char* mainConfig;      // nullptr: no file
        const char* mixViewConfig;   // nullptr: no file
        juce::Rectangle<int> display;
        int width, height;
    };

    // Worked numbers behind the expected sizes, at 1024:785 and rounded to nearest: 1200 wide
    // gives 1200 × 785 / 1024 ≈ 919.9, so 920. The 750 minimum gives ≈ 574.9, so 575. A 1280 wide
    // display gives 981.25, so 981. A 1000 high display caps the height, and then the width is
    // 1000 × 1024 / 785 ≈ 1304.5, so 1304.
    const SizeCase sizeCases[] = {
        { nullptr, nullptr, bigDisplay, 1024, 760 },
        { R"({"windowWidth":1200})", nullptr, bigDisplay, 1024, 760 },
        { R"({"windowWidth":1305,"windowHeight":1000})", nullptr, bigDisplay, 1305, 1000 },
        { R"({"windowWidth":1024,"windowHeight":760})", nullptr, bigDisplay, 1024, 760 },
        // the size saved in the main configuration wins over the other file
        { R"({"windowWidth":1305,"windowHeight":1000})", R"({"windowWidth":900,"windowHeight":690})", bigDisplay, 1305, 1000 },
        // the mix view's file is the fallback
        { R"({"systemType":7})", R"({"windowWidth":900,"windowHeight":690})", bigDisplay, 900, 690 },
        { "not json", R"({"windowWidth":900,"windowHeight":690})", bigDisplay, 900, 690 },
        // a text beginning with digits is read as its number
        { R"({"windowWidth":"900px","windowHeight":"690"})", nullptr, bigDisplay, 900, 690 },
        // outside the ratios the program produces: the height follows 1024:785
        { R"({"windowWidth":1200,"windowHeight":700})", nullptr, bigDisplay, 1200, 920 },
        { R"({"windowWidth":0,"windowHeight":0})", nullptr, bigDisplay, 750, 575 },
        { R"({"windowWidth":-50,"windowHeight":-40})", nullptr, bigDisplay, 750, 575 },
        { R"({"windowWidth":100,"windowHeight":76})", nullptr, bigDisplay, 750, 575 },
        // too big for the display: scaled down into it
        { R"({"windowWidth":100000,"windowHeight":76660})", nullptr, juce::Rectangle<int> (0, 0, 1280, 1024), 1280, 981 },
        { R"({"windowWidth":1e300,"windowHeight":1e300})", nullptr, juce::Rectangle<int> (0, 0, 1280, 1024), 1280, 981 },
        { R"({"windowWidth":2000,"windowHeight":1533})", nullptr, juce::Rectangle<int> (0, 0, 1920, 1000), 1304, 1000 },
        // wrong types: no size stored
        { R"({"windowWidth":true,"windowHeight":[1]})", nullptr, bigDisplay, 1024, 760 },
    };
}

TEST (MainWindowSize, StoredSizeIsReadFromTheWrittenFileAndMadeUsable)
{
    for (const auto& c : sizeCases)
    {
        // Labels each row's failures with its two config texts, "-" standing for a file not
        // written.
        SCOPED_TRACE (juce::String (c.mainConfig != nullptr ? c.mainConfig : "-") + " / "
                      + (c.mixViewConfig != nullptr ? c.mixViewConfig : "-"));
        // A new folder each row, so no file from an earlier row can be read as a fallback.
        TempFolder temp;
        // The main configuration and the mix view's file sit in separate subfolders of the same
        // root.
        const auto mainFile = temp.folder.getChildFile ("Brisvane_V3/config.json");
        const auto mixFile = temp.folder.getChildFile ("Brisvane9K/config.json");

        if (c.mainConfig != nullptr)
        {
            mainFile.create();
            mainFile.replaceWithText (c.mainConfig);
        }

        if (c.mixViewConfig != nullptr)
        {
            mixFile.create();
            mixFile.replaceWithText (c.mixViewConfig);
        }

        const auto size = Window::chooseInitialSize (mainFile, mixFile, c.display);
        EXPECT_EQ (size.x, c.width);
        EXPECT_EQ (size.y, c.height);
    }
}

TEST (MainWindow, HoldsTheRatioSavesEveryResizeAndRelaysOutOnceTheMovesStop)
{
    BRISVANE_SKIP_WHERE_NO_DISPLAY_EXISTS();

    ScopedProgramEnvironment environment { "brisvane_window" };
    const auto configFile = environment.configFile();

    {
        Window window ("BRISVANE");
        auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
        ASSERT_NE (main, nullptr);
        // Both of the content's timers are stopped so none of its periodic work runs during the
        // checks; the window's own timer is driven by calling timerCallback directly.
        main->juce::Timer::stopTimer();
        main->juce::HighResolutionTimer::stopTimer();

        EXPECT_EQ (window.getName(), "BRISVANE");
        EXPECT_TRUE (window.isUsingNativeTitleBar());
        EXPECT_TRUE (window.isResizable());
        EXPECT_TRUE (window.isVisible());
        EXPECT_EQ (window.getWidth(), 1024);
        EXPECT_EQ (window.getHeight(), 760);

        const auto flags = window.getDesktopWindowStyleFlags();
        EXPECT_NE (flags & juce::ComponentPeer::windowHasMinimiseButton, 0);
        EXPECT_NE (flags & juce::ComponentPeer::windowHasMaximiseButton, 0);
        // Minimise and maximise are offered, but no close button.
        EXPECT_EQ (flags & juce::ComponentPeer::windowHasCloseButton, 0);

        auto* constrainer = window.getConstrainer();
        ASSERT_NE (constrainer, nullptr);
        // The initial 1024×760 is not itself at this ratio; only later resizes go through the
        // constrainer.
        EXPECT_FLOAT_EQ ((float) constrainer->getFixedAspectRatio(), 1024.0f / 785.0f);
        EXPECT_EQ (constrainer->getMinimumWidth(), 750);

        // Each resize step stores the window's size, keeping the other keys.
        ASSERT_TRUE (ConfigFile::writeTextSafely (configFile, "{\"bankOrder\": [2, 1]}"));
        // 1100 × 785 / 1024 ≈ 843.3, so this size already keeps the ratio and should be stored
        // unchanged.
        window.setSize (1100, 843);
        auto stored = ConfigFile::loadObject (configFile);
        ASSERT_TRUE (stored.has_value());
        EXPECT_EQ ((int) stored->getProperty ("windowWidth", {}), 1100);
        EXPECT_EQ ((int) stored->getProperty ("windowHeight", {}), 843);
        EXPECT_EQ (stored->getProperty ("bankOrder", {}).size(), 2);

        // Dragging the right edge in keeps the ratio and stops at the minimum width.
        auto bounds = juce::Rectangle<int> (window.getX(), window.getY(), 400, window.getHeight());
        // The four flags are top, left, bottom, right: only the right edge is being stretched,
        // from the current width down to 400.
        constrainer->checkBounds (bounds, window.getBounds(), juce::Desktop::getInstance().getDisplays().getTotalBounds (true),
                                  false, false, false, true);
        EXPECT_EQ (bounds.getWidth(), 750);
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 1024.0 / 785.0, 0.01);

        // Moving: the page layout is redone at the first tick that finds no move since the one before.
        window.timerCallback();
        // Two ticks with no move between them bring the timer to rest, whatever the earlier
        // setSize started, so the following steps begin from a stopped timer.
        window.timerCallback();
        ASSERT_FALSE (window.isTimerRunning());

        auto* menu = [main]() -> TopMenuComponent*
        {
            for (auto* child : main->getChildren())
                if (auto* m = dynamic_cast<TopMenuComponent*> (child))
                    return m;

            return nullptr;
        }();
        ASSERT_NE (menu, nullptr);
        const auto laidOut = menu->getBounds();
        // Shrinks the menu to a marker size, so a relayout shows as its bounds returning to
        // laidOut.
        menu->setBounds (0, 0, 10, 10);

        // Reports a move without a resize, which restarts the timer at 250 ms.
        window.componentMovedOrResized (window, true, false);
        EXPECT_TRUE (window.isTimerRunning());
        EXPECT_EQ (window.getTimerInterval(), 250);

        // This tick still sees the move reported before it, so it keeps waiting and does no
        // layout.
        window.timerCallback();
        EXPECT_TRUE (window.isTimerRunning());
        EXPECT_EQ (menu->getBounds(), juce::Rectangle<int> (0, 0, 10, 10));

        // A further move before the next tick postpones the relayout again.
        window.componentMovedOrResized (window, true, false);
        window.timerCallback();
        EXPECT_EQ (menu->getBounds(), juce::Rectangle<int> (0, 0, 10, 10));

        // No move since the previous tick: the timer stops and the page is laid out once.
        window.timerCallback();
        EXPECT_FALSE (window.isTimerRunning());
        EXPECT_EQ (menu->getBounds(), laidOut);

        stored = ConfigFile::loadObject (configFile);
        ASSERT_TRUE (stored.has_value());
        EXPECT_EQ ((int) stored->getProperty ("windowWidth", {}), window.getWidth());
    }

    // Closing the window writes nothing on the way out.
    ASSERT_TRUE (ConfigFile::writeTextSafely (configFile, "{\"systemType\": 3}"));
    {
        Window window ("BRISVANE");
        auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
        ASSERT_NE (main, nullptr);
        main->juce::Timer::stopTimer();
        main->juce::HighResolutionTimer::stopTimer();
        // Rewritten after construction, so the final check covers only what destroying the window
        // writes.
        ASSERT_TRUE (ConfigFile::writeTextSafely (configFile, "{\"systemType\": 3}"));
    }
    EXPECT_EQ (configFile.loadFileAsString(), "{\"systemType\": 3}");
}
