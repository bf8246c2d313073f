/*
 * Tests SetupViewComponent on its own in a 1024 × 672 parent. The tests cover the controls it
 * builds and their captions, and which rows appear for each connection state and system type. They
 * also check where the layout puts those rows as whole-pixel percentages of the height and the
 * title text. The remaining tests check toggle states driven by registers 7 and 23, how clicks,
 * sliders and the number editor report action codes, and which states survive a rebuild of the
 * layout.
 */
#include <gtest/gtest.h>

#include "app/setup/SetupViewComponent.h"

namespace
{
    /** Pumps the message loop so asynchronous slider and change notifications arrive. */
    void runMessageLoop (int ms = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
    }

    /** Counts change messages and remembers the page's action code at each. */
    struct CodeRecorder : juce::ChangeListener
    {
        // Only change messages sent after construction are recorded, so tests pump pending
        // messages before creating it.
        explicit CodeRecorder (SetupViewComponent& pageToWatch) : page (pageToWatch) { page.addChangeListener (this); }
        ~CodeRecorder() override { page.removeChangeListener (this); }

        // The code is read when the callback runs, not when the message was sent. Change messages
        // sent close together are coalesced, so one callback sees only the latest code.
        void changeListenerCallback (juce::ChangeBroadcaster*) override { codes.push_back (page.actionCode); }

        SetupViewComponent& page;
        std::vector<int> codes;
    };

    /** The setup page in a viewport-sized parent of 1024 x 672, so one percent of the height is 6.72 pixels. */
    class SetupViewTest : public ::testing::Test
    {
    protected:
        SetupViewTest()
        {
            parent.setSize (1024, 672);
            parent.addAndMakeVisible (page);
            page.setSize (1024, 672);
        }

        // Applies the same steps in the same order as the screenshot test, with the title update
        // added first.
        void applyConnection (bool connected, int type)
        {
            page.isConnected = connected;
            page.systemType = (juce::uint8) type;
            page.updateConsoleTitleLabel();
            page.setActiveButtonsInSetupView();
            page.setPageLayout();
            page.resized();
        }

        // Integer division truncates: 15 gives 100, 26 gives 174 and 37 gives 248.
        int percentOfHeight (int p) const { return p * 672 / 100; }

        juce::Component parent;
        SetupViewComponent page;
    };
}

TEST_F (SetupViewTest, BuildsEveryControlWithItsCaptionAndLabelTexts)
{
    ASSERT_EQ (page.buttons.size(), 42);
    ASSERT_EQ (page.labels.size(), 31);
    EXPECT_EQ (page.arrowButtons.size(), 4);
    EXPECT_EQ (page.numberEditors.size(), 2);
    EXPECT_EQ (page.sliders.size(), 2);

    const std::pair<int, const char*> captions[] = { { 0, "0" }, { 3, "BRISVANE" }, { 10, "READ" }, { 11, "TOUCH" }, { 12, "SAME" },
                                                     { 18, "MOTOR ON" }, { 19, "MOTOR OFF" }, { 30, "30" }, { 31, "Updates" },
                                                     { 35, "Calibrate" }, { 37, "Unity Gain DISABLED" }, { 38, "Console: J" },
                                                     { 39, "Edit Layout" }, { 40, "Test Patterns" }, { 41, "41" } };
    for (const auto& [index, caption] : captions)
        EXPECT_EQ (page.buttons[index]->getButtonText(), caption) << index;

    EXPECT_EQ (page.labels[0]->getText(), "Console Setup (none)");
    EXPECT_EQ (page.labels[30]->getText(), "Please power on your Quorvella system");
    EXPECT_EQ (page.labels[12]->getText(), "Admin");
    EXPECT_EQ (page.labels[28]->getText(), "Hardware Test Patterns");
    // Button 28 starts toggled on.
    EXPECT_TRUE (page.getBtnToggleState (28));
    EXPECT_FALSE (page.buttons[30]->isEnabled());
    // Disabled button 30 is drawn at 20 percent opacity.
    EXPECT_FLOAT_EQ (page.buttons[30]->getAlpha(), 0.2f);
    EXPECT_EQ (page.sliders[0]->getValue(), 5.0);
}

