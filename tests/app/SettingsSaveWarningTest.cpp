#include <gtest/gtest.h>
#include "NeedsDisplay.h"
#include "FindChild.h"
#include "PumpUntil.h"
#include "ScopedFileSizeLimit.h"
#include "ScopedSharedRoot.h"
#include "SymbolicLinks.h"
#include "app/MainComponent.h"
#include "app/ZOLBrisvane.h"
#include "core/ConfigFile.h"
#include "lookandfeel/MessageBoxes.h"
#include "lookandfeel/SettingsSaveWarning.h"
#include "mixview/MixViewComponent.h"

#include <iostream>
#include <optional>
#include <sstream>

/*
    A settings file that cannot be written is told to the user in a box naming it and why, as the system told it:
    once however many saves fail (a live resize saves at every step), and again after a save of it has worked. The
    save as the program quits says it on standard error, where no box could be answered.
*/

namespace
{
    /** Records every box the pages show. */
    struct RecordedBoxes
    {
        RecordedBoxes()
        {
            MessageBoxes::setPresenter ([this] (const MessageBoxes::Box& box, MessageBoxes::Answer) { boxes.push_back (box); });
        }

        ~RecordedBoxes()  { MessageBoxes::setPresenter ({}); }

        /** Runs everything posted to the message loop so far: the boxes of the saves made until now are shown. */
        void settle()
        {
            bool reached = false;
            juce::MessageManager::callAsync ([&reached] { reached = true; });
            ASSERT_TRUE (pumpMessagesUntil ([&reached] { return reached; }, patientWaitMs, 5));
        }

        std::vector<MessageBoxes::Box> boxes;
    };

    /** A padded settings document: far more than a nearly full disk has room for. */
    juce::String paddedDocument()
    {
        return "{\"notes\": \"" + juce::String::repeatedString ("n", 40000) + "\"}";
    }

    /** Sends what this thread writes to std::cerr into a text while it lives. */
    struct CapturedStandardError
    {
        CapturedStandardError()   : previous (std::cerr.rdbuf (text.rdbuf())) {}
        ~CapturedStandardError()  { std::cerr.rdbuf (previous); }

        std::ostringstream text;
        std::streambuf* previous;
    };
}

TEST (SettingsSaveWarning, AFailedSaveOfEitherSettingsFileIsToldOnceNamingItAndWhyAndAgainAfterASaveThatWorked)
{
    ScopedProgramEnvironment root { "brisvane_savewarning" };
    const auto synced = root.folder.getChildFile ("synced");
    const auto away = root.folder.getChildFile ("away");
    const auto mainFile = root.configFile();
    const auto mixFile = root.folder.getChildFile ("Brisvane9K/config.json");

    // Both files are links into a synced folder, as README allows.
    ASSERT_TRUE (synced.createDirectory());
    ASSERT_TRUE (SymbolicLinks::make (mainFile, synced.getChildFile ("main.json").getFullPathName()));
    ASSERT_TRUE (SymbolicLinks::make (mixFile, synced.getChildFile ("mix.json").getFullPathName()));
    ASSERT_TRUE (ConfigFile::writeTextSafely (mainFile, paddedDocument()));
    ASSERT_TRUE (ConfigFile::writeTextSafely (mixFile, paddedDocument()));

    RecordedBoxes recorded;
    MainComponent main;
    main.juce::Timer::stopTimer();
    main.juce::HighResolutionTimer::stopTimer();
    auto* mixView = findChild<MixViewComponent> (main);
    ASSERT_NE (mixView, nullptr);
    ASSERT_EQ (mixView->largeFaderPanel.orderFile.getFile(), mixFile);
    recorded.settle();
    ASSERT_TRUE (recorded.boxes.empty());

    std::optional<ScopedFileSizeLimit> diskFull;
    auto moveAway = [] (const juce::File& from, const juce::File& to)
    {
        return ::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
    };

    struct Case
    {
        const char* label;
        std::function<bool (const juce::File&)> breakSaves, mendSaves;
        /** The message names where the link leads: the file is still a link while saves fail. */
        bool namesTheLinkedFile;
        /** Why the save failed, as the message ends its first sentence. */
        const char* reason;
    };

    const Case cases[] = {
        { "a full disk",
          [&] (const juce::File&) { diskFull.emplace ((rlim_t) 4096); return true; },
          [&] (const juce::File&) { diskFull.reset(); return true; }, true,
          "the file is larger than the system lets this program write" },
        { "the linked folder is gone (a synced folder not mounted)",
          [&] (const juce::File&) { return moveAway (synced, away); },
          [&] (const juce::File&) { return moveAway (away, synced); }, true, "a folder on its way is missing" },
        { "a file stands where the linked folder was",
          [&] (const juce::File&) { return moveAway (synced, away) && synced.replaceWithText ("x"); },
          [&] (const juce::File&) { return synced.deleteFile() && moveAway (away, synced); }, true,
          "a file stands where a folder should be" },
        { "a file stands where the settings file's own folder was",
          [&] (const juce::File& file) { return moveAway (file.getParentDirectory(), away) && file.getParentDirectory().replaceWithText ("x"); },
          [&] (const juce::File& file) { return file.getParentDirectory().deleteFile() && moveAway (away, file.getParentDirectory()); }, false,
          "a file stands where a folder should be" },
    };

    struct Saver
    {
        const char* label;
        juce::File file;
        std::function<void()> save;
        /** A key the save writes, which the document does not hold before. */
        const char* writtenKey;
        /** What the box says is lost: the change just made among it, not only those after it. */
        const char* notKept;
    };

    const Saver savers[] = {
        { "main settings", mainFile, [&main] { main.saveConfig(); }, "systemType", "The settings just changed are not kept" },
        { "bank order", mixFile, [mixView] { mixView->largeFaderPanel.saveBankOrder(); }, "bankOrder",
          "The banks keep the order shown for now, but it is not saved" },
    };

    for (const auto& saver : savers)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (saver.label) + ", " + c.label);
            ASSERT_TRUE (ConfigFile::writeTextSafely (saver.file, paddedDocument()));
            const auto toldBefore = recorded.boxes.size();

            // Several failing saves, as a resize makes them: one box, naming the file. (Mended before anything is
            // checked, so that a full disk holds nothing up but the saves.)
            ASSERT_TRUE (c.breakSaves (saver.file));
            for (int i = 0; i < 5; ++i)
                saver.save();
            ASSERT_TRUE (c.mendSaves (saver.file));
            recorded.settle();

            ASSERT_EQ (recorded.boxes.size(), toldBefore + 1);
            const auto& box = recorded.boxes.back();
            EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (box.title, "Settings Not Saved");
            EXPECT_TRUE (box.message.contains ("\"" + saver.file.getFullPathName() + "\"")) << box.message;

            if (c.namesTheLinkedFile)
                EXPECT_TRUE (box.message.contains ("a link to \"" + synced.getFullPathName() + "/")) << box.message;

            EXPECT_TRUE (box.message.contains (": " + juce::String (c.reason) + ". " + saver.notKept)) << box.message;

            // A save that works says nothing, and a failure after it is told again.
            saver.save();
            recorded.settle();
            EXPECT_EQ (recorded.boxes.size(), toldBefore + 1);
            EXPECT_TRUE (ConfigFile::loadObject (saver.file).value_or (juce::var()).hasProperty (saver.writtenKey));

            ASSERT_TRUE (c.breakSaves (saver.file));
            saver.save();
            saver.save();
            ASSERT_TRUE (c.mendSaves (saver.file));
            recorded.settle();
            EXPECT_EQ (recorded.boxes.size(), toldBefore + 2);
            saver.save();
        }
    }

    for (const auto& box : recorded.boxes)
        EXPECT_EQ (box.title, "Settings Not Saved") << box.message;
}

