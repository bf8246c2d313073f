/*
 * Renders screenshots into screenshotFolder() and skips itself when no folder is set. It captures
 * the setup page in three connection states, the calibration and test pattern windows, and the
 * firmware update page caught mid-flash. For the firmware shot a StandInFirmwareDevice on the
 * simulated ports receives a 4096-byte image of zeros from a temporary folder. The test pumps
 * messages until the flasher reaches deviceFlashing, then feeds it one progress report and lets
 * the bars animate before capturing.
 */
#include <gtest/gtest.h>
#include "Screenshots.h"

#include "app/setup/CalibrationComponent.h"
#include "app/setup/SetupViewComponent.h"
#include "app/setup/TestPatternComponent.h"
#include "firmware/FirmwareUpdateComponent.h"
#include "firmware/ReleaseServerSettings.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"
#include "standin/StandInFirmwareDevice.h"

namespace
{
    void pump (int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }
}

TEST (SetupScreenshots, SetupPageFirmwarePageAndServiceWindows)
{
    if (screenshotFolder() == juce::File())
        GTEST_SKIP() << "BRISVANE_SCREENSHOT_DIR is not set";

    struct Case { const char* name; bool connected; int type; };
    for (const auto& c : { Case { "setup-type7-connected", true, 7 }, Case { "setup-type9-connected", true, 9 },
                           Case { "setup-not-connected", false, 7 } })
    {
        juce::Component viewport;
        SetupViewComponent page;
        viewport.setSize (1024, 672);
        viewport.addAndMakeVisible (page);
        page.isConnected = c.connected;
        page.systemType = (juce::uint8) c.type;
        // Rows are chosen and laid out first, then registers 7 = 3 and 23 = 1 light READ and MOTOR
        // ON.
        page.setActiveButtonsInSetupView();
        page.setPageLayout();
        page.resized();
        page.registerValues[7] = 3;
        page.registerValues[23] = 1;
        page.updateSetupPage();
        // The page grows to reach 9 percent below the admin block, and is never shorter than the
        // viewport. Connected type 7 has adminBottom 103, giving 112 * 672 / 100 = 752. Type 9
        // gives 101 * 672 / 100 = 678, and not connected gives 611, which jmax raises to 672.
        page.setSize (1024, juce::jmax (672, (page.adminBottom + 9) * 672 / 100));
        page.resized();
        pump (50);
        saveScreenshot (page, c.name);
    }

    {
        CalibrationComponent calibration;
        calibration.setSize (370, 300);
        saveScreenshot (calibration, "calibration-window");

        TestPatternComponent patterns;
        patterns.setSize (320, 380);
        // Pattern 4 is shown selected without sending a notification.
        patterns.patternButtons[4]->setToggleState (true, juce::dontSendNotification);
        saveScreenshot (patterns, "test-pattern-window");
    }

    SimulatedMidiPortSystem ports;
    StandInConsole console { "Quorvella 9K", 96 };
    StandInFirmwareDevice device { console };
    ports.addConsole (console);
    // With done reports off the flash never completes, so the page can be photographed in
    // progress.
    device.setReportsDone (false);

    // A Uuid makes the folder unique per run; it is removed at the end of the test.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brisvane-shot-" + juce::Uuid().toString());
    folder.createDirectory();
    const auto image = folder.getChildFile ("fw.hex");
    // Passing true zero-fills the 4096 bytes.
    juce::MemoryBlock bytes (4096, true);
    image.replaceWithData (bytes.getData(), bytes.getSize());

    {
        FirmwareUpdateComponent firmware { ports, folder, folder };
        firmware.setSize (1024, 672);
        // As with the controller in the action tests, one direct timer pass connects the link
        // without waiting for the timer.
        firmware.getLink().stopTimer();
        firmware.getLink().timerCallback();
        firmware.prepareForOpening ("V3.0.0", ReleaseServerSettings());
        firmware.setMode (FirmwareUpdateComponent::localFile);
        firmware.getContent().pathEditor.setText (image.getFullPathName());
        firmware.getContent().startButton.triggerClick();

        // Waits at most 500 × 10 ms, about five seconds, for flashing to begin.
        for (int i = 0; i < 500 && firmware.getFlasher().getFlashState() != FirmwareFlasher::deviceFlashing; ++i)
            pump (10);

        // The device stays in its own flashing phase; one progress report of 42 % as it would send it.
        const juce::uint8 progressReport[] = { 9, 4200 % 128, 4200 / 128 };
        // 4200 is sent as two 7-bit bytes, 4200 % 128 = 104 and 4200 / 128 = 32.
        firmware.getFlasher().firmwareUpdateMessageReceived (progressReport, 3, 0);

        // The bars move towards their values at their own pace.
        pump (1200);
        saveScreenshot (firmware, "firmware-page-mid-flash");
    }

    folder.deleteRecursively();
}
