#include <gtest/gtest.h>
#include <numeric>
#include "core/ProjectFolder.h"
#include "core/RecallSnapshotFile.h"
#include "link/PluginClientProcess.h"
#include "FindChild.h"
#include "HeldPluginReader.h"
#include "OpenListPick.h"
#include "RealSizedSnapshots.h"
#include "StandInProgramTest.h"

namespace
{
    /** The register and value of a register write the console received; register -1 for any other frame. */
    std::pair<int, int> registerWriteOf (const juce::MidiMessage& m)
    {
        if (! m.isSysEx() || m.getSysExDataSize() != 7 || m.getSysExData()[1] != 0x04)
            return { -1, 0 };

        const auto* d = m.getSysExData();
        return { d[2], (d[3] << 21) | (d[4] << 14) | (d[5] << 7) | d[6] };
    }

    long countWrites (const std::vector<juce::MidiMessage>& received, int reg, int value)
    {
        return std::count_if (received.begin(), received.end(), [=] (auto& m) { return registerWriteOf (m) == std::pair<int, int> (reg, value); });
    }

    /** The value of the last write of the register the console received; -1 for none. */
    int lastWriteOf (const std::vector<juce::MidiMessage>& received, int reg)
    {
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (const auto [r, v] = registerWriteOf (*it); r == reg)
                return v;

        return -1;
    }

    const juce::String levels500 = " 255 500 500 500 500 500 500 500 500";
}

class PageClicks;

namespace
{

    /** A click on a page, the plug-in's write of the same target that follows it, and what the console must end with. */
    struct ClickCase
    {
        std::string name;
        /** The component whose change message carries the click's action to the main component. */
        std::function<juce::ChangeBroadcaster& (PageClicks&)> page;
        /** Clicks the page's own control. */
        std::function<void (PageClicks&)> click;
        juce::String pluginWrite;
        std::function<void (const StandInConsole&, const std::vector<juce::MidiMessage>&)> check;
    };

    std::ostream& operator<< (std::ostream& os, const ClickCase& c) { return os << c.name; }
}

/**
    The main component with the stand-in console (MIX ON, 96 channels) and the plug-in stand-in over the real pipe,
    both timers stopped, and a project whose scene A1 and recall snapshot "Take1" hold bank 1's large faders at 200.
*/
class PageClicks  : public StandInProgramTest
{
public:
    PageClicks() : StandInProgramTest ("brisvane_clicks", 96) {}

    using StandInProgramTest::main;

    void SetUp() override
    {
        startWithTicksStopped();

        menu = findChild<TopMenuComponent> (*main);
        mixView = findChild<MixViewComponent> (*main);
        recallView = findChild<RecallViewComponent> (*main);
        fileView = findChild<FileViewComponent> (*main);
        statusView = findChild<StatusComponent> (*main);
        ASSERT_TRUE (menu && mixView && recallView && fileView && statusView);
        main->getFirmwarePage().getLink().stopTimer();

        ASSERT_TRUE (connectConsole());
        ASSERT_TRUE (pumpUntil ([this] { return main->getSystemSize() == 96 && main->getSystemType() == 7; }));

        console.setRegister (10, 1);
        console.sendRegisterReport (10);
        ASSERT_TRUE (pumpUntil ([this] { return main->getCore().mixOn.load() == 1; }));

        plugin = std::make_unique<PluginClientProcess>();
        ASSERT_TRUE (plugin->waitUntilConnected());
        ASSERT_TRUE (plugin->command ("send /hb"));
        ASSERT_TRUE (pumpUntil ([this] { return main->getCore().isPluginAlive(); }));

        // A project whose scene A1 holds bank 1's large faders at 200.
        const auto projects = root.getChildFile ("projects");
        projects.createDirectory();
        ASSERT_TRUE (ProjectFolder::create (projects.getChildFile ("Song"), "Song", juce::Time::getCurrentTime(), 7).wasOk());
        fileView->setProjectsFolder (projects.getFullPathName());
        fileView->loadProject ("Song");

        for (int channel = 8; channel < 16; ++channel)
            main->getCore().channels.setLargeFaderLevel (channel, 200);

        main->saveMixScene (0, 0);
        ASSERT_TRUE (mixView->snapshotManager.state.slotHasData[0]);

        // A recall snapshot as the save page writes one, the mix scene of the moment embedded.
        auto document = juce::JSON::parse (RealSizedSnapshots (96).text ("Take1"));
        document.getDynamicObject()->setProperty ("embeddedMixScene", main->buildEmbeddedMixScene());
        const auto recallFolder = fileView->getRecallSubfolder();
        recallSnapshot = RecallSnapshotFile::fileFor (recallFolder, "Take1");
        ASSERT_TRUE (RecallSnapshotFile::write (recallFolder.getParentDirectory(), recallSnapshot, RecallSnapshotFile::toText (document)));

        ASSERT_NO_FATAL_FAILURE (settle());
        console.clearReceived();
    }

