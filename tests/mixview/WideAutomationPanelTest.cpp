/*
 * Drives the wide automation panel with simulated clicks and checks the frames each click sends
 * over a console link. A fixture owns the link and a panel built on the link's handle, and click()
 * returns only the frames sent during one click. The cases cover the mode buttons of each zone,
 * the latch/touch choice that relabels and remaps the fourth column, and the link toggle with its
 * register write. They also cover clicks with no link and a link swapped in through the handle
 * after the panel was built.
 */
#include "ClickSupport.h"
#include "PaintedImage.h"
#include "ConsoleLink.h"
#include "mixview/LatchTouchToggle.h"
#include "mixview/WideAutomationPanel.h"

using namespace mixviewtest;

namespace
{
    // link is declared before panel, so it is constructed first and its handle already exists when
    // the panel takes it.
    struct WideAutomationPanelTest : public ::testing::Test
    {
        ConsoleLink link;
        WideAutomationPanel panel { link.handle };

        // Wraps one click so that only the frames it caused are compared.
        std::vector<Frame> click (int index)
        {
            return link.framesSentBy ([&] { mixviewtest::click (panel.getButton (index)); });
        }
    };

    using W = WideAutomationPanel;
}

TEST_F (WideAutomationPanelTest, EachModeButtonSendsItsZoneMaskAndMode)
{
    struct Row { int button; Frame sent; };

    // In the expected frames mutes use zone 2, faders zone 1 and trim zone 3; off, write, read and
    // latch send modes 0, 1, 2 and 4, while trim write, read and latch send 5, 6 and 8.
    for (const auto& row : { Row { W::mutesOff, zoneMode (2, 0) }, Row { W::mutesWrite, zoneMode (2, 1) },
                             Row { W::mutesRead, zoneMode (2, 2) }, Row { W::mutesLatch, zoneMode (2, 4) },
                             Row { W::fadersOff, zoneMode (1, 0) }, Row { W::fadersWrite, zoneMode (1, 1) },
                             Row { W::fadersRead, zoneMode (1, 2) }, Row { W::fadersLatch, zoneMode (1, 4) },
                             Row { W::trimWrite, zoneMode (3, 5) }, Row { W::trimRead, zoneMode (3, 6) },
                             Row { W::trimLatch, zoneMode (3, 8) } })
    {
        EXPECT_EQ (click (row.button), std::vector<Frame> { row.sent }) << "button " << row.button;
        // Mode buttons send a frame but do not stay toggled on.
        EXPECT_FALSE (panel.getButton (row.button).getToggleState());
    }
}

TEST_F (WideAutomationPanelTest, TouchChoiceRelabelsTheFourthColumnAndSendsTouchModes)
{
    LatchTouchToggle toggle;
    // The toggle's onChange is the only path by which the choice reaches the panel here.
    toggle.onChange = [this] (bool latch) { panel.setLatchSelected (latch); };

    const auto sentByToggle = link.framesSentBy ([&]
    {
        // A hand-built MouseEvent lets mouseDown run on the toggle directly.
        toggle.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                            &toggle, &toggle, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
    });

    // Choosing touch sends nothing; it only relabels the panel, as the following checks show.
    EXPECT_TRUE (sentByToggle.empty());
    EXPECT_FALSE (toggle.latchSelected);

    for (auto index : { W::mutesLatch, W::fadersLatch, W::trimLatch })
    {
        EXPECT_EQ (panel.getButton (index).bottomText, "TOUCH");
        EXPECT_EQ (panel.getButton (index).accentColour, juce::Colour (0xffff8800));
    }

    // With touch chosen, the fourth column sends mode 3 for mutes and faders and mode 7 for trim,
    // in place of 4 and 8.
    EXPECT_EQ (click (W::mutesLatch), std::vector<Frame> { zoneMode (2, 3) });
    EXPECT_EQ (click (W::fadersLatch), std::vector<Frame> { zoneMode (1, 3) });
    EXPECT_EQ (click (W::trimLatch), std::vector<Frame> { zoneMode (3, 7) });
}

TEST_F (WideAutomationPanelTest, LinkToggleWritesRegister36AndRelabels)
{
    auto& toggle = panel.getButton (W::linkToggle);
    EXPECT_EQ (toggle.topText, "UNLINKED");

    // Each click flips the toggle, writes the new state to register 36 and changes the labels.
    EXPECT_EQ (click (W::linkToggle), std::vector<Frame> { reg (36, 1) });
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (toggle.topText, "LINKED");
    EXPECT_EQ (toggle.bottomText, "MUTE & FADER");

    EXPECT_EQ (click (W::linkToggle), std::vector<Frame> { reg (36, 0) });
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (toggle.topText, "UNLINKED");
}

TEST_F (WideAutomationPanelTest, LinkToggleFollowsTheHardwaresReport)
{
    // showLinked sets both the state and the label from a report.
    panel.showLinked (true);
    EXPECT_TRUE (panel.linked);
    EXPECT_EQ (panel.getButton (W::linkToggle).topText, "LINKED");

    // The next click unlinks what the hardware reported linked.
    EXPECT_EQ (click (W::linkToggle), std::vector<Frame> { reg (36, 0) });
}

TEST_F (WideAutomationPanelTest, WithoutALinkClicksSendNothingAndKeepTheState)
{
    // A null handle leaves the panel with no link to send through.
    link.handle.set (nullptr);

    EXPECT_TRUE (click (W::linkToggle).empty());
    EXPECT_FALSE (panel.linked);
    EXPECT_TRUE (click (W::fadersWrite).empty());
}

TEST_F (WideAutomationPanelTest, ClicksGoThroughTheLinkTheHandleNamesNow)
{
    // The core replaced its link: the panel, built with the old one, follows the handle.
    MidiController replacement { link.ports };
    replacement.stopTimer();
    replacement.timerCallback();
    link.handle.set (&replacement);
    link.console.clearReceived();

    // The click has to reach the console through the replacement, so the panel must read the
    // handle at click time.
    mixviewtest::click (panel.getButton (W::fadersRead));

    EXPECT_TRUE (link.console.waitForReceived ([] (const std::vector<juce::MidiMessage>& received)
    {
        // Bytes 3 and 4 of the sysex carry zone 1 and mode 2, the same pair fadersRead sends in
        // the first case.
        return received.size() == 1 && received[0].getSysExDataSize() == 5 && received[0].getSysExData()[1] == 10
            && received[0].getSysExData()[3] == 1 && received[0].getSysExData()[4] == 2;
    }, patientWaitMs));

    // The handle must point back at the fixture's controller before replacement, a local, is
    // destroyed.
    link.handle.set (&link.controller);
}

TEST (TwoLineButton, PaintsOnColourWithWhiteLinesWhenToggledOn)
{
    TwoLineButton button ("TOP", "BOTTOM", juce::Colour (0xff7b2b80));
    button.setSize (100, 40);
    button.setToggleState (true, juce::dontSendNotification);

    // Alpha is forced to 255 so that only the colour at (6, 20) is compared.
    EXPECT_EQ (paintedOnClear (button).getPixelAt (6, 20).withAlpha ((juce::uint8) 255), juce::Colour (0xff008800));

    button.setToggleState (false, juce::dontSendNotification);
    // When off, the same spot paints 0xff222222.
    EXPECT_EQ (paintedOnClear (button).getPixelAt (6, 20).withAlpha ((juce::uint8) 255), juce::Colour (0xff222222));
}
