#include <gtest/gtest.h>
#include "lookandfeel/MessageBoxes.h"
#include "link/PluginClientProcess.h"
#include "standin/StandInConsole.h"
#include "StandInProgramTest.h"

namespace
{
    /** A host-to-device frame: its type and the payload after the type. */
    struct Frame
    {
        // The type stays -1 when the message is not sysex or is too short to carry a type, so such
        // a message never equals a built frame.
        int type = -1;
        std::vector<int> payload;

        // Equality lets gtest compare whole vectors of frames, and the stream operator below lets
        // it print both sides of a mismatch.
        bool operator== (const Frame& other) const  { return type == other.type && payload == other.payload; }
    };

    std::ostream& operator<< (std::ostream& os, const Frame& f)
    {
        os << "type " << f.type << " [";
        for (auto b : f.payload)
            os << b << " ";
        return os << "]";
    }

    Frame decode (const juce::MidiMessage& m)
    {
        Frame f;

        // Two bytes are needed because the type is read at index 1; byte 0 is skipped.
        if (m.isSysEx() && m.getSysExDataSize() >= 2)
        {
            const auto* d = m.getSysExData();
            f.type = d[1];
            // The payload is every sysex data byte from index 2 to the end.
            f.payload.assign (d + 2, d + m.getSysExDataSize());
        }

        return f;
    }

    std::vector<Frame> decodeAll (const std::vector<juce::MidiMessage>& received)
    {
        std::vector<Frame> frames;
        for (const auto& m : received)
            frames.push_back (decode (m));
        return frames;
    }

    /** A register write as it travels: the register and the value in four 7-bit groups. */
    Frame reg (int number, juce::uint32 value)
    {
        // The value travels highest group first and only bits 0 to 27 survive the masks. Example:
        // reg (126, 255) gives { 126, 0, 0, 1, 127 }, because 255 >> 7 is 1 and 255 & 0x7F is 127.
        return { 4, { number, (int) ((value >> 21) & 0x7F), (int) ((value >> 14) & 0x7F), (int) ((value >> 7) & 0x7F), (int) (value & 0x7F) } };
    }

    /** One bank's eight fader levels of one kind. */
    Frame faderLevels (int bank, int kind, int level)
    {
        // Type 1, then the bank and the kind, then eight strips that each carry the same level as
        // two 7-bit groups, high group first. A level of 100 gives 0, 100 eight times.
        Frame f { 1, { bank, kind } };
        for (int s = 0; s < 8; ++s)
        {
            f.payload.push_back ((level >> 7) & 0x7F);
            f.payload.push_back (level & 0x7F);
        }
        return f;
    }

    /** One bank's eight wire objects words, all 0 but the strip's, each in 7-bit groups from the lowest. */
    Frame switchPress (int bank, int strip, juce::uint32 word)
    {
        // Unlike reg, each word here goes lowest group first. Example: word 0x400 (1024) gives 0,
        // 8, 0, 0 for the chosen strip and four zeros for every other strip.
        Frame f { 2, { bank } };
        for (int s = 0; s < 8; ++s)
        {
            const auto w = s == strip ? word : 0u;
            for (int shift : { 0, 7, 14, 21 })
                f.payload.push_back ((int) ((w >> shift) & 0x7F));
        }
        return f;
    }

    using Frames = std::vector<Frame>;

    // NamedValueSet::set replaces an existing name, so a later pair with a repeated name wins.
    juce::NamedValueSet values (std::initializer_list<std::pair<const char*, juce::var>> pairs)
    {
        juce::NamedValueSet set;
        for (const auto& [name, value] : pairs)
            set.set (name, value);
        return set;
    }

    // The search is one level deep: direct children, plus the viewed component of a direct child
    // Viewport. The first match wins, and nullptr comes back when nothing matches.
    template <typename ComponentType>
    ComponentType* findComponent (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<ComponentType*> (child))
                return found;

            if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                if (auto* found = dynamic_cast<ComponentType*> (viewport->getViewedComponent()))
                    return found;
        }

        return nullptr;
    }

    /** One action of a page and what the stand-in console must receive for it. */
    struct Row
    {
        // Pushed onto the page's action queue together with values.
        int code;
        juce::NamedValueSet values;
        // Compared with what arrives before the queue is drained.
        Frames direct;              ///< sent at once, in this order
        // Its size is also compared with the queue's count before draining.
        Frames queued;              ///< left in the register queue, in this order
        int page;                   ///< the page number afterwards
        // Extra assertions run after the frames and page have been checked; an empty function is
        // skipped.
        std::function<void()> check = {};
        const char* what = "";
    };
}

/**
    The main component over simulated ports with the stand-in console connected (type 7, 96 channels) and
    the register read-back done. Both timers are stopped, so a queued write leaves only when the test drains
    the queue: a row can tell direct writes from queued ones.
*/
class PageActionDispatch  : public StandInProgramTest
{
protected:
    // Passes the fixture's name and a 96-channel system to the base.
    PageActionDispatch() : StandInProgramTest ("brisvane_dispatch", 96) {}