    void TearDown() override
    {
        // The reset's busy cursor is taken away by a timer of its own, which must have run before the page goes.
        if (resetClicked)
            EXPECT_TRUE (pumpUntil ([this] { return cursorRestored; }, 10 * StatusComponent::busyCursorMs));

        plugin.reset();
        StandInProgramTest::TearDown();
    }

    /** Sends every queued register write and pending bank, then a register of the operator's, and waits until it
        has reached the console after everything else. */
    void settle()
    {
        auto& core = main->getCore();
        ASSERT_TRUE (pumpUntil ([&core, this]
        {
            core.midiSendScan();
            core.messageTick();
            return ! core.pending.hasPendingBanks() && main->getHardwareLink()->getNumQueued() == 0;
        }));

        core.sendDirect (98, ++settled);
        ASSERT_TRUE (pumpUntil ([this] { return console.getRegister (98) == (juce::uint32) settled; }));
    }

    /** The plug-in writes a register that MIX does not gate, and it is handled once this returns: the plug-in's
        commands are handled in order, so every one it wrote before has been handled too. */
    void waitUntilThePluginsCommandsAreHandled()
    {
        ASSERT_TRUE (plugin->command ("send /cmd/config 97 " + juce::String (++marked)));
        ASSERT_TRUE (pumpUntil ([this] { return console.getRegister (97) == (juce::uint32) marked; }));
    }

    TopMenuComponent* menu = nullptr;
    MixViewComponent* mixView = nullptr;
    RecallViewComponent* recallView = nullptr;
    FileViewComponent* fileView = nullptr;
    StatusComponent* statusView = nullptr;
    juce::File recallSnapshot;
    std::unique_ptr<PluginClientProcess> plugin;
    int settled = 0, marked = 0;
    bool resetClicked = false, cursorRestored = false;
};

/**
    The operator clicks a page's control; the plug-in then writes the same target, and its write is handled before
    the page's action is: the plug-in's write is the newer, so it must be the console's last, and every press either
    gives must reach the console.
*/
class PageClickOrder  : public PageClicks,
                        public ::testing::WithParamInterface<ClickCase>
{
};

namespace
{
    juce::ChangeBroadcaster& mixViewPage (PageClicks& t)    { return *t.mixView; }
    juce::ChangeBroadcaster& filePage (PageClicks& t)       { return *t.fileView; }