// In every case adminBottom is adminTop + 50 and the first admin row is adminTop + 17. Type 7 adds
// the on-stop, motor and noise rows, and type 9 adds the on-stop and touch rows. Disconnected
// pages and other types show none of these rows.
TEST_F (SetupViewTest, RowsOfferedFollowConnectionAndSystemType)
{
    struct Case { bool connected; int type; bool onStop, motor, noise, touch; int adminTop, adminBottom; int firstAdminRow; };
    const Case cases[] = {
        { false, 7, false, false, false, false, 32, 82, 49 },
        { true,  7, true,  true,  true,  false, 53, 103, 70 },
        { true,  9, true,  false, false, true,  42, 92, 59 },
        { true,  3, true,  false, false, false, 32, 82, 49 },
        { true,  8, true,  false, false, false, 32, 82, 49 },
        { false, 9, false, false, false, false, 32, 82, 49 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.connected ? "connected" : "not connected") + " type " + juce::String (c.type));
        applyConnection (c.connected, c.type);

        EXPECT_EQ (page.activeRows["onStopGoto"], c.onStop);
        EXPECT_EQ (page.activeRows["motorOnOff"], c.motor);
        EXPECT_EQ (page.activeRows["faderNoise"], c.noise);
        EXPECT_EQ (page.activeRows["touchThreshold"], c.touch);
        EXPECT_FALSE (page.activeRows["recallStereoRow"]);
        EXPECT_FALSE (page.activeRows["interfaceMode"]);

        EXPECT_EQ (page.adminTop, c.adminTop);
        EXPECT_EQ (page.adminBottom, c.adminBottom);

        // Hidden button rows keep empty bounds, while the sliders and the power-on label are
        // hidden through visibility instead.
        EXPECT_EQ (! page.buttons[10]->getBounds().isEmpty(), c.onStop);
        EXPECT_EQ (! page.buttons[18]->getBounds().isEmpty(), c.motor);
        EXPECT_EQ (page.sliders[0]->isVisible(), c.noise);
        EXPECT_EQ (page.sliders[1]->isVisible(), c.touch);
        EXPECT_EQ (page.labels[30]->isVisible(), ! c.connected);

        const auto adminRows = { 39, 40, 35, 31 };
        auto row = c.firstAdminRow;

        for (auto button : adminRows)
        {
            // Admin buttons 39, 40, 35 and 31 sit 10 percent apart, one pixel below their row
            // line, at x = 798. For connected type 7 the first is at 470 + 1 = 471.
            EXPECT_EQ (page.buttons[button]->getY(), percentOfHeight (row) + 1) << button;
            EXPECT_EQ (page.buttons[button]->getX(), 78 * 1024 / 100);
            row += 10;
        }

        // Buttons 3, 38 and 30 are never given bounds in any of these cases.
        EXPECT_TRUE (page.buttons[3]->getBounds().isEmpty());
        EXPECT_TRUE (page.buttons[38]->getBounds().isEmpty());
        EXPECT_TRUE (page.buttons[30]->getBounds().isEmpty());
    }
}

// Here the slider lands at y 248 and button 10 at (430, 100) with size 163 × 47.
TEST_F (SetupViewTest, ConnectedTypeSevenPlacesItsRowsAtFifteenTwentySixAndThirtySevenPercent)
{
    applyConnection (true, 7);

    EXPECT_EQ (page.labels[6]->getY(), percentOfHeight (15));
    EXPECT_EQ (page.labels[9]->getY(), percentOfHeight (26));
    EXPECT_EQ (page.labels[18]->getY(), percentOfHeight (37));
    EXPECT_EQ (page.sliders[0]->getBounds(), juce::Rectangle<int> (620, percentOfHeight (37), 350, 40));
    EXPECT_EQ (page.buttons[10]->getBounds(), juce::Rectangle<int> (42 * 1024 / 100, percentOfHeight (15), 163, 47));
    // The stored row positions run 9 above the label percentages, 24 for the row at 15 and 35 for
    // the row at 26. The Admin label sits 2 pixels above the 403 of 60 percent.
    EXPECT_EQ (page.rowPositions["onStopGoto"], 24);
    EXPECT_EQ (page.rowPositions["motorOnOff"], 35);
    EXPECT_EQ (page.rowPositions["configButton"], 66);
    EXPECT_EQ (page.labels[12]->getY(), percentOfHeight (60) - 2);
}

