/*
 * Tests MainComponent's start-up and wiring: the bank-count arithmetic, the first-start
 * configuration, how a configured system type and size shape the pages and the RECALL tab, the
 * page layout, tab switching, the simulator panel's effect on the core's link state, and the
 * start-up sweep of half-written files. Each test creates its ScopedProgramEnvironment before the
 * component, so the configuration the component reads and the folders it makes all lie under that
 * root.
 */
#include <gtest/gtest.h>
#include "app/FindChild.h"
#include "app/MainComponent.h"
#include "PumpUntil.h"
#include "ScopedSharedRoot.h"

#include <algorithm>

TEST (MainComponent, BankCountCountsAPartialBank)
{
    // Each pair is a size and its expected bank count, which rounds up to whole banks of eight: 9
    // gives 2, 100 (12.5) gives 13, and 0 gives 0.
    const std::pair<int, int> cases[] = { { 0, 0 }, { 1, 1 }, { 8, 1 }, { 9, 2 }, { 96, 12 }, { 100, 13 }, { 128, 16 } };

    for (auto [size, banks] : cases)
        EXPECT_EQ (MainComponent::bankCountForSize (size), banks) << size;
}

TEST (MainComponent, FirstStartCreatesTheConfigurationAndKeepsTheBuiltInValues)
{
    ScopedProgramEnvironment root { "brisvane_main" };
    MainComponent main;

    const auto settings = ConfigFile (root.configFile()).read();
    EXPECT_EQ (settings.projectsFolderPath, root.folder.getChildFile ("Brisvane_V3/projects").getFullPathName());
    EXPECT_TRUE (root.folder.getChildFile ("Brisvane_V3/projects").isDirectory());
    // With no configuration present the component keeps its built-in system type 9 and size 0.
    EXPECT_EQ (main.getSystemType(), 9);
    EXPECT_EQ (main.getSystemSize(), 0);
    EXPECT_EQ (main.getWidth(), 1024);
    EXPECT_EQ (main.getHeight(), 760);
    EXPECT_TRUE (main.getVersionText().startsWith ("V3.0.0"));
    // "V3.0.0" is six characters, so the build date from __DATE__ follows it directly, with
    // nothing between them.
    EXPECT_EQ (main.getVersionText().substring (6), juce::String (__DATE__));

    auto* menu = findChild<TopMenuComponent> (main);
    ASSERT_NE (menu, nullptr);
    // The menu strip spans the full 1024-pixel width and is 84 pixels tall; with the built-in
    // values the RECALL tab, viewButtons[1], stays hidden.
    EXPECT_EQ (menu->getBounds(), juce::Rectangle<int> (0, 0, 1024, 84));
    EXPECT_FALSE (menu->viewButtons[1]->isVisible());
}

TEST (MainComponent, ConfiguredSizeShowsEveryBankAndTheTypeDecidesRecall)
{
    // Each tuple holds a system type, a size, the expected bank count and whether RECALL shows:
    // type 3 hides it and type 7 shows it, and size 12 rounds up to 2 banks.
    const std::tuple<int, int, int, bool> cases[] = { { 3, 100, 13, false }, { 7, 96, 12, true }, { 7, 12, 2, true } };

    for (auto [type, size, banks, recallShown] : cases)
    {
        SCOPED_TRACE (juce::String (type) + "/" + juce::String (size));
        // A fresh environment for each case keeps one case's configuration from reaching the next.
        ScopedProgramEnvironment root { "brisvane_main" };
        // The configuration is written before the component exists, because the component reads it
        // when it is constructed.
        ASSERT_TRUE (ConfigFile::writeTextSafely (root.configFile(),
                                                  "{\"systemType\": " + juce::String (type) + ", \"systemSize\": " + juce::String (size) + ", \"bankOrder\": [2, 1]}"));
        MainComponent main;

        EXPECT_EQ (main.getSystemType(), type);
        EXPECT_EQ (main.getSystemSize(), size);

        auto* mix = findChild<MixViewComponent> (main);
        ASSERT_NE (mix, nullptr);
        // The large fader panel's interfaceBankSize holds the bank count, for example 96 channels
        // / 8 = 12.
        EXPECT_EQ (mix->largeFaderPanel.interfaceBankSize, banks);
        EXPECT_EQ (mix->systemType, type);

        auto* menu = findChild<TopMenuComponent> (main);
        ASSERT_NE (menu, nullptr);
        EXPECT_EQ (menu->viewButtons[1]->isVisible(), recallShown);

        // Starting writes nothing: the unknown key is still there, untouched.
        EXPECT_TRUE (root.configFile().loadFileAsString().contains ("\"bankOrder\": [2, 1]"));
    }
}

TEST (MainComponent, PagesSitUnderTheMenuAndRecallReachesFullHeight)
{
    ScopedProgramEnvironment root { "brisvane_main" };
    MainComponent main;

    auto* mix = findChild<MixViewComponent> (main);
    auto* recall = findChild<RecallViewComponent> (main);
    auto* files = findChild<FileViewComponent> (main);
    ASSERT_TRUE (mix != nullptr && recall != nullptr && files != nullptr);

    // The pages start at y = 84, under the menu. Mix and files are 675 tall and end at 759, while
    // RECALL is 760 tall and runs 84 pixels past the window's bottom.
    EXPECT_EQ (mix->getBounds(), juce::Rectangle<int> (0, 84, 1024, 675));
    EXPECT_EQ (files->getBounds(), juce::Rectangle<int> (0, 84, 1024, 675));
    EXPECT_EQ (recall->getBounds(), juce::Rectangle<int> (0, 84, 1024, 760));
    EXPECT_TRUE (mix->isVisible());
    EXPECT_FALSE (recall->isVisible());
    EXPECT_FALSE (files->isVisible());
}