    std::vector<ClickCase> clickCases()
    {
        auto levelsOfBankOneAre500 = [] (const StandInConsole& console, const std::vector<juce::MidiMessage>&)
        {
            for (int channel = 8; channel < 16; ++channel)
                EXPECT_EQ (console.getFaderLevel (channel, 1), 500) << channel;
        };

        auto recallChannelIsFive = [] (const StandInConsole& console, const std::vector<juce::MidiMessage>& received)
        {
            EXPECT_EQ (console.getRegister (71), 5u);
            EXPECT_EQ (lastWriteOf (received, 71), 5);
            EXPECT_EQ (console.getRecallChannel(), 5);
        };

        auto loadRecallSnapshot = [] (PageClicks& t)
        {
            t.fileView->recallList.selectedFile = t.recallSnapshot;
            t.fileView->recallList.onLoad();
        };

        return {
            { "MixOn", mixViewPage,
              [] (PageClicks& t) { t.mixView->mixOnOffButton->onClick(); },
              "/cmd/config 33 1",
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>& received)
              {
                  // Two presses leave MIX where it was.
                  EXPECT_EQ (countWrites (received, 33, 1), 2);
                  EXPECT_EQ (console.getRegister (10), 1u);
              } },
            { "SceneLoad", mixViewPage,
              [] (PageClicks& t) { t.mixView->snapshotManager.slotButtons[0]->onClick(); },
              "/read/fader 0 1" + levels500,
              levelsOfBankOneAre500 },
            { "UtilityScene", mixViewPage,
              [] (PageClicks& t)
              {
                  auto& scenes = t.mixView->snapshotManager;
                  scenes.pageButtons[(size_t) SnapshotState::utilityPage]->onClick();
                  scenes.slotButtons[0]->onClick();     // "0 dB"
              },
              "/read/fader 0 1" + levels500,
              levelsOfBankOneAre500 },
            { "Undo", mixViewPage,
              [] (PageClicks& t)
              {
                  // A scene applied before the click gives the undo something to send.
                  t.main->loadUtilitySnapshot (MixSceneEngine::minusInfinity);
                  t.mixView->snapshotManager.undoButton->onClick();
              },
              "/read/fader 0 1" + levels500,
              levelsOfBankOneAre500 },
            { "RecallSection", [] (PageClicks& t) -> juce::ChangeBroadcaster& { return *t.recallView; },
              [] (PageClicks& t) { t.recallView->buttons[6]->onClick(); },      // "EQ": section 2
              "/cmd/config 52 4",
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>& received)
              {
                  EXPECT_EQ (console.getRegister (52), 4u);
                  EXPECT_EQ (lastWriteOf (received, 52), 4);
              } },
            { "StatusMode", mixViewPage,
              [] (PageClicks& t) { t.mixView->statusPanel->getButton (3).onClick(); },
              "/cmd/config 34 5",
              [] (const StandInConsole& console, const std::vector<juce::MidiMessage>& received)
              {
                  EXPECT_EQ (console.getRegister (34), 5u);
                  EXPECT_EQ (lastWriteOf (received, 34), 5);
              } },
            { "StatusPageReset", [] (PageClicks& t) -> juce::ChangeBroadcaster& { return *t.statusView; },
              [] (PageClicks& t)
              {
                  t.resetClicked = true;
                  t.statusView->restoreCursor = [&t] { t.cursorRestored = true; };
                  t.statusView->resetButton.onClick();
              },
              "/cmd/config 127 0",
              [] (const StandInConsole&, const std::vector<juce::MidiMessage>& received)
              {
                  EXPECT_EQ (countWrites (received, 127, 0), 2);
              } },
            { "TopMenuRecallTab", [] (PageClicks& t) -> juce::ChangeBroadcaster& { return *t.menu; },
              [] (PageClicks& t) { t.menu->viewButtons[1]->onClick(); },
              "/cmd/config 71 5",
              recallChannelIsFive },
            { "FileRecallSnapshotScene", filePage, loadRecallSnapshot,
              "/read/fader 0 1" + levels500,
              levelsOfBankOneAre500 },
            // Loading a recall snapshot shows the RECALL page, whose notice of the channel counts from the click too.
            { "FileRecallSnapshotShowsRecall", filePage, loadRecallSnapshot,
              "/cmd/config 71 5",
              recallChannelIsFive },
        };
    }
}

TEST_P (PageClickOrder, APluginWriteAfterTheClickHandledBeforeThePagesActionIsTheConsolesLast)
{
    const auto& c = GetParam();
    auto& page = c.page (*this);

    // The click queues its action with its mark; the page's change message finds no listener, so the action
    // waits until the test hands it on, after the plug-in's write has been handled.
    page.removeChangeListener (main.get());
    c.click (*this);

    ASSERT_TRUE (plugin->command ("send " + c.pluginWrite));
    ASSERT_NO_FATAL_FAILURE (waitUntilThePluginsCommandsAreHandled());

    page.addChangeListener (main.get());
    main->changeListenerCallback (&page);

    // What the action left for the message loop (the FILE page's switch to RECALL) has run before the console settles.
    bool handedOn = false;
    juce::MessageManager::callAsync ([&handedOn] { handedOn = true; });
    ASSERT_TRUE (pumpUntil ([&handedOn] { return handedOn; }));

    ASSERT_NO_FATAL_FAILURE (settle());
    c.check (console, console.getReceived());
}

INSTANTIATE_TEST_SUITE_P (Pages, PageClickOrder, ::testing::ValuesIn (clickCases()),
                          [] (const auto& info) { return info.param.name; });