// Only types 3, 7, 8 and 9 have names; 0, 5 and 200 all read Unknown. When disconnected the title
// reads none whatever the type.
TEST_F (SetupViewTest, TitleNamesTheConnectedSystem)
{
    const std::tuple<bool, int, const char*> cases[] = {
        { true, 3, "Console Setup (GML)" }, { true, 5, "Console Setup (Unknown)" }, { true, 7, "Console Setup (SSL 9000 K)" },
        { true, 8, "Console Setup (ROVA)" }, { true, 9, "Console Setup (Slidebank)" }, { true, 0, "Console Setup (Unknown)" },
        { true, 200, "Console Setup (Unknown)" }, { false, 7, "Console Setup (none)" }
    };

    for (const auto& [connected, type, title] : cases)
    {
        page.isConnected = connected;
        page.systemType = (juce::uint8) type;
        page.updateConsoleTitleLabel();
        EXPECT_EQ (page.labels[0]->getText(), title);
    }
}

// Register 7 lights READ at 3, TOUCH at 2 and SAME at 0, and none of the three at 1 or 200.
// Register 23 lights MOTOR ON when non-zero and MOTOR OFF at 0.
TEST_F (SetupViewTest, RegistersSevenAndTwentyThreeLightTheirButtons)
{
    struct Case { juce::uint8 reg7, reg23; bool read, touch, same, motorOn, motorOff; };
    const Case cases[] = {
        { 3, 1, true,  false, false, true,  false },
        { 2, 0, false, true,  false, false, true },
        { 0, 5, false, false, true,  true,  false },
        { 1, 0, false, false, false, false, true },
        { 200, 0, false, false, false, false, true },
    };

    for (const auto& c : cases)
    {
        page.registerValues[7] = c.reg7;
        page.registerValues[23] = c.reg23;
        page.updateSetupPage();

        EXPECT_EQ (page.getBtnToggleState (10), c.read) << (int) c.reg7;
        EXPECT_EQ (page.getBtnToggleState (11), c.touch) << (int) c.reg7;
        EXPECT_EQ (page.getBtnToggleState (12), c.same) << (int) c.reg7;
        EXPECT_EQ (page.getBtnToggleState (18), c.motorOn) << (int) c.reg23;
        EXPECT_EQ (page.getBtnToggleState (19), c.motorOff) << (int) c.reg23;
    }
}

// The click reports code 10 but leaves the toggle off, because these toggles follow register 7
// through updateSetupPage.
TEST_F (SetupViewTest, ClickingALitButtonDoesNotToggleIt)
{
    page.buttons[10]->triggerClick();
    runMessageLoop();
    EXPECT_EQ (page.actionCode, 10);
    EXPECT_FALSE (page.getBtnToggleState (10));
}

