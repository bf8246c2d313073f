/*
 * Checks how SetupAction::forCode turns a setup page action code, together with the page's number
 * value, first slider, unity state and console caption, into either a register write or page
 * effects such as a page switch, edit mode, a service window or a redraw. The registerCases table
 * drives two tests. One compares the pure mapping against the table. The other clicks each button
 * on a live SetupViewComponent and waits for the StandInConsole's register to change. In that test
 * a change listener forwards each action through a MidiController over simulated ports.
 */
#include <gtest/gtest.h>
#include "PumpUntil.h"

#include "app/setup/SetupAction.h"
#include "app/setup/SetupViewComponent.h"
#include "link/MidiController.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"

namespace
{
    using Write = SetupAction::Write;

    // One expected write: the action code, whether it is queued or direct, the register it targets
    // and the value it carries.
    struct RegisterCase
    {
        int code;
        Write write;
        int registerNumber;
        // The expected value assumes actionFor's defaults, so code 25 expects 5 from the slider at
        // 5.0.
        juce::uint32 value;
    };

    /** Every code that writes a register, as the page reports it with the number value 0 and slider 0 at 5. */
    const RegisterCase registerCases[] = {
        { -1, Write::queued, 86, 0 },
        { 0, Write::queued, 80, 0 }, { 1, Write::queued, 80, 1 }, { 2, Write::queued, 80, 2 }, { 3, Write::queued, 80, 3 },
        { 4, Write::queued, 80, 4 },
        { 5, Write::queued, 81, 0 }, { 6, Write::queued, 81, 1 }, { 7, Write::queued, 81, 2 },
        { 8, Write::queued, 87, 0 }, { 9, Write::queued, 87, 1 },
        { 10, Write::queued, 83, 3 }, { 11, Write::queued, 83, 2 }, { 12, Write::queued, 83, 0 },
        { 13, Write::queued, 84, 0 }, { 14, Write::queued, 84, 1 },
        { 15, Write::queued, 35, 0 }, { 16, Write::queued, 35, 1 }, { 17, Write::queued, 35, 2 },
        { 18, Write::direct, 109, 1 }, { 19, Write::direct, 109, 0 },
        { 22, Write::queued, 110, 1 }, { 23, Write::queued, 110, 0 },
        { 25, Write::queued, 119, 5 },
        { 26, Write::queued, 111, 0 }, { 27, Write::queued, 111, 1 },
        { 30, Write::queued, 95, 1 },
        { 36, Write::queued, 91, 1 },
    };

    // The defaults match a freshly built page: number value 0, first slider at 5.0, unity off and
    // console caption "Console: J".
    SetupAction actionFor (int code, int numberValue = 0, double slider = 5.0, bool unity = false, juce::String console = "Console: J")
    {
        return SetupAction::forCode (code, numberValue, slider, unity, console);
    }
}

TEST (SetupAction, RegisterCodesWriteTheirRegisterQueuedOrDirect)
{
    for (const auto& c : registerCases)
    {
        const auto action = actionFor (c.code);
        EXPECT_EQ (action.write, c.write) << c.code;
        EXPECT_EQ (action.registerNumber, c.registerNumber) << c.code;
        EXPECT_EQ (action.value, c.value) << c.code;
        // Code 36 is the only register code that also redraws and moves to page 8. Every other row
        // expects no redraw and page -1.
        EXPECT_EQ (action.redraw, c.code == 36) << c.code;
        EXPECT_EQ (action.pageNumber, c.code == 36 ? 8 : -1) << c.code;
    }
}

// Unknown codes differ in what they ask for. -2 and -100 do nothing at all, while 1000 still asks
// for a redraw, as do 32, 34, 41 and 42.
TEST (SetupAction, CodesWithoutARegister)
{
    struct Case { int code; int page; bool prepareFirmware, editMode, calibration, testPatterns, redraw; };
    const Case cases[] = {
        { 20, -1, false, false, false, false, false }, { 21, -1, false, false, false, false, false },
        { 24, -1, false, false, false, false, false }, { 28, -1, false, false, false, false, false },
        { 29, -1, false, false, false, false, false }, { -2, -1, false, false, false, false, false },
        { -100, -1, false, false, false, false, false },
        { 31, 10, true, false, false, false, true },
        { 32, -1, false, false, false, false, true }, { 34, -1, false, false, false, false, true },
        { 33, 0, false, true, false, false, true }, { 39, 0, false, true, false, false, true },
        { 35, -1, false, false, true, false, true },
        { 40, -1, false, false, false, true, true },
        { 41, -1, false, false, false, false, true }, { 42, -1, false, false, false, false, true },
        { 1000, -1, false, false, false, false, true },
    };

    for (const auto& c : cases)
    {
        const auto action = actionFor (c.code);
        EXPECT_EQ (action.write, Write::none) << c.code;
        EXPECT_EQ (action.pageNumber, c.page) << c.code;
        EXPECT_EQ (action.prepareFirmwarePage, c.prepareFirmware) << c.code;
        EXPECT_EQ (action.enterEditMode, c.editMode) << c.code;
        EXPECT_EQ (action.showCalibrationWindow, c.calibration) << c.code;
        EXPECT_EQ (action.showTestPatternWindow, c.testPatterns) << c.code;
        EXPECT_EQ (action.redraw, c.redraw) << c.code;
        // The two captions stay empty for every code here; only 37 and 38 fill them.
        EXPECT_TRUE (action.unityGainCaption.isEmpty()) << c.code;
        EXPECT_TRUE (action.recallConsoleType.isEmpty()) << c.code;
    }
}

