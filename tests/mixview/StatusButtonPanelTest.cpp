/*
 * Tests the status button panel, which uses one toggle button per automation mode. Clicking a mode
 * sends a register frame through the console link and leaves only that button lit. Shift, on
 * system type 7 only, switches the panel to showing and setting the small-fader mode. Reported
 * values of registers 2 and 3 update the large and small modes. The panel also lays its buttons
 * out at a reference size and colours each mode word. The fixture builds the panel on a
 * ConsoleLink's handle and captures the frames sent during a click.
 */
#include "ClickSupport.h"
#include "PaintedImage.h"
#include "ConsoleLink.h"
#include "mixview/StatusButtonPanel.h"

using namespace mixviewtest;

namespace
{
    struct StatusButtonPanelTest : public ::testing::Test
    {
        ConsoleLink link;
        StatusButtonPanel panel { link.handle };

        // Returns only the frames the link sent while the click ran.
        std::vector<Frame> clickMode (int mode)
        {
            return link.framesSentBy ([&] { click (panel.getButton (mode)); });
        }

        // Returns the index of the lit button, or -1 when none is lit. If more than one is lit, it
        // records a failure and returns the last one.
        int shownMode()
        {
            int shown = -1;

            for (int k = 0; k < StatusButtonPanel::numModes; ++k)
            {
                if (panel.getButton (k).getToggleState())
                {
                    EXPECT_EQ (shown, -1) << "more than one button on";
                    shown = k;
                }
            }

            return shown;
        }
    };
}

TEST_F (StatusButtonPanelTest, StartsShowingReadWriteAbs)
{
    EXPECT_EQ (shownMode(), 3);
    EXPECT_EQ (panel.getButton (3).firstWord, "READ");
    EXPECT_EQ (panel.getButton (3).secondWord, "WRITE");
    EXPECT_EQ (panel.getButton (3).subtitle, "ABS");
}

TEST_F (StatusButtonPanelTest, ClicksWriteRegister34ForTheLargeFaders)
{
    for (int mode : { 0, 1, 2, 3, 4, 5 })
    {
        // Each mode click sends one write to register 34 carrying the mode number, and updates
        // both the lit button and largeMode.
        EXPECT_EQ (clickMode (mode), std::vector<Frame> { reg (34, (juce::uint32) mode) });
        EXPECT_EQ (shownMode(), mode);
        EXPECT_EQ (panel.largeMode, mode);
    }

    // The button already on stays on and sends again.
    EXPECT_EQ (clickMode (5), std::vector<Frame> { reg (34, 5) });
    EXPECT_EQ (shownMode(), 5);
}

TEST_F (StatusButtonPanelTest, ShiftOnType7ShowsAndSetsTheSmallFaders)
{
    // Register 3 sets the small-fader mode to 1 but leaves the display on the large faders.
    panel.showReportedMode (3, 1);
    EXPECT_EQ (shownMode(), 3);          // a small-fader report while the large ones show changes no button

    panel.updateSfMode (true);
    EXPECT_TRUE (panel.showingSmall);
    // With Shift held, the panel shows the small mode stored above, and clicks write register 35
    // instead of 34.
    EXPECT_EQ (shownMode(), 1);
    EXPECT_EQ (clickMode (4), std::vector<Frame> { reg (35, 4) });
    EXPECT_EQ (panel.smallMode, 4);

    panel.updateSfMode (false);
    EXPECT_EQ (shownMode(), 3);
    EXPECT_EQ (clickMode (0), std::vector<Frame> { reg (34, 0) });
}

TEST_F (StatusButtonPanelTest, ShiftChangesNothingOnOtherTypes)
{
    panel.setSystemType (9);
    panel.updateSfMode (true);
    EXPECT_FALSE (panel.showingSmall);
    // On type 9 Shift is ignored, and clicks keep writing register 34.
    EXPECT_EQ (clickMode (2), std::vector<Frame> { reg (34, 2) });

    // Leaving type 7 while Shift is held shows the large faders again.
    panel.setSystemType (7);
    panel.updateSfMode (true);
    // Switching from type 7 to type 3 while Shift is held drops back to the large faders, whose
    // mode is still 2 from the earlier click.
    panel.setSystemType (3);
    EXPECT_FALSE (panel.showingSmall);
    EXPECT_EQ (shownMode(), 2);
}

TEST_F (StatusButtonPanelTest, ReportsOfRegisters2And3SetTheModes)
{
    struct Row { int reg; juce::uint32 value; int large, small; };

    // Register 2 sets the large mode and register 3 the small mode. 0x104 gives 4, so only part of
    // the value counts. Values 6 and 200 leave the modes unchanged, and register 7 changes
    // nothing.
    for (const auto& row : { Row { 2, 1, 1, 3 }, Row { 2, 0x104, 4, 3 }, Row { 2, 6, 4, 3 },
                             Row { 3, 5, 4, 5 }, Row { 3, 200, 4, 5 }, Row { 7, 0, 4, 5 } })
    {
        panel.showReportedMode (row.reg, row.value);
        EXPECT_EQ (panel.largeMode, row.large) << "register " << row.reg << " value " << row.value;
        EXPECT_EQ (panel.smallMode, row.small) << "register " << row.reg << " value " << row.value;
        EXPECT_EQ (shownMode(), row.large);
    }
}

TEST_F (StatusButtonPanelTest, LayoutFillsTheReferenceSize)
{
    panel.setSize (154, 230);
    // At 154 by 230 the buttons keep an 8-pixel margin, so each is 138 wide. The first is 32 high,
    // the second starts at 45, and the last ends at 222.
    EXPECT_EQ (panel.getButton (0).getBounds(), juce::Rectangle<int> (8, 8, 138, 32));
    EXPECT_EQ (panel.getButton (1).getY(), 45);
    EXPECT_EQ (panel.getButton (5).getBounds(), juce::Rectangle<int> (8, 193, 138, 29));
}

TEST (GlobalModeToggleButton, WordColours)
{
    EXPECT_EQ (GlobalModeToggleButton::getWordColor ("OFF"), juce::Colours::white);
    EXPECT_EQ (GlobalModeToggleButton::getWordColor ("READ"), juce::Colour (0xff00ff00));
    EXPECT_EQ (GlobalModeToggleButton::getWordColor ("WRITE"), juce::Colour (0xffff0000));
    EXPECT_EQ (GlobalModeToggleButton::getWordColor ("TOUCH"), juce::Colour (0xffffaa00));
    EXPECT_EQ (GlobalModeToggleButton::getWordColor ("LATCH"), juce::Colour (0xff00aaff));
    // Word matching is case-sensitive: lower-case "read" falls back to white.
    EXPECT_EQ (GlobalModeToggleButton::getWordColor ("read"), juce::Colours::white);
}

TEST (GlobalModeToggleButton, DrawsNothingBelowTenByEight)
{
    GlobalModeToggleButton button ("READ", "WRITE");
    button.setSize (9, 20);
    // At 9 pixels wide the button paints nothing, so the centre pixel stays fully transparent.
    EXPECT_EQ (paintedOnClear (button).getPixelAt (4, 10).getAlpha(), 0);
}
