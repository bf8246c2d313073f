#include <gtest/gtest.h>

#include "app/setup/CalibrationWindow.h"
#include "lookandfeel/MessageBoxes.h"
#include "app/setup/TestPatternWindow.h"
#include "link/MidiController.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"
#include "SetupWindowTestSupport.h"
#include "PumpUntil.h"

namespace
{
    // Pumps the JUCE message loop for ms milliseconds, so asynchronous work queued by a click,
    // such as a box reply or an outgoing message, can run before the test looks at the result.
    void runMessageLoop (int ms = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    /** Answers every message box with a fixed choice and remembers what was asked. */
    struct BoxAnswerer
    {
        // Installs a presenter that records each box and, when the box wants a reply, calls it at
        // once with answer; in these tests 1 confirms and 0 declines.
        explicit BoxAnswerer (int answerToGive) : answer (answerToGive)
        {
            MessageBoxes::setPresenter ([this] (const MessageBoxes::Box& box, MessageBoxes::Answer reply)
            {
                boxes.push_back (box);

                // A box with no reply callback is only recorded.
                if (reply != nullptr)
                    reply (answer);
            });
        }

        // The presenter lambda captures this, so it is cleared here; otherwise a box shown after
        // destruction would call into a destroyed answerer.
        ~BoxAnswerer() { MessageBoxes::setPresenter ({}); }

        int answer;
        // Every box presented, in the order it was asked for.
        std::vector<MessageBoxes::Box> boxes;
    };

    /** The two windows with the hooks the main component installs, over a link to the stand-in console. */
    class ServiceWindowsTest : public ::testing::Test
    {
    protected:
        ServiceWindowsTest()
        {
            // The console keeps every message it receives, which writesOf and waitForWrites depend
            // on.
            console.setKeepsReceived (true);
            ports.addConsole (console);
            // Stopping the timer and calling its callback once by hand runs one round of the
            // controller's periodic work now, and keeps that work from firing by itself in the
            // middle of a test.
            controller.stopTimer();
            controller.timerCallback();

            // A confirmed calibration writes the bank to register 126; the all-banks button
            // arrives here as 255, as ConfirmedCalibrationSendsTheBank expects.
            calibrationWindow.getContent().onCalibrate = [this] (int bank) { controller.sendConfigUpdate (126, bank); };

            auto& patterns = testPatternWindow.getContent();
            patterns.onPatternChosen = [this] (int number)
            {
                controller.sendConfigUpdate (74, number);

                // Pattern 0 also hides the window, which is how the exit button leaves test mode
                // in these tests.
                if (number == 0)
                    testPatternWindow.setVisible (false);
            };
            // The close box writes 0 to register 74 whatever pattern was active, without touching
            // the pattern buttons.
            testPatternWindow.onClose = [this] { controller.sendConfigUpdate (74, 0); };
        }

        /** The values of a register the console received, in order. */
        std::vector<juce::uint32> writesOf (int reg)
        {
            return writesOf (reg, console.getReceived());
        }

        // Picks out SysEx messages whose data, counted after the leading 0xF0, has 4 as its second
        // byte and reg as its third. It rebuilds the value from the next four bytes, 7 bits each,
        // most significant first: for example bytes 0, 0, 1, 127 give (1 << 7) | 127 = 255.
        static std::vector<juce::uint32> writesOf (int reg, const std::vector<juce::MidiMessage>& received)
        {
            std::vector<juce::uint32> values;

            for (const auto& message : received)
            {
                const auto* data = message.getSysExData();
                const auto size = message.getSysExDataSize();

                if (message.isSysEx() && size >= 7 && data[1] == 4 && data[2] == reg)
                    values.push_back (((juce::uint32) data[3] << 21) | ((juce::uint32) data[4] << 14) | ((juce::uint32) data[5] << 7)
                                      | (juce::uint32) data[6]);
            }

            return values;
        }

        bool waitForWrites (int reg, size_t count)
        {
            // Blocks until the console holds at least count writes to reg, or patientWaitMs runs
            // out, and returns false on timeout. The predicate uses the static overload because it
            // is handed the received list, not the fixture.
            return console.waitForReceived ([reg, count] (const auto& received) { return writesOf (reg, received).size() >= count; }, patientWaitMs);
        }

        SimulatedMidiPortSystem ports;
        StandInConsole console { "Quorvella 9K", 96 };
        MidiController controller { ports };
        // The comma expression runs the tolerance setup before the two windows below are built,
        // because members are initialised in declaration order.
        bool xErrorsTolerated = (setuptest::tolerateXErrorsAsTheApplicationDoes(), true);
        CalibrationWindow calibrationWindow;
        TestPatternWindow testPatternWindow;
    };
}

TEST_F (ServiceWindowsTest, WindowsAreBuiltHiddenWithTheirTitles)
{
    EXPECT_FALSE (calibrationWindow.isVisible());
    EXPECT_FALSE (testPatternWindow.isVisible());
    EXPECT_EQ (calibrationWindow.getName(), "Fader Calibration");
    EXPECT_EQ (testPatternWindow.getName(), "Hardware Test Patterns");
    EXPECT_EQ (calibrationWindow.getWidth(), 370);
    EXPECT_EQ (testPatternWindow.getHeight(), 380);

    auto& calibration = calibrationWindow.getContent();
    // Twelve bank buttons, labelled from Bank 0 to Bank 11.
    ASSERT_EQ (calibration.bankButtons.size(), 12u);
    EXPECT_EQ (calibration.bankButtons[0]->getButtonText(), "Bank 0");
    EXPECT_EQ (calibration.bankButtons[11]->getButtonText(), "Bank 11");

    auto& patterns = testPatternWindow.getContent();
    ASSERT_EQ (patterns.patternButtons.size(), 10u);
    EXPECT_EQ (patterns.patternButtons[4]->getButtonText(), "Ramp Down");
    EXPECT_EQ (patterns.patternButtons[4]->getTooltip(), "Descending ramp pattern");
    EXPECT_EQ (patterns.exitButton.getTooltip(), "Exit test mode and return to normal operation");
}

TEST_F (ServiceWindowsTest, ConfirmedCalibrationSendsTheBank)
{
    BoxAnswerer answerer (1);
    auto& calibration = calibrationWindow.getContent();

    // Each click is followed by a pump, so its box is answered and the write is queued before the
    // next click.
    calibration.bankButtons[0]->triggerClick();
    runMessageLoop();
    calibration.allBanksButton.triggerClick();
    runMessageLoop();
    calibration.bankButtons[3]->triggerClick();
    runMessageLoop();

    ASSERT_TRUE (waitForWrites (126, 3));
    // The order follows the clicks: bank 0, all banks as 255, then bank 3.
    EXPECT_EQ (writesOf (126), (std::vector<juce::uint32> { 0, 255, 3 }));

    ASSERT_EQ (answerer.boxes.size(), 3u);
    EXPECT_EQ (answerer.boxes[0].title, "Calibrate Bank 0");
    EXPECT_EQ (answerer.boxes[0].message,
               "This will calibrate the 8 faders on Bank 0.\n\nFaders will move through their full range.\n\nProceed?");
    EXPECT_EQ (answerer.boxes[0].icon, juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (answerer.boxes[0].buttons, juce::StringArray ("Calibrate", "Cancel"));
    EXPECT_EQ (answerer.boxes[1].title, "Calibrate All Banks");
    EXPECT_EQ (answerer.boxes[1].message,
               "This will calibrate ALL faders across all 12 banks.\n\nFaders will move through their full range.\n\nProceed?");
    EXPECT_EQ (answerer.boxes[2].title, "Calibrate Bank 3");
}

TEST_F (ServiceWindowsTest, CancelledCalibrationSendsNothing)
{
    BoxAnswerer answerer (0);

    // Both clicks go in before any pump. With answer 0 each box is declined, so two boxes appear
    // but register 126 is never written.
    calibrationWindow.getContent().bankButtons[5]->triggerClick();
    calibrationWindow.getContent().allBanksButton.triggerClick();
    runMessageLoop (100);

    EXPECT_EQ (answerer.boxes.size(), 2u);
    EXPECT_TRUE (writesOf (126).empty());
}

TEST_F (ServiceWindowsTest, PatternButtonsSendTheirNumberAndLightOnlyThemselves)
{
    testPatternWindow.setVisible (true);
    auto& patterns = testPatternWindow.getContent();

    // A pattern's number is its button index plus one: index 4 sends 5 and index 9 sends 10. Only
    // the last button clicked stays toggled on.
    patterns.patternButtons[4]->triggerClick();
    runMessageLoop();
    patterns.patternButtons[9]->triggerClick();
    runMessageLoop();

    ASSERT_TRUE (waitForWrites (74, 2));
    EXPECT_EQ (writesOf (74), (std::vector<juce::uint32> { 5, 10 }));
    EXPECT_EQ (patterns.activePattern, 10);

    for (size_t i = 0; i < patterns.patternButtons.size(); ++i)
        EXPECT_EQ (patterns.patternButtons[i]->getToggleState(), i == 9) << i;

    EXPECT_FALSE (patterns.exitButton.getToggleState());
    EXPECT_TRUE (testPatternWindow.isVisible());
}

TEST_F (ServiceWindowsTest, ExitButtonLeavesTestModeAndHidesTheWindow)
{
    testPatternWindow.setVisible (true);
    auto& patterns = testPatternWindow.getContent();

    patterns.patternButtons[0]->triggerClick();
    runMessageLoop();
    // Exit sends pattern 0, which the fixture's onPatternChosen turns into hiding the window. The
    // exit button ends toggled on and the earlier pattern button off.
    patterns.exitButton.triggerClick();
    runMessageLoop();

    ASSERT_TRUE (waitForWrites (74, 2));
    EXPECT_EQ (writesOf (74), (std::vector<juce::uint32> { 1, 0 }));
    EXPECT_TRUE (patterns.exitButton.getToggleState());
    EXPECT_FALSE (patterns.patternButtons[0]->getToggleState());
    EXPECT_FALSE (testPatternWindow.isVisible());
    EXPECT_EQ (console.getRegister (74), 0u);
}

TEST_F (ServiceWindowsTest, ClosingTheWindowSendsZeroOnceAndKeepsThePattern)
{
    testPatternWindow.setVisible (true);
    auto& patterns = testPatternWindow.getContent();

    patterns.patternButtons[6]->triggerClick();
    runMessageLoop();
    // closeButtonPressed goes through onClose, which writes 0 but leaves the selection alone, so
    // pattern 7 and its lit button survive.
    testPatternWindow.closeButtonPressed();
    runMessageLoop();

    ASSERT_TRUE (waitForWrites (74, 2));
    // The extra pump after the wait gives a duplicate 0 time to arrive, so matching the exact
    // two-element list proves 0 was sent only once.
    runMessageLoop (50);
    EXPECT_EQ (writesOf (74), (std::vector<juce::uint32> { 7, 0 }));
    EXPECT_FALSE (testPatternWindow.isVisible());
    EXPECT_TRUE (patterns.patternButtons[6]->getToggleState());
    EXPECT_EQ (patterns.activePattern, 7);
}

TEST (ServiceWindowLayout, CalibrationGridAndTestPatternGrid)
{
    CalibrationComponent calibration;
    calibration.setSize (370, 300);
    // Area 340 x 270; buttons from y = 15 + 28 + 5 + 20 + 15 = 83 to 285 - 45 - 15 = 225: 142 high.
    EXPECT_EQ (calibration.bankButtons[0]->getBounds(), juce::Rectangle<int> (15, 83, 79, 42));
    // Twelve buttons form a 4 by 3 grid. Four columns of 79 plus three gaps of 8 fill 340; three
    // rows of 42 plus two gaps of 8 fill 142. The step is 87 across and 50 down, so index 5 sits
    // at row 1, column 1.
    EXPECT_EQ (calibration.bankButtons[5]->getBounds(), juce::Rectangle<int> (15 + 87, 83 + 50, 79, 42));
    // The all-banks button is centred: (370 - 220) / 2 = 75.
    EXPECT_EQ (calibration.allBanksButton.getBounds(), juce::Rectangle<int> (75, 242, 220, 40));

    TestPatternComponent patterns;
    patterns.setSize (320, 380);
    // Area 290 x 350; buttons from y = 15 + 30 + 10 = 55 to 365 - 45 - 15 = 305: 250 high.
    EXPECT_EQ (patterns.patternButtons[0]->getBounds(), juce::Rectangle<int> (15, 55, 140, 43));
    // Ten buttons form two columns of 140 with a gap of 10, filling 290, with steps of 150 across
    // and 51 down. Index 3 sits at row 1, column 1.
    EXPECT_EQ (patterns.patternButtons[3]->getBounds(), juce::Rectangle<int> (165, 55 + 51, 140, 43));
    // (320 - 200) / 2 = 60 centres the exit button.
    EXPECT_EQ (patterns.exitButton.getBounds(), juce::Rectangle<int> (60, 322, 200, 40));
}

TEST_F (ServiceWindowsTest, AWindowIsOnTheDesktopOnlyWhileItShows)
{
    // Each window goes through the same sequence: it has no native window while hidden, gets one
    // while shown, and shows again after being hidden.
    for (auto* window : std::initializer_list<juce::DocumentWindow*> { &calibrationWindow, &testPatternWindow })
    {
        EXPECT_FALSE (window->isOnDesktop()) << window->getName() << ": a hidden window keeps no native window";

        window->setVisible (true);
        EXPECT_TRUE (window->isOnDesktop()) << window->getName();
        EXPECT_TRUE (window->isShowing()) << window->getName();
        EXPECT_EQ (window->getWidth(), window == &calibrationWindow ? 370 : 320) << window->getName();

        window->setVisible (false);
        EXPECT_FALSE (window->isOnDesktop()) << window->getName();

        window->setVisible (true);
        EXPECT_TRUE (window->isShowing()) << window->getName() << ": shown again after a close";
        window->setVisible (false);
    }
}
