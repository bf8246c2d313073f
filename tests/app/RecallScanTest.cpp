#include <gtest/gtest.h>
#include "JsonKeys.h"
#include "app/FindChild.h"
#include "core/ProjectFolder.h"
#include "core/RecallSnapshotFile.h"
#include "lookandfeel/MessageBoxes.h"
#include "PumpUntil.h"
#include "StandInProgramTest.h"

namespace
{
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = patientWaitMs)
    {
        return pumpMessagesUntil (condition, timeoutMs, 5);
    }

    /** The register writes among the frames the console received, as (register, value). */
    std::vector<std::pair<int, int>> registerWrites (const std::vector<juce::MidiMessage>& received, std::initializer_list<int> wanted)
    {
        std::vector<std::pair<int, int>> writes;

        for (const auto& m : received)
        {
            // Keeps only register-write frames: byte 1 must be 4, and there must be at least 7
            // data bytes so that d[2] to d[6] can be read.
            if (! m.isSysEx() || m.getSysExDataSize() < 7 || m.getSysExData()[1] != 4)
                continue;

            const auto* d = m.getSysExData();
            const auto reg = (int) d[2];
            // The value travels as four 7-bit groups, most significant first; for example, bytes
            // 0, 0, 1, 2 give 1 * 128 + 2 = 130.
            const auto value = (int) ((d[3] << 21) | (d[4] << 14) | (d[5] << 7) | d[6]);

            // A frame is listed once for each time its register appears in wanted, and frames stay
            // in the order they were received.
            for (auto w : wanted)
                if (w == reg)
                    writes.emplace_back (reg, value);
        }

        return writes;
    }
}

/** The main component over simulated ports with a small SSL 9000 K stand-in console and an open project. */
class RecallScan : public StandInProgramTest
{
protected:
    RecallScan() : StandInProgramTest ("brisvane_scan", 24) {}

    void SetUp() override
    {
        // Records each box as "title / message" and answers 1 to any box that waits for an answer,
        // so no test stalls on a dialog.
        MessageBoxes::setPresenter ([this] (const MessageBoxes::Box& box, MessageBoxes::Answer answer)
        {
            boxes.add (box.title + " / " + box.message);

            if (answer != nullptr)
                answer (1);
        });

        // With the timers stopped, nothing advances the scan except the test's own
        // softwareSnapshotTick calls.
        startWithTicksStopped();

        menu = findChild<TopMenuComponent> (*main);
        recallView = findChild<RecallViewComponent> (*main);
        fileView = findChild<FileViewComponent> (*main);
        ASSERT_TRUE (menu && recallView && fileView);

        ASSERT_TRUE (connectConsole());
        ASSERT_TRUE (pumpUntil ([this] { return main->getSystemSize() == 24 && main->getSystemType() == 7; }));

        const auto projects = root.getChildFile ("projects");
        projects.createDirectory();
        ASSERT_TRUE (ProjectFolder::create (projects.getChildFile ("Song"), "Song", juce::Time::getCurrentTime(), 7).wasOk());
        fileView->setProjectsFolder (projects.getFullPathName());
        fileView->loadProject ("Song");
        // Only frames sent after setup count, so the expected write list of the first test can
        // begin with the scan's own first write.
        console.clearReceived();
    }

    void TearDown() override
    {
        // The base teardown runs while the recording presenter is still installed, and the
        // presenter is removed only afterwards.
        StandInProgramTest::TearDown();
        MessageBoxes::setPresenter ({});
    }

    /** Waits until the console's report of the selected channel has reached the data model, then ticks. */
    void tickWhenReported (int channel)
    {
        // The console reports a channel in two frames, objects 0 to 63 and 64 to 127: the tick must not come
        // between them, or the scan keeps the second half's old values.
        ASSERT_TRUE (pumpUntil ([this, channel] { return main->getCore().recallData.getObject (channel, 0).received.load()
                                                          && main->getCore().recallData.getObject (channel, 127).received.load(); }));
        recallView->softwareSnapshotTick();
    }

    TopMenuComponent* menu = nullptr;
    RecallViewComponent* recallView = nullptr;
    FileViewComponent* fileView = nullptr;
    juce::StringArray boxes;
};