TEST (SettingsSaveWarning, FiftyResizesThatCannotBeSavedShowOneBoxAndTheQuitSaysItOnStandardErrorWithoutOne)
{
    BRISVANE_SKIP_WHERE_NO_DISPLAY_EXISTS();

    ScopedProgramEnvironment environment { "brisvane_savewarning_window" };
    const auto configFile = environment.configFile();
    const auto synced = environment.folder.getChildFile ("synced");
    const auto kept = synced.getChildFile ("brisvane.json");
    ASSERT_TRUE (synced.createDirectory());
    ASSERT_TRUE (SymbolicLinks::make (configFile, kept.getFullPathName()));
    ASSERT_TRUE (ConfigFile::writeTextSafely (configFile, "{\"systemType\": 7}"));

    RecordedBoxes recorded;
    ZOLBrisvane::MainWindow window ("BRISVANE");
    auto* main = dynamic_cast<MainComponent*> (window.getContentComponent());
    ASSERT_NE (main, nullptr);
    main->juce::Timer::stopTimer();
    main->juce::HighResolutionTimer::stopTimer();
    recorded.settle();
    ASSERT_TRUE (recorded.boxes.empty());

    // The synced folder goes (unmounted, say) while the window is dragged to new sizes.
    ASSERT_TRUE (synced.deleteRecursively());

    for (int i = 0; i < 50; ++i)
        window.setSize (1024 + (i % 2) * 100, 785 + (i % 2) * 77);

    recorded.settle();
    ASSERT_EQ (recorded.boxes.size(), 1u);
    EXPECT_EQ (recorded.boxes[0].title, "Settings Not Saved");
    EXPECT_EQ (recorded.boxes[0].message, SettingsSaveWarning::describeFailure (configFile, "a folder on its way is missing"));
    EXPECT_TRUE (recorded.boxes[0].message.contains ("\"" + configFile.getFullPathName() + "\" (a link to \"" + kept.getFullPathName()
                                                     + "\"): a folder on its way is missing."))
        << recorded.boxes[0].message;

    // The save as the program quits cannot show a box: it says so on standard error.
    {
        CapturedStandardError standardError;
        window.saveConfigurationAndQuit();
        EXPECT_EQ (standardError.text.str(), SettingsSaveWarning::describeFailureAtQuit (configFile, "a folder on its way is missing") + "\n");
    }

    recorded.settle();
    EXPECT_EQ (recorded.boxes.size(), 1u) << "no box opens as the program quits";
    EXPECT_TRUE (SettingsSaveWarning::describeFailureAtQuit (configFile, "a folder on its way is missing")
                    .contains ("\"" + configFile.getFullPathName() + "\" (a link to \"" + kept.getFullPathName() + "\"): a folder on its way is missing."));

    // Once the folder is back the quit saves silently, and the resizes again too.
    ASSERT_TRUE (synced.createDirectory());
    {
        CapturedStandardError standardError;
        window.saveConfigurationAndQuit();
        EXPECT_EQ (standardError.text.str(), "");
    }

    window.setSize (1100, 843);
    recorded.settle();
    EXPECT_EQ (recorded.boxes.size(), 1u);
    EXPECT_EQ ((int) ConfigFile::loadObject (kept).value_or (juce::var()).getProperty ("windowWidth", {}), 1100);
}