// Clicking 37 flips its toggle, while its caption is set separately, so both are checked after the
// rebuild. Registers 7 = 2 and 23 = 1 should still light TOUCH and MOTOR ON after a disconnect and
// reconnect as type 9.
TEST_F (SetupViewTest, RebuildKeepsTheLastKnownStates)
{
    applyConnection (true, 7);
    runMessageLoop();

    page.sliders[0]->setValue (7.0, juce::dontSendNotification);
    page.sliders[1]->setValue (2.0, juce::dontSendNotification);
    page.buttons[38]->triggerClick();
    page.buttons[37]->triggerClick();
    runMessageLoop();
    page.setBtnText (37, "Unity Gain ENABLED");
    page.registerValues[7] = 2;
    page.registerValues[23] = 1;
    page.updateSetupPage();

    applyConnection (false, 7);
    applyConnection (true, 9);

    EXPECT_EQ (page.sliders[0]->getValue(), 7.0);
    EXPECT_EQ (page.sliders[1]->getValue(), 2.0);
    EXPECT_EQ (page.buttons[38]->getButtonText(), "Console: K");
    EXPECT_TRUE (page.getBtnToggleState (37));
    EXPECT_EQ (page.buttons[37]->getButtonText(), "Unity Gain ENABLED");
    EXPECT_TRUE (page.getBtnToggleState (11));
    EXPECT_TRUE (page.getBtnToggleState (18));
    EXPECT_FALSE (page.getBtnToggleState (19));
    EXPECT_TRUE (page.getBtnToggleState (28));
    EXPECT_EQ (page.labels[0]->getText(), "Console Setup (Slidebank)");
}

// The first pump clears messages from construction. The rebuild then announces codes 25 and 41 for
// the two sliders, which coalesce into one callback that sees 41.
TEST_F (SetupViewTest, BuildAnnouncesBothSliderValuesAndTheMainComponentSeesOnlyTheLast)
{
    runMessageLoop();
    CodeRecorder recorder (page);

    applyConnection (true, 7);
    runMessageLoop();

    ASSERT_EQ (recorder.codes.size(), 1u);
    EXPECT_EQ (recorder.codes[0], 41);
}

// A pump after each slider gives each change its own callback: 25 for the first slider, 41 for the
// second.
TEST_F (SetupViewTest, SlidersReportTheirCodes)
{
    applyConnection (true, 7);
    runMessageLoop();
    CodeRecorder recorder (page);

    page.sliders[0]->setValue (7.0);
    runMessageLoop();
    ASSERT_EQ (recorder.codes, std::vector<int> { 25 });

    page.sliders[1]->setValue (3.0);
    runMessageLoop();
    EXPECT_EQ (recorder.codes, (std::vector<int> { 25, 41 }));
}

// J and K swap, and any other caption becomes J. Every click reports code 38.
TEST_F (SetupViewTest, ConsoleButtonFlipsItsCaption)
{
    const std::pair<const char*, const char*> cases[] = { { "Console: J", "Console: K" }, { "Console: K", "Console: J" },
                                                          { "Console: X", "Console: J" } };

    for (const auto& [before, after] : cases)
    {
        page.setBtnText (38, before);
        page.buttons[38]->triggerClick();
        runMessageLoop();
        EXPECT_EQ (page.buttons[38]->getButtonText(), after);
        EXPECT_EQ (page.actionCode, 38);
    }
}

// With the default maximum, a typed 42 is clamped to 0 and the editor text is rewritten to "0".
// With a maximum of 50 the 42 is kept, and empty text counts as 0.
TEST_F (SetupViewTest, TypedNumbersAreClampedToTheMaximum)
{
    auto& editor = *page.numberEditors[0];

    editor.setText ("42", true);
    runMessageLoop();
    EXPECT_EQ (editor.getText(), "0");
    EXPECT_EQ (page.numberValue, 0);

    page.numberMaximum = 50;
    editor.setText ("42", true);
    runMessageLoop();
    EXPECT_EQ (page.numberValue, 42);
    editor.setText ("", true);
    runMessageLoop();
    EXPECT_EQ (page.numberValue, 0);
}

// Neither call wraps onto a real button: 37 keeps its default caption and 28 keeps its toggle.
TEST_F (SetupViewTest, ButtonIndicesOutsideTheRowOfButtonsChangeNothing)
{
    for (const auto index : { -1, SetupViewComponent::numButtons, 1000 })
    {
        page.setBtnText (index, "Unity Gain ENABLED");
        EXPECT_FALSE (page.getBtnToggleState (index)) << index;
    }

    EXPECT_EQ (page.buttons[37]->getButtonText(), "Unity Gain DISABLED");
    EXPECT_TRUE (page.getBtnToggleState (28));
}