TEST (MainComponent, TabClickShowsItsPage)
{
    ScopedProgramEnvironment root { "brisvane_main" };
    MainComponent main;

    auto* menu = findChild<TopMenuComponent> (main);
    auto* mix = findChild<MixViewComponent> (main);
    auto* files = findChild<FileViewComponent> (main);
    ASSERT_TRUE (menu != nullptr && mix != nullptr && files != nullptr);

    // viewButtons[2] is the files tab; the 50 ms dispatch loop handles any asynchronous messages
    // the click posts before the checks run.
    menu->viewButtons[2]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_TRUE (files->isVisible());
    EXPECT_FALSE (mix->isVisible());
    EXPECT_TRUE (menu->viewButtons[2]->getToggleState());
}

TEST (MainComponent, SimulatorHooksActAsTheHardwareLinkWould)
{
    ScopedProgramEnvironment root { "brisvane_main" };
    MainComponent main;
    // MainComponent inherits both juce::Timer and juce::HighResolutionTimer, so each base's
    // stopTimer must be named; an unqualified call would be ambiguous.
    main.juce::Timer::stopTimer();
    main.juce::HighResolutionTimer::stopTimer();

    auto* panel = findChild<DevSimulatorPanel> (main);
    auto* menu = findChild<TopMenuComponent> (main);
    ASSERT_TRUE (panel != nullptr && menu != nullptr);
    EXPECT_FALSE (panel->isVisible());

    auto& core = main.getCore();
    auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); };
    // Settling once before the steps handles the start-up messages first, so the first step sees
    // only its own effect.
    settle();

    struct Step
    {
        std::function<void()> act;
        bool linked, alive;
        int type, size;
        bool recallTab;
        const char* what;
    };

    // The steps run in order and build on each other: the disconnect step still expects type 7 and
    // size 48, left by the two steps before it.
    const Step steps[] = {
        { [&] { panel->enableToggle.setToggleState (true, juce::sendNotificationSync); },  false, false, 9, 0,  false, "enabling announces nothing" },
        { [&] { panel->typeBox.setSelectedId (8, juce::sendNotificationSync); },            true,  true,  7, 8,  true,  "SSL 9K connects" },
        { [&] { panel->countSlider.setValue (48.0, juce::sendNotificationSync); },          true,  true,  7, 48, true,  "48 channels" },
        { [&] { panel->disconnectButton.triggerClick(); },                                  false, false, 7, 48, true,  "disconnect keeps the system" },
        { [&] { panel->heartbeatButton.triggerClick(); },                                   false, true,  7, 48, true,  "a heartbeat marks the hardware alive" },
        { [&] { panel->typeBox.setSelectedId (4, juce::sendNotificationSync); },            true,  true,  3, 48, false, "GML hides RECALL" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        settle();

        EXPECT_EQ (core.midiConnected.load(), step.linked);
        EXPECT_EQ (core.hardwareAlive.load(), step.alive);
        // connectionBits packs linked as bit 0 and alive as bit 1, so linked and alive gives 3,
        // and alive alone, after the heartbeat, gives 2.
        EXPECT_EQ ((int) core.connectionBits.load(), (step.linked ? 1 : 0) | (step.alive ? 2 : 0));
        EXPECT_EQ ((int) main.getSystemType(), step.type);
        EXPECT_EQ (main.getSystemSize(), step.size);
        EXPECT_EQ (menu->viewButtons[1]->isVisible(), step.recallTab);
    }
}

TEST (MainComponent, StartingRemovesWhatKilledSavesLeftInTheSettingsFoldersAndTheRestoredProject)
{
    ScopedProgramEnvironment root { "brisvane_main" };
    // The project "Song" is named as currentProject in the configuration, so its recall folder is
    // among the folders the start-up sweeps.
    const auto project = root.projects().getChildFile ("Song");
    project.getChildFile ("recall").createDirectory();
    project.getChildFile ("project.json").replaceWithText ("{}");
    ASSERT_TRUE (ConfigFile::writeTextSafely (root.configFile(), "{\"projectsFolderPath\": " + juce::JSON::toString (root.projects().getFullPathName())
                                                                 + ", \"currentProject\": \"Song\"}"));

    // The leftovers are backdated an hour, as a write cut off by a killed process would leave
    // them.
    const auto longAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
    auto leave = [&] (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("half a save");
        file.setLastModificationTime (longAgo);
        return file;
    };

    // There is one leftover with a hex suffix in each swept place: the configuration's folder, the
    // Brisvane9K folder and the restored project's recall folder.
    const juce::Array<juce::File> leftovers { leave (root.configFile().getSiblingFile (".brisvane-write-12ab")),
                                              leave (root.folder.getChildFile ("Brisvane9K/.brisvane-write-cd")),
                                              leave (project.getChildFile ("recall/.brisvane-write-ef")) };
    const auto other = leave (root.configFile().getSiblingFile (".brisvane-write-notHex"));

    {
        // The inner scope destroys the component before the final checks; the wait polls, with the
        // message loop running, until none of the leftovers exists or patientWaitMs passes.
        MainComponent main;
        EXPECT_TRUE (pumpMessagesUntil ([&] { return std::none_of (leftovers.begin(), leftovers.end(),
                                                                    [] (const juce::File& f) { return f.exists(); }); },
                                        patientWaitMs, 10));
    }

    // The folder's sweep had finished before the component went: the file of another name was passed over.
    EXPECT_TRUE (other.existsAsFile());
    // The configuration file itself sits beside the leftovers but is not taken by the sweep.
    EXPECT_TRUE (root.configFile().existsAsFile());
}
