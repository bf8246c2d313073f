#include <gtest/gtest.h>
#include "app/ZOLBrisvane.h"

namespace
{
    using Window = ZOLBrisvane::MainWindow;

    struct TempFolder
    {
        juce::TemporaryFile holder;
        juce::File folder { holder.getFile() };

        TempFolder()   { folder.createDirectory(); }
        ~TempFolder()  { folder.deleteRecursively(); }
    };

    const juce::Rectangle<int> bigDisplay (0, 0, 2560, 1440);

    struct SizeCase
    {
        const char* mainConfig;      // nullptr: no file
        const char* mixViewConfig;   // nullptr: no file
        juce::Rectangle<int> display;
        int width, height;
    };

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
        SCOPED_TRACE (juce::String (c.mainConfig != nullptr ? c.mainConfig : "-") + " / "
                      + (c.mixViewConfig != nullptr ? c.mixViewConfig : "-"));
        TempFolder temp;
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