    void SetUp() override
    {
        startWithTicksStopped();

        menu = findComponent<TopMenuComponent> (*main);
        mixView = findComponent<MixViewComponent> (*main);
        recallView = findComponent<RecallViewComponent> (*main);
        fileView = findComponent<FileViewComponent> (*main);
        setupView = findComponent<SetupViewComponent> (*main);
        statusView = findComponent<StatusComponent> (*main);
        firmwareView = findComponent<FirmwareUpdateComponent> (*main);
        ASSERT_TRUE (menu && mixView && recallView && fileView && setupView && statusView && firmwareView);
        // The firmware page's link has a timer of its own, which is stopped here as well.
        firmwareView->getLink().stopTimer();

        // ASSERT_TRUE in SetUp returns at the first failure, so a missing page or console ends
        // setup before anything uses it.
        ASSERT_TRUE (connectConsole());

        // The read-back ends with (123, 0); the system size and the connection reach the pages meanwhile.
        ASSERT_TRUE (pumpUntil ([this]
        {
            // The whole received list is searched, because other read-back frames arrive around
            // the final one.
            const auto frames = decodeAll (console.getReceived());
            return std::find (frames.begin(), frames.end(), reg (123, 0)) != frames.end()
                   && main->getSystemSize() == 96 && setupView->isConnected;
        }));
        // Letting the loop run once more catches frames still in flight from the read-back;
        // clearing afterwards gives every test an empty starting list.
        settle();
        console.clearReceived();
    }