//==============================================================================
namespace
{
    /** A control of the RECALL page clicked after a flood of the plug-in's writes of one recall register. */
    struct RecallFloodCase
    {
        std::string name;
        int floodRegister;
        bool bankMode;                                  // the page's mode when the control is clicked
        std::function<bool (PageClicks&)> click;        // false when the control could not be clicked
        int pageRegister, pageValue;                    // what the page writes for the click
        bool outranks;                                  // the page's write sets what the flooded register sets, in part
    };

    std::ostream& operator<< (std::ostream& os, const RecallFloodCase& c) { return os << c.name; }

    /** The page's channel: above every value of the flood that reaches the console before the click. */
    constexpr int recallChannel = 70;
}

/**
    The plug-in writes one of the RECALL page's registers (49 its channel, 51 its mode, 71 and 72 both, in strip or
    bank mode) as fast as the pipe takes it, and stops; the operator then clicks a control of the page while the
    flood is still on its way: its first frames handled, the rest still in the pipe. All of it is older than the
    click: where the page's write sets what the flooded register sets, in part, none of it may follow the page's
    write, and where it does not, all of it arrives. The plug-in writes the register once more after the click,
    before the page's action is handled: that write is newer and arrives. The test holds the pipe's reader, so
    the order is its own.
*/
class RecallControlAfterAFlood  : public PageClicks,
                                  public ::testing::WithParamInterface<RecallFloodCase>
{
};

namespace
{
    bool clickTab (PageClicks& t)                     { t.menu->viewButtons[1]->onClick(); return true; }
    bool clickButton (PageClicks& t, int index)       { t.recallView->buttons[index]->onClick(); return true; }

    std::vector<RecallFloodCase> recallFloodCases()
    {
        const auto previous = [] (PageClicks& t) { return clickButton (t, 0); };
        const auto mode = [] (PageClicks& t) { return clickButton (t, 1); };
        const auto next = [] (PageClicks& t) { return clickButton (t, 3); };
        const auto channelPicker = [] (PageClicks& t) { return pickFromOpenList (t.recallView->channelCombo, "81"); };
        const auto bankPicker = [] (PageClicks& t) { return pickFromOpenList (t.recallView->bankCombo, "11"); };
        constexpr int c = recallChannel;

        return {
            { "StripTabAfterStripTabs",     71, false, clickTab, 71, c, true },
            { "StripTabAfterBankTabs",      72, false, clickTab, 71, c, true },
            { "StripTabAfterChannels",      49, false, clickTab, 71, c, true },
            { "StripTabAfterModes",         51, false, clickTab, 71, c, true },
            { "BankTabAfterBankTabs",       72, true,  clickTab, 72, c, true },
            { "BankTabAfterStripTabs",      71, true,  clickTab, 72, c, true },
            { "BankTabAfterChannels",       49, true,  clickTab, 72, c, true },
            { "BankTabAfterModes",          51, true,  clickTab, 72, c, true },
            { "PreviousAfterChannels",      49, false, previous, 49, c - 1, true },
            { "PreviousAfterBankTabs",      72, false, previous, 49, c - 1, true },
            { "PreviousAfterModes",         51, false, previous, 49, c - 1, false },
            { "NextAfterChannels",          49, false, next, 49, c + 1, true },
            { "NextAfterStripTabs",         71, false, next, 49, c + 1, true },
            { "NextAfterModes",             51, false, next, 49, c + 1, false },
            { "ModeAfterModes",             51, false, mode, 51, 1, true },
            { "ModeAfterStripTabs",         71, false, mode, 51, 1, true },
            { "ModeAfterChannels",          49, false, mode, 51, 1, false },
            { "ChannelPickerAfterChannels", 49, false, channelPicker, 49, 80, true },
            { "ChannelPickerAfterBankTabs", 72, false, channelPicker, 49, 80, true },
            { "ChannelPickerAfterModes",    51, false, channelPicker, 49, 80, false },
            { "BankPickerAfterChannels",    49, true,  bankPicker, 49, 80, true },
            { "BankPickerAfterStripTabs",   71, true,  bankPicker, 49, 80, true },
            { "BankPickerAfterModes",       51, true,  bankPicker, 49, 80, false },
        };
    }
}

