/*
 * Tests the status page's port watcher over simulated ports: each watch() runs the page's
 * device-list update once for each value of its flag, as the main component's timer does, then
 * pumps the message loop so the page's change messages reach the fixture. The fixture records the
 * page's action code at each delivered change and counts input opens through onInputOpen, where an
 * InputOwner plays the main component. The tests cover opening a port whose name carries the
 * marker, losing and regaining it, list changes, selection, closing, and the logo, reset, edit and
 * lock buttons.
 */
#include <gtest/gtest.h>

#include "app/setup/StatusComponent.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"
#include "PumpUntil.h"

#include <atomic>

namespace
{
    // Change messages and timers are handled only while this loop runs, so a test sees nothing the
    // page broadcasts until it is called.
    void runMessageLoop (int ms = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    /** Stands in for the main component: it opens the inputs the page asks for and counts what they deliver. */
    struct InputOwner : MidiPortInputCallback
    {
        // Runs on the input's own thread, not the message thread, so the count is atomic.
        void handleIncomingMidiMessage (MidiPortInput*, const juce::MidiMessage&) override { ++received; }

        // Incremented on the input thread and read by the test thread in waitForReceived.
        std::atomic<int> received { 0 };
    };

    class StatusComponentTest : public ::testing::Test,
                                private juce::ChangeListener
    {
    protected:
        StatusComponentTest()
        {
            page.setSize (1024, 597);
            // The page does not open inputs itself; it asks here and gets the opened input back
            // through storeOpenedInput, which may hold null when the port cannot be opened.
            page.onInputOpen = [this] (juce::String identifier)
            {
                // Counted so that a test can tell a reopen of the marker port from one open.
                ++inputOpens;
                page.storeOpenedInput (ports.openInput (identifier, &owner));
            };
            page.addChangeListener (this);
        }

        ~StatusComponentTest() override
        {
            // Removed first so that closing the devices below adds no more action codes while the
            // fixture is being destroyed.
            page.removeChangeListener (this);
            page.closeAllDevices();
        }

        // Reads actionCode when the message is delivered, not when it was sent; since a
        // broadcaster merges changes that are pending, two changes before one pump are recorded
        // once, with the later code.
        void changeListenerCallback (juce::ChangeBroadcaster*) override { codes.push_back (page.actionCode); }

        /** One run of the watcher as the main component's timer does it, then the change messages. */
        void watch()
        {
            page.updateDeviceList (true);
            page.updateDeviceList (false);
            // Without this pump the change messages from both updates stay queued and codes stays
            // empty.
            runMessageLoop();
        }

        juce::StringArray names (bool isInput)
        {
            juce::StringArray result;

            for (auto& entry : page.getEntries (isInput))
                result.add (entry->portName);

            return result;
        }

        bool hasOpenPort (bool isInput, int row)
        {
            // A null entry counts as no open port.
            auto* entry = page.getEntries (isInput)[row].get();
            return entry != nullptr && (isInput ? entry->input != nullptr : entry->output != nullptr);
        }

        /** Waits for the input's thread to deliver this many messages; the bound only ends a delivery that
            never comes, as the thread may wait long for a core on a busy machine. */
        bool waitForReceived (int atLeast)
        {
            // The deadline uses the wrapping millisecond counter, so a wait that starts just
            // before it wraps may end early.
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) patientWaitMs;

            // Polls every 5 ms rather than blocking, since the owner gives no signal on delivery.
            while (owner.received.load() < atLeast && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (5);

            return owner.received.load() >= atLeast;
        }

        SimulatedMidiPortSystem ports;
        InputOwner owner;
        // Declared after ports and owner, so it is built after them and destroyed before them, and
        // its open ports close while both still exist.
        StatusComponent page { ports };
        std::vector<int> codes;
        int inputOpens = 0;
    };
}

TEST_F (StatusComponentTest, NoPortsChangeNothing)
{
    watch();
    EXPECT_TRUE (codes.empty());
    EXPECT_TRUE (page.inputEntries.isEmpty());
    EXPECT_TRUE (page.outputEntries.isEmpty());
}

TEST_F (StatusComponentTest, MarkerPortIsOpenedInBothDirectionsAndReported)
{
    StandInConsole console ("QUORVELLA AUTOMATION 5", 48);
    console.setKeepsReceived (true);
    ports.addConsole (console);

    watch();

    EXPECT_EQ (codes, std::vector<int> { StatusComponent::markerPortOpened });
    // Only the input list's names are checked; the rows opened below show the output list holds
    // the port too.
    EXPECT_EQ (names (true), juce::StringArray ("QUORVELLA AUTOMATION 5"));
    EXPECT_EQ (inputOpens, 1);
    EXPECT_TRUE (hasOpenPort (true, 0));
    EXPECT_TRUE (hasOpenPort (false, 0));
    EXPECT_TRUE (page.getList (true).isRowSelected (0));
    EXPECT_TRUE (page.getList (false).isRowSelected (0));

    // A message from the console reaching the owner proves that the opened input is wired to owner
    // through onInputOpen.
    console.sendHeartbeat();
    EXPECT_TRUE (waitForReceived (1));

    // Sends through the page's own opened output, proving that direction reaches the console.
    page.getEntries (false)[0]->output->sendMessageNow (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_TRUE (console.waitForReceived ([] (const auto& messages) { return ! messages.empty(); }, patientWaitMs));
}

TEST_F (StatusComponentTest, OnlyNamesWithBothMarkersInUpperCaseAreOpened)
{
    StandInConsole withoutFive ("QUORVELLA AUTOMATION", 8);
    StandInConsole lowerCase ("quorvella automation 5", 8);
    StandInConsole other ("Keyboard 5", 8);

    for (auto* console : { &withoutFive, &lowerCase, &other })
        ports.addConsole (*console);

    watch();

    // All three are listed, but none is opened or reported, as each lacks what the accepted name
    // has: the trailing 5, the upper case, or the automation words.
    EXPECT_EQ (names (true).size(), 3);
    EXPECT_TRUE (codes.empty());
    EXPECT_EQ (inputOpens, 0);

    for (int row = 0; row < 3; ++row)
    {
        EXPECT_FALSE (hasOpenPort (true, row));
        EXPECT_FALSE (hasOpenPort (false, row));
    }
}

TEST_F (StatusComponentTest, LosingTheOpenMarkerPortReportsAndClosesIt)
{
    StandInConsole console ("QUORVELLA AUTOMATION 5", 48);
    ports.addConsole (console);
    watch();
    codes.clear();

    // Losing an open marker port reports markerPortLost and drops its entries from both lists; its
    // return is reported as opened again.
    console.setPresent (false);
    watch();

    EXPECT_EQ (codes, std::vector<int> { StatusComponent::markerPortLost });
    EXPECT_TRUE (page.inputEntries.isEmpty());
    EXPECT_TRUE (page.outputEntries.isEmpty());

    codes.clear();
    console.setPresent (true);
    watch();
    EXPECT_EQ (codes, std::vector<int> { StatusComponent::markerPortOpened });
    EXPECT_TRUE (hasOpenPort (true, 0));
}

TEST_F (StatusComponentTest, AnotherPortArrivingReopensTheMarkerPort)
{
    StandInConsole console ("QUORVELLA AUTOMATION 5", 48);
    ports.addConsole (console);
    watch();
    codes.clear();

    // A second watch with no port change yields no code, so the reports come from list changes and
    // not from each run.
    watch();
    EXPECT_TRUE (codes.empty()) << "an unchanged list is left alone";

    StandInConsole other ("Another port", 8);
    ports.addConsole (other);
    watch();

    EXPECT_EQ (codes, std::vector<int> { StatusComponent::markerPortOpened });
    // The second open shows that a change in the list reopens the marker port, even though it was
    // already open.
    EXPECT_EQ (inputOpens, 2);
    EXPECT_EQ (names (false).size(), 2);
    // The row is found by name since the test does not fix the list order; with two rows, 1 -
    // markerRow is the other port, which stays closed.
    const auto markerRow = names (false).indexOf ("QUORVELLA AUTOMATION 5");
    EXPECT_TRUE (hasOpenPort (false, markerRow));
    EXPECT_FALSE (hasOpenPort (false, 1 - markerRow));
}

TEST_F (StatusComponentTest, DeselectingClosesAndOnlyAListChangeReopens)
{
    StandInConsole console ("QUORVELLA AUTOMATION 5", 48);
    ports.addConsole (console);
    watch();
    codes.clear();

    page.getList (true).deselectAllRows();
    page.getList (false).deselectAllRows();
    EXPECT_FALSE (hasOpenPort (true, 0));
    EXPECT_FALSE (hasOpenPort (false, 0));

    // The list is unchanged, so this watch leaves the deselected marker port closed.
    watch();
    EXPECT_FALSE (hasOpenPort (true, 0));
    EXPECT_FALSE (hasOpenPort (false, 0));

    console.setPresent (false);
    watch();
    // The loss of a marker port that the page had already closed produces no code.
    EXPECT_TRUE (codes.empty()) << "a closed marker port vanishing is not reported";

    // The list is empty now, so selecting row 0 opens nothing and adds no entry.
    page.getList (false).selectRow (0);
    EXPECT_TRUE (page.outputEntries.isEmpty());
}

TEST_F (StatusComponentTest, SelectingARowOpensItsPort)
{
    StandInConsole other ("Another port", 8);
    ports.addConsole (other);
    watch();

    page.getList (false).selectRow (0);
    EXPECT_TRUE (hasOpenPort (false, 0));
    page.getList (true).selectRow (0);
    // Selecting an input row goes through onInputOpen like the automatic open, so it is counted
    // once.
    EXPECT_EQ (inputOpens, 1);
    EXPECT_TRUE (hasOpenPort (true, 0));

    page.getList (false).deselectRow (0);
    EXPECT_FALSE (hasOpenPort (false, 0));
}

TEST_F (StatusComponentTest, ClosingAllDevicesStopsDeliveryToTheOwner)
{
    StandInConsole console ("QUORVELLA AUTOMATION 5", 48);
    ports.addConsole (console);
    watch();

    console.sendHeartbeat();
    ASSERT_TRUE (waitForReceived (1));

    page.closeAllDevices();
    const auto before = owner.received.load();
    // Nothing should arrive, so there is no condition to wait for; a fixed 50 ms sleep gives a
    // late delivery time to show.
    console.sendBurst (20);
    juce::Thread::sleep (50);

    EXPECT_EQ (owner.received.load(), before);
    EXPECT_FALSE (hasOpenPort (true, 0));
    EXPECT_FALSE (hasOpenPort (false, 0));
}

TEST_F (StatusComponentTest, EveryThirdLogoClickReportsZero)
{
    // Preset to a value that the clicks must overwrite, so the recorded zeros show the page sets
    // the code itself.
    page.actionCode = 99;

    for (int click = 1; click <= 6; ++click)
    {
        page.logoButton.triggerClick();
        runMessageLoop();
        // With integer division the count steps up only at clicks 3 and 6.
        EXPECT_EQ (codes.size(), (size_t) (click / 3)) << click;
    }

    EXPECT_EQ (codes, (std::vector<int> { 0, 0 }));
}

TEST_F (StatusComponentTest, ResetConsoleReportsFourAndRestoresTheCursor)
{
    int restores = 0;
    page.restoreCursor = [&restores] { ++restores; };

    page.resetButton.triggerClick();
    runMessageLoop();
    EXPECT_EQ (codes, std::vector<int> { StatusComponent::resetConsole });
    EXPECT_EQ (restores, 0);

    // Pumps in 30 ms steps for up to ten times busyCursorMs, stopping as soon as the cursor is
    // restored.
    for (int i = 0; i < 10 * StatusComponent::busyCursorMs / 30 && restores == 0; ++i)
        runMessageLoop();

    // One more pump after the restore checks that the cursor is restored once, not again.
    runMessageLoop();
    EXPECT_EQ (restores, 1);
}

TEST_F (StatusComponentTest, EditAndLockButtonsSwapAndEnableTheCells)
{
    // The cells start disabled while the page is locked.
    EXPECT_FALSE (page.selectorCells[0]->isEnabled());
    page.editButton.triggerClick();
    runMessageLoop();
    EXPECT_TRUE (page.lockButton.isVisible());
    EXPECT_FALSE (page.editButton.isVisible());
    EXPECT_TRUE (page.selectorCells[95]->isEnabled());

    page.lockButton.triggerClick();
    runMessageLoop();
    EXPECT_TRUE (page.editButton.isVisible());
    EXPECT_FALSE (page.selectorCells[95]->isEnabled());
}