TEST_F (RecallScan, ScanSaveAndCompareEndToEnd)
{
    // Each control gets a distinct, predictable value; for example, channel 3 control 5 gets (21 +
    // 5) % 128 = 26, which the check on the save page relies on.
    for (int c = 0; c < 16; ++c)
        for (int id = 0; id < 128; ++id)
            console.setRecallValue (c, id, (c * 7 + id) % 128);

    // Bank mode is switched on first to show that starting a scan switches it off.
    recallView->setBankMode (true);
    recallView->buttons[2]->onClick();
    ASSERT_TRUE (recallView->scanRunning);
    EXPECT_EQ (recallView->buttons[2]->getButtonText(), "Cancel");
    EXPECT_FALSE (recallView->bankMode);

    // Sixteen ticks finish the scan: the expected writes name channels 0 to 15 only, and
    // scanRunning is false afterwards.
    for (int c = 0; c < 16; ++c)
        tickWhenReported (c);

    // Told the hardware strip mode first, then every channel in order.
    std::vector<std::pair<int, int>> expected { { 51, 0 } };

    for (int c = 0; c < 16; ++c)
        expected.emplace_back (49, c);

    // Frames reach the console asynchronously, so the test waits until enough writes have arrived
    // before comparing the exact list.
    ASSERT_TRUE (console.waitForReceived ([&] (const auto& r) { return registerWrites (r, { 49, 51 }).size() >= expected.size(); }, patientWaitMs));
    EXPECT_EQ (registerWrites (console.getReceived(), { 49, 51 }), expected);

    // The scan completed: the FILE page shows the save page holding the values.
    EXPECT_FALSE (recallView->scanRunning);
    EXPECT_EQ (menu->currentView, 2);
    EXPECT_FALSE (fileView->listViewShown);
    // The save page holds 136 values for each of the 24 channels, 3264 in all; channel 3 control 5
    // sits at index 3 * 136 + 5 = 413.
    ASSERT_EQ (fileView->savePage.recallValues.size(), 24 * 136);
    EXPECT_EQ ((double) fileView->savePage.recallValues[3 * 136 + 5], RecallSnapshotFile::storedValue ((float) ((3 * 7 + 5) % 128) / 127.0f));
    // Channel 20 lies beyond the 16 scanned channels, so its values stay at 0.
    EXPECT_EQ ((double) fileView->savePage.recallValues[20 * 136 + 5], 0.0);

    fileView->savePage.editors[0]->setText ("Take 1");
    fileView->savePage.editors[1]->setText ("First take");
    fileView->savePage.pageButtons[0]->onClick();
    // Saving switches the menu back to view 1, the RECALL page.
    ASSERT_TRUE (pumpUntil ([this] { return menu->currentView == 1; }));

    const auto file = fileView->getRecallSubfolder().getChildFile ("Take1.json");
    const auto document = RecallSnapshotFile::load (file);
    ASSERT_TRUE (document.has_value());
    // The saved document must hold exactly these keys, in this order.
    EXPECT_EQ (keysOf (*document).joinIntoString (","), "filename,title,artist,customer,producer,date,type,comments,data,embeddedMixScene");

    // The RECALL page compares the console with the new snapshot: nothing differs yet.
    EXPECT_EQ (recallView->snapshotStatusButton.getButtonText(), "Current: First take");
    recallView->setTargetChannel (3);

    // The page compares only after each scanned channel has been refreshed from the data model.
    for (int c = 0; c < 16; ++c)
        recallView->refreshChannelFromDataModel (c);

    // Lists every control that shows a mismatch, as "channel:id"; empty object slots are skipped.
    auto marked = [this]
    {
        juce::StringArray found;

        for (int c = 0; c < recallView->objects.size(); ++c)
            for (int id = 0; id < recallView->objects[c]->size(); ++id)
                if (auto* object = (*recallView->objects[c])[id]; object != nullptr && object->isMismatchShown())
                    found.add (juce::String (c) + ":" + juce::String (id));

        return found;
    };

    EXPECT_TRUE (marked().isEmpty());

    // One control moves on the console: exactly that control is marked.
    console.setRecallValue (3, 5, 127);
    console.sendRecallObjects (3);
    // 127 / 127 gives 1.0, so this waits until the console's new value has reached the data model;
    // only then does the refresh compare against it.
    ASSERT_TRUE (pumpUntil ([this] { return main->getCore().recallData.getObject (3, 5).value.load() == 1.0f; }));
    recallView->refreshChannelFromDataModel (3);
    EXPECT_EQ (marked().joinIntoString (","), "3:5");
}

TEST_F (RecallScan, ATabSwitchStopsTheScanWithoutHandingValuesOver)
{
    // The scan is started from the visible RECALL page so that clicking the FILE tab actually
    // switches views.
    menu->viewButtons[1]->onClick();
    ASSERT_TRUE (pumpUntil ([this] { return menu->currentView == 1 && recallView->isVisible(); }));

    recallView->buttons[2]->onClick();
    ASSERT_TRUE (recallView->scanRunning);
    tickWhenReported (0);

    menu->viewButtons[2]->onClick();
    ASSERT_TRUE (pumpUntil ([this] { return menu->currentView == 2 && fileView->isVisible(); }));

    EXPECT_FALSE (recallView->scanRunning);
    // Stopping the scan also deletes its timer, not only clearing the flag.
    EXPECT_EQ (recallView->scanTimer, nullptr);
    EXPECT_EQ (recallView->buttons[2]->getButtonText(), "Take Snapshot");
    EXPECT_TRUE (fileView->listViewShown);
    EXPECT_TRUE (fileView->savePage.recallValues.isEmpty());

    // Cancel works the same way.
    recallView->buttons[2]->onClick();
    ASSERT_TRUE (recallView->scanRunning);
    // A second click on the same button, which now reads "Cancel", stops the scan.
    recallView->buttons[2]->onClick();
    EXPECT_FALSE (recallView->scanRunning);
    EXPECT_TRUE (fileView->savePage.recallValues.isEmpty());
}