TEST_P (RecallControlAfterAFlood, NoOlderWriteOfWhatThePageSetsFollowsThePagesWrite)
{
    const auto& c = GetParam();
    const int reg = c.floodRegister;
    constexpr int floodFrames = 600, framesLetIn = 64, newerValue = 700;

    recallView->setBankMode (c.bankMode);
    recallView->setTargetChannel (recallChannel);
    ASSERT_EQ (recallView->targetChannel, recallChannel);

    auto* server = main->getCore().getPluginLink();
    ASSERT_NE (server, nullptr);
    const auto& backlog = server->getInboundBacklog();
    auto* link = main->getHardwareLink();
    HeldPluginReader reader (backlog);
    ASSERT_TRUE (HeldPluginReader::makeRoomForAFlood());

    // Held, the reader stops at the next frame it takes and waits for room, where no idle read can end its session
    // however long the machine takes to bring the flood; a heartbeat is that frame. Until then, a session ended by
    // a pause longer than the pipe's time-out is opened again, as the message loop runs.
    reader.hold();
    ASSERT_TRUE (plugin->command ("send /hb"));
    ASSERT_TRUE (pumpUntil ([server] { return server->isReadingHeldBack(); }));
    ASSERT_TRUE (plugin->commandHoldingMessages ("flood " + juce::String (floodFrames) + " 1000000 " + juce::String (reg)));
    ASSERT_TRUE (plugin->commandHoldingMessages ("flood-wait"));

    auto writesOf = [] (const std::vector<juce::MidiMessage>& received, int r, size_t from)
    {
        std::vector<int> values;

        for (auto i = from; i < received.size(); ++i)
            if (const auto [written, value] = registerWriteOf (received[i]); written == r)
                values.push_back (value);

        return values;
    };

    // The first frames are read while the message thread waits, then handled, and reach the console or wait for
    // the wire; the first two (values 0 and 1, which the page may write too) have reached it.
    ASSERT_TRUE (reader.letIn (framesLetIn));
    reader.hold();
    ASSERT_TRUE (pumpUntil ([&]
    {
        return writesOf (console.getReceived(), reg, 0).size() >= 2
                 && backlog->getNumHeld() == backlog->getLimit() + link->getNumPluginCommandsQueued();
    }));

    ASSERT_GT (backlog->markWritten() - backlog->getStreamPosition(), 0u);
    const auto receivedBeforeTheClick = console.getReceived().size();

    // The click; then, before its action is handled, the plug-in's write that is newer than it, unread behind the flood.
    ASSERT_TRUE (c.click (*this));
    ASSERT_TRUE (plugin->commandHoldingMessages ("send /cmd/config " + juce::String (reg) + " " + juce::String (newerValue)));

    // The action is handled and its write handed to the wire, as the ticks would.
    auto pagesWrite = [&] (const std::vector<juce::MidiMessage>& received)
    {
        for (auto i = receivedBeforeTheClick; i < received.size(); ++i)
            if (registerWriteOf (received[i]) == std::pair<int, int> (c.pageRegister, c.pageValue))
                return (long) i;

        return -1L;
    };

    ASSERT_TRUE (pumpUntil ([&]
    {
        main->getCore().midiSendScan();
        return pagesWrite (console.getReceived()) >= 0;
    }));

    // The rest of the flood is read and handled, then the newer write, then a write of the plug-in's after all of it.
    reader.release();
    ASSERT_NO_FATAL_FAILURE (waitUntilThePluginsCommandsAreHandled());
    ASSERT_NO_FATAL_FAILURE (settle());

    const auto received = console.getReceived();
    const auto at = pagesWrite (received);
    ASSERT_GE (at, 0);
    const auto pageWrites = writesOf (received, c.pageRegister, receivedBeforeTheClick);
    EXPECT_EQ (std::count (pageWrites.begin(), pageWrites.end(), c.pageValue), 1);

    if (c.outranks)
    {
        EXPECT_EQ (writesOf (received, reg, (size_t) at + 1), std::vector<int> { newerValue });
    }
    else
    {
        std::vector<int> everyWrite (floodFrames);
        std::iota (everyWrite.begin(), everyWrite.end(), 0);
        everyWrite.push_back (newerValue);
        EXPECT_EQ (writesOf (received, reg, 0), everyWrite);
    }
}

INSTANTIATE_TEST_SUITE_P (Controls, RecallControlAfterAFlood, ::testing::ValuesIn (recallFloodCases()),
                          [] (const auto& info) { return info.param.name; });