// Slider values are truncated rather than rounded, so 9.9 gives 9. The number value keeps only its
// low byte, so 300 becomes 300 & 0xff = 44.
TEST (SetupAction, ValuesReadFromThePage)
{
    EXPECT_EQ (actionFor (25, 0, 7.0).value, 7u);
    EXPECT_EQ (actionFor (25, 0, 9.9).value, 9u);
    EXPECT_EQ (actionFor (-1, 300).value, 300u & 0xff);
    EXPECT_EQ (actionFor (37, 0, 5.0, true).unityGainCaption, "Unity Gain ENABLED");
    EXPECT_EQ (actionFor (37, 0, 5.0, false).unityGainCaption, "Unity Gain DISABLED");
    EXPECT_EQ (actionFor (38, 0, 5.0, false, "Console: K").recallConsoleType, "K");
    EXPECT_EQ (actionFor (38, 0, 5.0, false, "Console: J").recallConsoleType, "J");
    // A caption naming neither J nor K falls back to J.
    EXPECT_EQ (actionFor (38, 0, 5.0, false, "Console: X").recallConsoleType, "J");
    EXPECT_FALSE (actionFor (38).redraw);
    EXPECT_FALSE (actionFor (37).redraw);
}

// The overload taking the page reads its live controls. The 50 ms pump lets the asynchronous click
// on button 38 flip its caption from J to K before it is read.
TEST (SetupAction, ReadsTheLivePage)
{
    SetupViewComponent page;
    page.sliders[0]->setValue (8.0, juce::dontSendNotification);
    page.buttons[38]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (SetupAction::forCode (25, page).value, 8u);
    EXPECT_EQ (SetupAction::forCode (38, page).recallConsoleType, "K");
    // Clicking 38 leaves the unity button untouched, so its default caption is still reported.
    EXPECT_EQ (SetupAction::forCode (37, page).unityGainCaption, "Unity Gain DISABLED");
}

namespace
{
    /**
        The setup page and a hardware link to the stand-in console; a change listener writes what each
        action asks for the way the main component does: the register number cut to 7 bits, the whole value.
    */
    class SetupActionOnConsoleTest : public ::testing::Test,
                                     private juce::ChangeListener
    {
    protected:
        // The body runs after all members exist, so the console port is added after the controller
        // was built. Stopping the timer and calling its callback once makes the connection attempt
        // happen now rather than on a later tick.
        SetupActionOnConsoleTest()
        {
            ports.addConsole (console);
            controller.stopTimer();
            controller.timerCallback();
            // The listener is attached last, so no change message from building the page reaches
            // it before the link is ready.
            page.addChangeListener (this);
        }

        ~SetupActionOnConsoleTest() override { page.removeChangeListener (this); }

        // Both queued and direct actions go through sendConfigUpdate here. The register number is
        // masked to 7 bits, which leaves every number in the table below 128 unchanged. The value
        // is passed as a whole int.
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            const auto action = SetupAction::forCode (page.actionCode, page);
            handled.push_back (page.actionCode);

            if (action.write != SetupAction::Write::none)
                controller.sendConfigUpdate ((juce::uint8) (action.registerNumber & 0x7f), (int) action.value);
        }

        // Pumps messages until the console register holds the value or the wait runs out. The
        // result tells whether the value arrived.
        bool waitForRegister (int reg, juce::uint32 value)
        {
            return pumpMessagesUntil ([this, reg, value] { return console.getRegister (reg) == value; }, patientWaitMs, 10);
        }

        SimulatedMidiPortSystem ports;
        StandInConsole console { "Quorvella 9K", 96 };
        MidiController controller { ports };
        SetupViewComponent page;
        std::vector<int> handled;
    };
}

TEST_F (SetupActionOnConsoleTest, EveryRegisterButtonReachesTheConsole)
{
    ASSERT_TRUE (controller.connected.load());
    // Lets the messages from building the page pass before the first click.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    for (const auto& c : registerCases)
    {
        // -1 comes from the number editor and 25 from the slider, so neither has a button to
        // click.
        if (c.code < 0 || c.code == 25)
            continue;

        // Presetting 0x7f differs from every expected value, so a pass shows the write actually
        // arrived.
        console.setRegister (c.registerNumber, 0x7f);

        // A disabled button, such as 30 on a fresh page, is not clicked. Instead the code is set
        // and the change message sent by hand, the way the page reports a click.
        if (page.buttons[c.code]->isEnabled())
        {
            page.buttons[c.code]->triggerClick();
        }
        else
        {
            page.actionCode = c.code;
            page.sendChangeMessage();
        }

        EXPECT_TRUE (waitForRegister (c.registerNumber, c.value)) << "code " << c.code;
    }
}

TEST_F (SetupActionOnConsoleTest, FaderNoiseSliderWritesRegister119)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // Setting the value with notification makes the page report code 25, which writes the slider's
    // 7 to register 119.
    page.sliders[0]->setValue (7.0);
    EXPECT_TRUE (waitForRegister (119, 7));
}

TEST_F (SetupActionOnConsoleTest, NumberValueTravelsWholeWhenQueued)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // 200 is above 127 and still arrives unmasked in register 86, because the listener passes the
    // value whole.
    page.actionCode = -1;
    page.numberValue = 200;
    page.sendChangeMessage();
    EXPECT_TRUE (waitForRegister (86, 200));
}
