#include <gtest/gtest.h>
#include "PumpUntil.h"
#include "Screenshots.h"
#include "app/FindChild.h"
#include "StandInProgramTest.h"

#include <set>

namespace
{
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = patientWaitMs)
    {
        return pumpMessagesUntil (condition, timeoutMs, 5);
    }
}

/**
    The main component over simulated ports with the stand-in console of an SSL 9000 K system (type 7, 96
    channels) connected. The timers are stopped: the test drains the register queue itself.
*/
class RecallPage  : public StandInProgramTest
{
protected:
    RecallPage() : StandInProgramTest ("brisvane_recall", 96) {}

    void SetUp() override
    {
        startWithTicksStopped();

        menu = findChild<TopMenuComponent> (*main);
        page = findChild<RecallViewComponent> (*main);
        ASSERT_TRUE (menu != nullptr && page != nullptr);

        ASSERT_TRUE (connectConsole());
        ASSERT_TRUE (pumpUntil ([this] { return main->getSystemSize() == 96 && menu->viewButtons[1]->isVisible(); }));
    }

    void showRecallPage()
    {
        menu->viewButtons[1]->triggerClick();
        ASSERT_TRUE (pumpUntil ([this] { return page->isVisible(); }));
        main->getCore().midiSendScan();
    }

    recallObject* object (int channel, int id)    { return page->objects[channel]->getUnchecked (id); }

    /** Waits until the page shows the console's value of a control. */
    bool showsConsoleValue (int channel, int id)
    {
        return pumpUntil ([&] { return object (channel, id)->hasValue
                                       && object (channel, id)->currentValue == (float) console.getRecallValue (channel, id) / 127.0f; });
    }

    /** The controls of a channel on screen with their red mark. */
    std::set<int> markedIds (int channel)
    {
        std::set<int> ids;

        for (auto* o : *page->objects[channel])
            if (o->isVisible() && o->isMismatchShown())
                ids.insert (o->objectId);

        return ids;
    }

    TopMenuComponent* menu = nullptr;
    RecallViewComponent* page = nullptr;
};

TEST_F (RecallPage, ShowsTheStripsAndFollowsTheConsole)
{
    showRecallPage();

    // Opening the page tells the console the channel; it answers with that channel's values.
    ASSERT_TRUE (showsConsoleValue (0, 49));
    EXPECT_TRUE (showsConsoleValue (0, 12));

    int visible = 0;

    for (auto* o : *page->objects[0])
        visible += o->isVisible() ? 1 : 0;

    EXPECT_EQ (visible, 132);

    console.setRecallValue (0, 49, 127);
    EXPECT_TRUE (pumpUntil ([&] { return object (0, 49)->currentValue == 1.0f; })) << "a pot turned on the console turns on the page";

    // The console selecting a channel of its own: the page follows.
    console.sendRecallObjects (21);
    EXPECT_TRUE (pumpUntil ([&] { return page->targetChannel == 21; }));
    EXPECT_TRUE (showsConsoleValue (21, 50));
    EXPECT_EQ (page->channelCombo.getText(), "22");
}

TEST_F (RecallPage, BankModeShowsEveryChannelOfTheBankAsTheConsoleReportsIt)
{
    showRecallPage();
    ASSERT_TRUE (showsConsoleValue (0, 12));

    // "To Bank Mode": the console reports the eight channels of the bank, not only the one in view.
    page->buttons[1]->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return page->bankMode; }));

    for (int c = 0; c < 8; ++c)
        EXPECT_TRUE (showsConsoleValue (c, 12)) << c;

    // "→": the next bank, every column filled; the page stays at the bank's first channel.
    page->buttons[3]->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return page->targetChannel == 8; }));

    for (int c = 8; c < 16; ++c)
        EXPECT_TRUE (showsConsoleValue (c, 12)) << c;

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (page->targetChannel, 8);
    EXPECT_EQ (console.getRecallChannel(), 8);

    // A control turned on any channel of the bank on show reaches its column.
    console.setRecallValue (13, 12, 127);
    EXPECT_TRUE (pumpUntil ([&] { return object (13, 12)->currentValue == 1.0f; }));
}

TEST_F (RecallPage, ALoadedSnapshotMarksExactlyTheControlsThatDiffer)
{
    // The snapshot holds the console as it is, but for three controls of channel 0 that have moved since.
    console.setRecallValue (0, 12, 127);
    console.setRecallValue (0, 49, 64);
    console.setRecallValue (0, 121, 0);

    juce::Array<juce::var> data;

    for (int c = 0; c < 96; ++c)
        for (int id = 0; id < 136; ++id)
            data.add (id < 128 ? (double) ((float) console.getRecallValue (c, id) / 127.0f) : 0.0);

    data.set (12, 0.0);
    data.set (49, 0.0);
    data.set (121, 1.0);

    auto* document = new juce::DynamicObject();
    document->setProperty ("title", "Session A");
    document->setProperty ("data", data);
    const auto file = root.getChildFile ("SessionA.json");
    ASSERT_TRUE (file.replaceWithText (juce::JSON::toString (juce::var (document))));

    page->snapshotFile = file;
    page->refresh();
    EXPECT_EQ (page->snapshotStatusButton.getButtonText(), "Current: Session A");

    showRecallPage();

    for (int c = 1; c < 8; ++c)
        console.sendRecallObjects (c);

    console.sendRecallObjects (0);
    ASSERT_TRUE (pumpUntil ([&] { return page->targetChannel == 0 && showsConsoleValue (0, 121); }));
    EXPECT_EQ (markedIds (0), (std::set<int> { 12, 49, 121 }));

    // The mark is on screen: the red veil round the routing switch.
    const auto shot = main->createComponentSnapshot (main->getLocalBounds());
    const auto switchBounds = object (0, 12)->getBounds() + page->getPosition();
    const auto veil = shot.getPixelAt (switchBounds.getX() + 2, switchBounds.getCentreY());
    EXPECT_GT (veil.getRed(), 150);
    EXPECT_LT (veil.getGreen(), 110);
    saveScreenshot (*main, "recall-strip-mode");

    main->setSize (750, 556);
    saveScreenshot (*main, "recall-strip-mode-750");
    main->setSize (1024, 760);

    page->buttons[1]->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return page->bankMode; }));
    ASSERT_TRUE (pumpUntil ([&] { return showsConsoleValue (3, 12); }));

    for (int c = 1; c < 8; ++c)
        EXPECT_TRUE (markedIds (c).empty()) << c;

    EXPECT_EQ (markedIds (0), (std::set<int> { 12 })) << "bank mode shows the routing section only";
    saveScreenshot (*main, "recall-bank-mode");

    main->setSize (750, 556);
    saveScreenshot (*main, "recall-bank-mode-750");
}