    // Runs the message loop for ms milliseconds so async callbacks and posted messages are
    // handled.
    static void settle (int ms = 40)     { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** Waits until the console has received at least this many frames, then a little longer for strays. */
    Frames receivedAfter (size_t count)
    {
        // With a count of 0 the wait ends at once, and the short settle still catches frames that
        // should not have come. If fewer frames arrive than expected, the list is returned as it
        // stands and the comparison fails.
        console.waitForReceived ([count] (const auto& r) { return r.size() >= count; }, patientWaitMs);
        settle (20);
        return decodeAll (console.getReceived());
    }

    /** Runs the rows in order: each action is queued on its page and handed to the change-listener callback. */
    void runTable (juce::ChangeBroadcaster& page, PageActionQueue& queue, const std::vector<Row>& rows)
    {
        for (const auto& row : rows)
        {
            // Each failure is labelled with the row's code and description.
            SCOPED_TRACE (juce::String ("code ") + juce::String (row.code) + " " + row.what);
            // Rows share state on the pages but not received frames; each row starts from an empty
            // list.
            console.clearReceived();

            queue.push (row.code, row.values);
            // Called directly, so the page's queued action is handled now rather than when a
            // broadcast arrives.
            main->changeListenerCallback (&page);
            settle();

            // Counted before draining, after settle has given the direct writes their chance.
            EXPECT_EQ (main->getCore().configQueue.getNumQueued(), (int) row.queued.size());
            EXPECT_EQ (receivedAfter (row.direct.size()), row.direct);

            console.clearReceived();
            // One scan is expected to deliver every queued frame of the row, in queue order.
            main->getCore().midiSendScan();
            EXPECT_EQ (receivedAfter (row.queued.size()), row.queued);

            // The page number is checked after both kinds of frame, so an action that switches
            // pages and then queues notices is covered.
            EXPECT_EQ (menu->currentView, row.page);

            if (row.check)
                row.check();
        }
    }

    TopMenuComponent* menu = nullptr;
    MixViewComponent* mixView = nullptr;
    RecallViewComponent* recallView = nullptr;
    FileViewComponent* fileView = nullptr;
    SetupViewComponent* setupView = nullptr;
    StatusComponent* statusView = nullptr;
    FirmwareUpdateComponent* firmwareView = nullptr;
};

// Rows run in order against one mix view. Channel c maps to bank c / 8 and strip c % 8; channel 13
// gives bank 1, strip 5. Switch n sets bit n + 2, so switch 8 gives 0x400 and switch 0 gives 0x4.
// Switch 9 still sends a frame, with word 0. Channel 96 would be bank 12, past the twelve banks,
// and sends nothing.
TEST_F (PageActionDispatch, MixViewCodes)
{
    // Console unity: each of the 12 banks gets eight kind-1 levels of 100, followed by register 48
    // = 1, all sent at once.
    Frames unity;
    for (int bank = 0; bank < 12; ++bank)
        unity.push_back (faderLevels (bank, 1, 100));
    unity.push_back (reg (48, 1));

    const std::vector<Row> rows {
        { 1, values ({ { "channel", 13 }, { "switch", 8 } }), { switchPress (1, 5, 0x400) }, {}, 0, {}, "FX 6 of channel 13" },
        { 1, values ({ { "channel", 0 }, { "switch", 0 } }), { switchPress (0, 0, 0x4) }, {}, 0, {}, "IN of channel 0" },
        { 1, values ({ { "channel", 95 }, { "switch", 9 } }), { switchPress (11, 7, 0) }, {}, 0, {}, "switch outside 0 to 8" },
        { 1, values ({ { "channel", 96 }, { "switch", 0 } }), {}, {}, 0, {}, "bank 12 sends nothing" },
        { 2, values ({ { "command", -1 } }), {}, {}, 0, {}, "scene load" },
        { 2, values ({ { "command", -14 } }), {}, {}, 0, {}, "scene undo" },
        { 3, {}, {}, {}, 0 },
        { 4, {}, {}, {}, 0 },
        { 5, values ({ { "event", 0 }, { "groupSteps", -2 } }), {}, { reg (38, 0), reg (38, 1), reg (38, 16), reg (38, 16) }, 0, {}, "groups -2" },
        { 5, values ({ { "event", 1 }, { "linkSteps", 1 } }), {}, { reg (38, 0), reg (38, 2), reg (38, 32) }, 0, {}, "links +1" },
        { 5, values ({ { "event", 4 } }), {}, { reg (38, 50) }, 0, {}, "trash group" },
        { 5, values ({ { "event", 5 } }), {}, { reg (38, 53) }, 0, {}, "trash link" },
        { 5, values ({ { "event", 6 } }), {}, { reg (38, 48) }, 0, {}, "save" },
        { 5, values ({ { "event", 3 } }), {}, {}, 0, {}, "other event" },
        { 6, {}, {}, {}, 0 },
        { 7, {}, unity, {}, 0, {}, "console unity" },
        { 8, {}, { reg (33, 1) }, {}, 0, {}, "MIX ON/OFF" },
        { 9, {}, {}, {}, 0 },
    };

    runTable (*mixView, mixView->pageActions, rows);
    // No row is expected to leave a channel event recorded on the large fader panel.
    EXPECT_EQ (mixView->largeFaderPanel.lastEventChannel, -1);
}

// The target channel carries from row to row. It starts at 0 and stays there on left; right gives
// 1; in bank mode, right moves to 8 and left back to 0. The picked-channel row writes 49 = 0
// again, so the page ends at channel 0 in strip mode.
TEST_F (PageActionDispatch, RecallCodes)
{
    const std::vector<Row> rows {
        { 0, {}, { reg (49, 0) }, {}, 0, {}, "left at channel 0 stays" },
        { 3, {}, { reg (49, 1) }, {}, 0, {}, "right" },
        { 1, {}, { reg (51, 1) }, {}, 0, {}, "to bank mode" },
        { 3, {}, { reg (49, 8) }, {}, 0, {}, "right by a bank" },
        { 0, {}, { reg (49, 0) }, {}, 0, {}, "left by a bank" },
        { 0, {}, { reg (49, 0) }, {}, 0, {}, "left in the first bank stays" },
        { 1, {}, { reg (51, 0) }, {}, 0, {}, "to strip mode" },
        { 4, {}, { reg (52, 0) }, {}, 0 }, { 5, {}, { reg (52, 1) }, {}, 0 }, { 6, {}, { reg (52, 2) }, {}, 0 },
        { 7, {}, { reg (52, 3) }, {}, 0 }, { 8, {}, { reg (52, 4) }, {}, 0 },
        { RecallViewComponent::channelPickedAction, values ({ { "channel", 0 } }), { reg (49, 0) }, {}, 0, {}, "a channel picked" },
        { 2, {}, {}, {}, 0 }, { 10, {}, {}, {}, 0 },
    };

    runTable (*recallView, recallView->pageActions, rows);
    EXPECT_EQ (recallView->targetChannel, 0);
    EXPECT_FALSE (recallView->bankMode);
}

TEST_F (PageActionDispatch, RecallCodesAtTheEndsOfTheRange)
{
    // Starting at 87 exercises the upper limit: right stays at 87; in bank mode right still stays;
    // left goes to 72; right then lands on 80, which strip mode keeps.
    recallView->setTargetChannel (87);

    const std::vector<Row> rows {
        { 3, {}, { reg (49, 87) }, {}, 0, {}, "right at the last channel stays" },
        { 1, {}, { reg (51, 1) }, {}, 0, {}, "to bank mode, in the last bank" },
        { 3, {}, { reg (49, 87) }, {}, 0, {}, "right in the last bank stays" },
        { 0, {}, { reg (49, 72) }, {}, 0, {}, "left goes to the previous bank's start" },
        { 3, {}, { reg (49, 80) }, {}, 0, {}, "right to the last bank's start" },
        { 6, {}, { reg (52, 2) }, {}, 0, {}, "EQ" },
        { 1, {}, { reg (51, 0) }, {}, 0, {}, "to strip mode keeps the channel" },
    };

    runTable (*recallView, recallView->pageActions, rows);
    EXPECT_EQ (recallView->targetChannel, 80);
    // Section 2 comes from the EQ row, code 6, which writes 52 = 2.
    EXPECT_EQ (recallView->section, 2);
}

TEST_F (PageActionDispatch, FileCodes)
{
    // A small JSON file is enough for the mix-snapshot row, which only reads it and sends nothing.
    const auto mixScene = root.getChildFile ("scene.json");
    ASSERT_TRUE (mixScene.replaceWithText ("{\"id\": 5}"));
    // The recall row uses a path that does not exist. It still queues 71 = 0, switches to page 1
    // and records the path on the RECALL page.
    const auto missing = root.getChildFile ("missing.json").getFullPathName();

    const std::vector<Row> rows {
        { 0, values ({ { "path", mixScene.getFullPathName() } }), {}, {}, 0, {}, "mix snapshot: read, nothing sent" },
        { 1, values ({ { "path", missing } }), {}, { reg (71, 0) }, 1,
          [&] { EXPECT_EQ (recallView->snapshotFile.getFullPathName(), missing); EXPECT_TRUE (recallView->isVisible()); },
          "recall snapshot: RECALL shown later, with its notice" },
        { 3, {}, {}, { reg (70, 0), reg (123, 0) }, 0, [&] { EXPECT_TRUE (mixView->isVisible()); }, "back to MIX VIEW" },
        { 2, {}, {}, {}, 0 },
    };

    runTable (*fileView, fileView->pageActions, rows);
}

// Codes 2 and 3 flip the core's connection flag without sending anything; code 4 queues register
// 127 = 0.
TEST_F (PageActionDispatch, DevicePageCodes)
{
    auto& core = main->getCore();

    const std::vector<Row> rows {
        { 0, {}, {}, {}, 0, [&] { EXPECT_TRUE (core.midiConnected.load()); }, "logo" },
        { 2, {}, {}, {}, 0, [&] { EXPECT_FALSE (core.midiConnected.load()); }, "marker port lost" },
        { 3, {}, {}, {}, 0, [&] { EXPECT_TRUE (core.midiConnected.load()); }, "marker port opened" },
        { 4, {}, {}, { reg (127, 0) }, 0, {}, "RESET CONSOLE" },
        { 1, {}, {}, {}, 0 },
    };

    runTable (*statusView, statusView->pageActions, rows);
}

TEST_F (PageActionDispatch, SetupCodes)
{
    // Builds the one-frame queued list that most setup rows expect.
    auto queued = [] (int number, juce::uint32 value) { return Frames { reg (number, value) }; };
    // The returned lambda holds the page by reference, which is valid because the pages outlive
    // the table run.
    auto pageShown = [this] (juce::Component& page) { return [&page] { EXPECT_TRUE (page.isVisible()); }; };

    // Code -1 passes the number through whole (200, not split) to register 86. Codes 0 to 17 and
    // 22 to 30 queue their registers, while MOTOR ON/OFF (18, 19) are sent at once.
    std::vector<Row> rows {
        { -1, values ({ { "numberValue", 200 } }), {}, queued (86, 200), 0, {}, "number input, kept whole" },
        { 0, {}, {}, queued (80, 0), 0 }, { 1, {}, {}, queued (80, 1), 0 }, { 2, {}, {}, queued (80, 2), 0 },
        { 3, {}, {}, queued (80, 3), 0 }, { 4, {}, {}, queued (80, 4), 0 },
        { 5, {}, {}, queued (81, 0), 0 }, { 6, {}, {}, queued (81, 1), 0 }, { 7, {}, {}, queued (81, 2), 0 },
        { 8, {}, {}, queued (87, 0), 0 }, { 9, {}, {}, queued (87, 1), 0 },
        { 10, {}, {}, queued (83, 3), 0, {}, "READ" }, { 11, {}, {}, queued (83, 2), 0, {}, "TOUCH" },
        { 12, {}, {}, queued (83, 0), 0, {}, "SAME" },
        { 13, {}, {}, queued (84, 0), 0 }, { 14, {}, {}, queued (84, 1), 0 },
        { 15, {}, {}, queued (35, 0), 0 }, { 16, {}, {}, queued (35, 1), 0 }, { 17, {}, {}, queued (35, 2), 0 },
        { 18, {}, { reg (109, 1) }, {}, 0, {}, "MOTOR ON" }, { 19, {}, { reg (109, 0) }, {}, 0, {}, "MOTOR OFF" },
        { 20, {}, {}, {}, 0 }, { 21, {}, {}, {}, 0 },
        { 22, {}, {}, queued (110, 1), 0 }, { 23, {}, {}, queued (110, 0), 0 },
        { 24, {}, {}, {}, 0 },
        { 25, values ({ { "faderNoise", 7.0 } }), {}, queued (119, 7), 0, {}, "fader noise slider" },
        { 26, {}, {}, queued (111, 0), 0 }, { 27, {}, {}, queued (111, 1), 0 },
        { 28, {}, {}, {}, 0 }, { 29, {}, {}, {}, 0 },
        { 30, {}, {}, queued (95, 1), 0 },
        { 32, {}, {}, {}, 0 }, { 34, {}, {}, {}, 0 },
        { 35, {}, {}, {}, 0, [this] { EXPECT_TRUE (main->getCalibrationWindow()->isVisible()); }, "Calibrate" },
        { 40, {}, {}, {}, 0, [this] { EXPECT_TRUE (main->getTestPatternWindow()->isVisible()); }, "Test Patterns" },
        { 37, values ({ { "unityGain", true } }), {}, {}, 0,
          [this] { EXPECT_EQ (setupView->buttons[37]->getButtonText(), "Unity Gain ENABLED"); }, "unity gain on" },
        { 37, values ({ { "unityGain", false } }), {}, {}, 0,
          [this] { EXPECT_EQ (setupView->buttons[37]->getButtonText(), "Unity Gain DISABLED"); }, "unity gain off" },
        { 38, values ({ { "consoleCaption", "Console: K" } }), {}, {}, 0,
          [this] { EXPECT_EQ (recallView->consoleType, "K");
                   EXPECT_EQ (main->getConfigFile().read().recallConsoleType.value_or (""), "K"); }, "console K, saved" },
        { 31, {}, {}, {}, 10,
          [this] { EXPECT_TRUE (firmwareView->isVisible());
                   EXPECT_EQ (firmwareView->getContent().versionLabel.getText(), "Current Version: " + main->getVersionText());
                   EXPECT_TRUE (firmwareView->updateSystemConfigured);
                   EXPECT_FALSE (firmwareView->getLink().watchdogSuppressed.load()); }, "Updates" },
        { 36, {}, {}, queued (91, 1), 8, pageShown (*mixView), "page 8 shows the mix view" },
        { 39, {}, {}, {}, 0,
          [this] { EXPECT_TRUE (mixView->isVisible()); EXPECT_TRUE (mixView->largeFaderPanel.editMode);
                   EXPECT_TRUE (menu->viewButtons[0]->getToggleState()); }, "Edit Layout" },
        { 33, {}, {}, {}, 0, [this] { EXPECT_TRUE (mixView->largeFaderPanel.editMode); } },
        { 41, {}, {}, {}, 0 }, { 42, {}, {}, {}, 0 }, { -2, {}, {}, {}, 0 },
    };

    // Set before the run, so the Updates row can show that opening page 10 clears it.
    firmwareView->getLink().watchdogSuppressed = true;
    runTable (*setupView, setupView->pageActions, rows);

    // Hidden afterwards because the Calibrate and Test Patterns rows leave both windows shown.
    main->getCalibrationWindow()->setVisible (false);
    main->getTestPatternWindow()->setVisible (false);
}

TEST_F (PageActionDispatch, QuickSetupClicksAreAllHandledInOrder)
{
    // Three clicks before the loop runs: MOTOR OFF is sent directly, while READ and SAME must both
    // reach the queue, in click order.
    setupView->buttons[10]->triggerClick();
    setupView->buttons[19]->triggerClick();
    setupView->buttons[12]->triggerClick();
    settle();

    EXPECT_EQ (receivedAfter (1), (Frames { reg (109, 0) }));
    console.clearReceived();
    main->getCore().midiSendScan();
    EXPECT_EQ (receivedAfter (2), (Frames { reg (83, 3), reg (83, 0) }));
}

TEST_F (PageActionDispatch, SetupRebuildWritesNoRegister)
{
    // Only slider 0 announces its value after the rebuild (slider 1 is back at its built value 0).
    setupView->sliders[0]->setValue (7.0, juce::dontSendNotification);
    setupView->sliders[1]->setValue (0.0, juce::dontSendNotification);
    // A lost connection rebuilds the setup page.
    main->getCore().midiConnectionStatusChanged (false, {}, {});
    ASSERT_TRUE (pumpUntil ([this] { return ! setupView->isConnected; }));
    settle();

    EXPECT_FALSE (setupView->activeRows["onStopGoto"]);
    EXPECT_EQ (setupView->labels[0]->getText(), "Console Setup (none)");
    EXPECT_EQ (setupView->sliders[0]->getValue(), 7.0);
    // The rebuild leaves action code 25 (the fader noise slider) recorded, yet nothing is queued,
    // pending or sent.
    EXPECT_EQ (setupView->actionCode, 25);
    EXPECT_TRUE (setupView->pageActions.isEmpty());
    EXPECT_EQ (main->getCore().configQueue.getNumQueued(), 0);
    EXPECT_TRUE (console.getReceived().empty());
}

TEST_F (PageActionDispatch, SetupPageHeightFollowsItsRowsAfterEveryRebuild)
{
    // The page grows to (adminBottom + 9) % of the viewport's height, so the lowest Admin row can be
    // scrolled to, whatever the reason for the rebuild: the connection, or the system type.
    auto* viewport = setupView->findParentComponentOfClass<juce::Viewport>();
    ASSERT_NE (viewport, nullptr);
    // Example: a body of 500 with adminBottom 103 gives 112 * 500 / 100 = 560. With adminBottom 82
    // it gives 455, so jmax keeps 500. Integer division truncates.
    const auto body = viewport->getHeight();
    ASSERT_GT (body, 0);

    // Each case changes the connection or the system type, waits until the page shows it, and
    // gives the Admin bottom expected afterwards.
    struct Case { std::function<void()> change; std::function<bool()> done; int adminBottom; const char* what; };
    const Case cases[] = {
        { [this] { main->getCore().midiConnectionStatusChanged (false, {}, {}); },
          [this] { return ! setupView->isConnected; }, 82, "not connected" },
        { [this] { main->getCore().simulateConnection (true, 7, 96); },
          [this] { return setupView->isConnected; }, 103, "connected, type 7" },
        { [this] { main->getCore().simulateConnection (true, 9, 96); },
          [this] { return setupView->systemType == 9; }, 92, "connected, type 9" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change();
        ASSERT_TRUE (pumpUntil (c.done));
        settle();

        EXPECT_EQ (setupView->adminBottom, c.adminBottom);
        EXPECT_EQ (setupView->getHeight(), juce::jmax (body, (c.adminBottom + 9) * body / 100));
        // Button 31 is the one expected to be lowest, so it must fit inside the grown page.
        EXPECT_LE (setupView->buttons[31]->getBottom(), setupView->getHeight());
    }
}

TEST_F (PageActionDispatch, RegisterReportsReachTheSetupPage)
{
    // These states come from the read-back done in SetUp.
    EXPECT_TRUE (setupView->activeRows["motorOnOff"]);
    EXPECT_TRUE (setupView->activeRows["faderNoise"]);
    EXPECT_FALSE (setupView->activeRows["touchThreshold"]);
    EXPECT_EQ (setupView->labels[0]->getText(), "Console Setup (SSL 9000 K)");

    struct Case { int reg; juce::uint32 value; std::function<bool()> shown; };
    // Register 7 at 2 lights button 11 and not button 10. At 0x103 the page keeps 3, the low byte.
    // Register 23 drives buttons 18 and 19, and register 13 drives slider 0.
    const Case cases[] = {
        { 7, 2, [this] { return setupView->getBtnToggleState (11) && ! setupView->getBtnToggleState (10); } },
        { 7, 0x103, [this] { return setupView->getBtnToggleState (10) && setupView->registerValues[7] == 3; } },
        { 23, 0, [this] { return setupView->getBtnToggleState (19) && ! setupView->getBtnToggleState (18); } },
        { 23, 1, [this] { return setupView->getBtnToggleState (18); } },
        { 20, 0x105, [this] { return setupView->registerValues[20] == 5; } },
        { 13, 7, [this] { return setupView->sliders[0]->getValue() == 7.0; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.reg) + " = " + juce::String (c.value));
        console.setRegister (c.reg, c.value);
        // Cleared so that only the report's consequences could appear afterwards.
        console.clearReceived();
        console.sendRegisterReport (c.reg);
        EXPECT_TRUE (pumpUntil (c.shown));
    }

    // The slider shows the reported threshold without writing it back.
    settle();
    // Showing reported values must not write anything back, to the queue or the page actions.
    EXPECT_TRUE (setupView->pageActions.isEmpty());
    EXPECT_EQ (main->getCore().configQueue.getNumQueued(), 0);
}

TEST_F (PageActionDispatch, ServiceWindowHooksWriteTheirRegistersAtOnce)
{
    // Every message box is answered with 1 at once, so the confirmations behind these buttons go
    // ahead without a dialog.
    MessageBoxes::setPresenter ([] (const MessageBoxes::Box&, MessageBoxes::Answer answer) { if (answer) answer (1); });

    main->getCalibrationWindow()->getContent().bankButtons[3]->triggerClick();
    main->getCalibrationWindow()->getContent().allBanksButton.triggerClick();
    settle();
    // Bank button 3 writes 126 = 3 and the all-banks button writes 126 = 255, both sent directly.
    EXPECT_EQ (receivedAfter (2), (Frames { reg (126, 3), reg (126, 255) }));

    auto* patterns = main->getTestPatternWindow();
    console.clearReceived();
    patterns->setVisible (true);
    // Pattern button 4 writes 74 = 5. Closing the window and the exit button each write 74 = 0.
    patterns->getContent().patternButtons[4]->triggerClick();
    settle();
    patterns->closeButtonPressed();
    patterns->setVisible (true);
    patterns->getContent().exitButton.triggerClick();
    settle();

    EXPECT_EQ (receivedAfter (3), (Frames { reg (74, 5), reg (74, 0), reg (74, 0) }));
    EXPECT_FALSE (patterns->isVisible());
    // None of the service-window writes use the register queue.
    EXPECT_EQ (main->getCore().configQueue.getNumQueued(), 0);
    // Restored so later tests get the default presenter.
    MessageBoxes::setPresenter ({});
}

TEST_F (PageActionDispatch, FirmwarePageMessagesSwitchPagesWithoutNotices)
{
    // An unknown message falls back to page 0, like BACK_TO_MIX.
    const std::pair<const char*, int> cases[] = { { "BACK_TO_SETUP", 3 }, { "BACK_TO_MIX", 0 }, { "SOMETHING_ELSE", 0 } };

    for (const auto& [message, page] : cases)
    {
        SCOPED_TRACE (message);
        main->actionListenerCallback (message);
        settle();
        EXPECT_EQ (menu->currentView, page);
    }

    EXPECT_TRUE (mixView->isVisible());
    EXPECT_EQ (main->getCore().configQueue.getNumQueued(), 0);
    EXPECT_TRUE (console.getReceived().empty());
}

TEST_F (PageActionDispatch, TabsQueueTheNoticesOfTheirPage)
{
    // Two levels up is the component the SETUP tab makes visible.
    juce::Component* setupPage = setupView->getParentComponent()->getParentComponent();

    struct TabRow
    {
        int tab;
        std::function<void()> before;
        Frames queued;
        juce::Component* shown;
        const char* what;
    };

    // The recall tab queues 71 with the target channel in strip mode, or 72 in bank mode. The mix
    // tab queues 70 = 0 and 123 = 0 even when it is already current.
    const std::vector<TabRow> rows {
        { 1, [&] { recallView->bankMode = false; recallView->setTargetChannel (7); }, { reg (71, 7) }, recallView, "RECALL in strip mode" },
        { 1, [&] { recallView->bankMode = true; recallView->setTargetChannel (16); }, { reg (72, 16) }, recallView, "RECALL in bank mode" },
        { 0, {}, { reg (70, 0), reg (123, 0) }, mixView, "MIX VIEW" },
        { 0, {}, { reg (70, 0), reg (123, 0) }, mixView, "MIX VIEW again" },
        { 2, {}, {}, fileView, "FILE" },
        { 3, {}, {}, setupPage, "SETUP" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        console.clearReceived();

        if (row.before)
            row.before();

        menu->viewButtons[row.tab]->onClick();
        // Flushes the menu's pending change message now, so the tab's notices reach the queue
        // before the checks.
        menu->dispatchPendingMessages();
        settle();

        // A tab sends nothing directly; its notices wait in the queue until the scan.
        EXPECT_TRUE (console.getReceived().empty());
        EXPECT_EQ (main->getCore().configQueue.getNumQueued(), (int) row.queued.size());
        main->getCore().midiSendScan();
        EXPECT_EQ (receivedAfter (row.queued.size()), row.queued);

        EXPECT_EQ (menu->currentView, row.tab);
        EXPECT_TRUE (menu->viewButtons[row.tab]->getToggleState());
        EXPECT_TRUE (row.shown->isVisible());
    }
}

TEST_F (PageActionDispatch, ResetConsoleButtonQueuesTheResetAndRestoresTheCursor)
{
    int restores = 0;
    // The real cursor restore is replaced with a counter, so the call can be observed.
    statusView->restoreCursor = [&restores] { ++restores; };

    statusView->resetButton.triggerClick();
    settle();
    EXPECT_EQ (main->getCore().configQueue.getNumQueued(), 1);
    main->getCore().midiSendScan();
    EXPECT_EQ (receivedAfter (1), (Frames { reg (127, 0) }));

    // Up to ten times the busy-cursor duration is allowed for the page's own timer to fire.
    EXPECT_TRUE (pumpUntil ([&restores] { return restores > 0; }, 10 * StatusComponent::busyCursorMs));
    settle();
    // The settle before this check would reveal a second restore.
    EXPECT_EQ (restores, 1);
}

TEST_F (PageActionDispatch, DeviceWatcherOnTheTimerTellsTheCoreOfTheMarkerPort)
{
    StandInConsole marker ("QUORVELLA AUTOMATION 5", 8);
    ports.addConsole (marker);
    auto& core = main->getCore();
    core.setMidiConnected (false);

    // The watcher runs at the 501st tick of the message-thread timer, then at every 1001st.
    for (int tick = 0; tick < 500; ++tick)
        core.messageTick();
    settle();
    EXPECT_FALSE (core.midiConnected.load());

    core.messageTick();
    settle();
    EXPECT_TRUE (core.midiConnected.load());
    // After the watcher's run, the marker port is the only entry with an open input.
    for (auto& entry : statusView->getEntries (true))
        EXPECT_EQ (entry->input != nullptr, entry->portName == marker.getPortName()) << entry->portName;

    marker.setPresent (false);
    // 1001 more ticks reach the watcher's next run, which sees the marker gone.
    for (int tick = 0; tick < 1001; ++tick)
        core.messageTick();
    settle();
    EXPECT_FALSE (core.midiConnected.load());

    // Devices are closed before the port is removed, so no open input refers to a missing port.
    statusView->closeAllDevices();
    ports.removeConsole (marker);
}

TEST_F (PageActionDispatch, TheStandInConsoleAnswersThePagesAsTheHardwareDoes)
{
    // SETUP: TOUCH writes register 83 = 2; the console reports it as register 7 and the page lights TOUCH.
    setupView->buttons[11]->triggerClick();
    settle();
    main->getCore().midiSendScan();
    EXPECT_TRUE (pumpUntil ([this] { return setupView->registerValues[7] == 2; }));
    EXPECT_TRUE (setupView->buttons[11]->getToggleState());
    EXPECT_FALSE (setupView->buttons[10]->getToggleState());

    // MIX VIEW: the MIX ON/OFF press turns MIX on in the console, whose report of register 10 enables the panels.
    ASSERT_NE (mixView->statusPanel, nullptr);
    EXPECT_FALSE (mixView->statusPanel->isEnabled());
    mixView->mixOnOffButton->triggerClick();
    EXPECT_TRUE (pumpUntil ([this] { return mixView->controlsEnabled; }));
    EXPECT_EQ (mixView->mixOnOffButton->bottomText, "MIX ON");
    EXPECT_TRUE (mixView->statusPanel->isEnabled());
    EXPECT_TRUE (mixView->zonesWindow->isEnabled());

    // GROUPS writes (38, 1); the console answers with register 6 and the panel offers EXIT.
    mixView->groupsLinksPanel->groupsButton->triggerClick();
    EXPECT_TRUE (pumpUntil ([this] { return mixView->groupsLinksPanel->groupLinkMode == 1; }));
    EXPECT_EQ (mixView->groupsLinksPanel->groupsButton->bottomText, "EXIT");

    // A status mode written as register 34 comes back as register 2, the one the core hands to the panel.
    mixView->statusPanel->largeMode = 0;
    // Written directly, bypassing the queue; the panel changes only when the console's report of
    // register 2 arrives.
    main->getCore().sendDirect (34, 4);
    EXPECT_TRUE (pumpUntil ([this] { return mixView->statusPanel->largeMode == 4; }));
    EXPECT_TRUE (mixView->statusPanel->getButton (4).getToggleState());
}

TEST_F (PageActionDispatch, ASetupClickCountsAmongThePluginsCommandsFromTheClick)
{
    PluginClientProcess plugin;
    ASSERT_TRUE (plugin.waitUntilConnected());
    ASSERT_TRUE (plugin.command ("send /hb"));
    ASSERT_TRUE (pumpUntil ([this] { return main->getCore().isPluginAlive(); }));

    // MOTOR OFF is clicked; the plug-in writes MOTOR ON after the click and before the click is handled.
    setupView->pageActions.push (19);
    ASSERT_TRUE (plugin.commandHoldingMessages ("send /cmd/config 109 1"));

    // Read by the pipe's reader, not yet handled.
    const auto& backlog = main->getCore().getPluginLink()->getInboundBacklog();

    // Waits up to about 10 seconds for the pipe's reader to hold the plug-in's MOTOR ON command.
    for (int i = 0; i < 10000 && backlog->getNumHeld() < 1; ++i)
        juce::Thread::sleep (1);

    ASSERT_EQ (backlog->getNumHeld(), 1);
    // Handles MOTOR OFF while MOTOR ON is still held, so the click is handled first even though
    // the plug-in wrote later.
    main->changeListenerCallback (setupView);

    // The plug-in's commands are handled in order: once its next has arrived, so has its MOTOR ON.
    ASSERT_TRUE (plugin.command ("send /cmd/config 97 1"));
    ASSERT_TRUE (pumpUntil ([this] { return console.getRegister (97) == 1; }));

    const auto frames = decodeAll (console.getReceived());
    const auto off = std::find (frames.begin(), frames.end(), reg (109, 0));
    EXPECT_NE (off, frames.end());
    // MOTOR ON must come after MOTOR OFF, leaving register 109 at 1.
    EXPECT_NE (std::find (off, frames.end(), reg (109, 1)), frames.end());
    EXPECT_EQ (console.getRegister (109), 1u);
}
