/*
 * Checks the panel of fader banks: slot layout for each bank count, rebuilding, rejection of bad
 * counts, drag reordering in edit mode with the saved order file, the welcome text, and how fader
 * levels and switch bits reach bank controls. PanelFixture gives each test its own shared root and
 * points the panel's BankOrderFile at that root's mix view file. It sets the size before the bank
 * count, so banks are laid out as they are made. storedOrder reads the saved bankOrder array back
 * from the JSON file.
 */
#include <gtest/gtest.h>
#include "mixview/MixViewPanel.h"
#include "MixViewTestSupport.h"

using R = juce::Rectangle<int>;

namespace
{
    /** A panel of the given size and bank count, reading and writing the order in a root of its own. */
    struct PanelFixture
    {
        mixtest::ScopedSharedRoot root;
        MixViewPanel panel;

        PanelFixture (int w, int h, int bankCount, bool extended = false)
        {
            // The order file and layout flag are set before the bank count, so the banks are made
            // with both already in place.
            panel.orderFile = BankOrderFile (root.mixViewFile());
            panel.extendedLayout = extended;
            panel.setSize (w, h);
            panel.setInterfaceBankSize (bankCount);
        }

        juce::var storedOrder() const
        {
            // A missing bankOrder property yields a void var, which the equality checks below
            // would reject.
            return juce::JSON::parse (root.mixViewFile().loadFileAsString()).getProperty ("bankOrder", {});
        }
    };

    juce::Array<int> order (std::initializer_list<int> list)   { return juce::Array<int> (list); }
}

TEST (MixViewPanel, TwelveSlotsFillTheWidthLessTenPixelsEachSide)
{
    PanelFixture f (1600, 900, 12);
    // With 10 pixels kept free on each side, these four left edges and bank 11 at x 1465 fix a
    // spacing of about 132 pixels. Each bank is 124 wide and 840 of the 900 high.
    const int lefts[] = { 10, 142, 274, 407 };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (f.panel.getBank (i)->getBounds(), R (lefts[i], 0, 124, 840)) << i;

    EXPECT_EQ (f.panel.getBank (11)->getX(), 1465);
}

TEST (MixViewPanel, FewSlotsAreAnEighthWideAndCentred)
{
    // Each bank is 1600 / 8 = 200 wide with 8-pixel gaps, so four banks span 4 × 200 + 3 × 8 =
    // 824, and centring gives (1600 − 824) / 2 = 388 for the first.
    PanelFixture f (1600, 900, 4);
    const int lefts[] = { 388, 596, 804, 1012 };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (f.panel.getBank (i)->getBounds(), R (lefts[i], 0, 200, 840)) << i;
}

TEST (MixViewPanel, RebuiltBanksAreLaidOutAtOnce)
{
    PanelFixture f (1600, 900, 4);
    // initializeObjects makes 16 banks even though only 4 slots show. Banks beyond the shown count
    // get empty bounds.
    f.panel.initializeObjects();

    EXPECT_EQ (f.panel.banks.size(), 16);
    EXPECT_EQ (f.panel.getShownSlotCount(), 4);
    EXPECT_EQ (f.panel.getBank (0)->getBounds(), R (388, 0, 200, 840));
    EXPECT_TRUE (f.panel.getBank (5)->getBounds().isEmpty());
}

TEST (MixViewPanel, BankCountOutsideTheRangeOrUnchangedDoesNothing)
{
    PanelFixture f (1600, 900, 4);
    auto* first = f.panel.getBank (0);

    // 17 is above the range, -1 is below it, and 4 equals the current count. Each must leave both
    // the count and the bank objects untouched.
    for (int count : { 17, -1, 4 })
    {
        f.panel.setInterfaceBankSize (count);
        EXPECT_EQ (f.panel.interfaceBankSize, 4) << count;
        EXPECT_EQ (f.panel.getBank (0), first) << count;
    }

    // 0 is inside the range and clears every bank.
    f.panel.setInterfaceBankSize (0);
    EXPECT_TRUE (f.panel.banks.isEmpty());
}

TEST (MixViewPanel, DraggingABankPastTheCentresMovesItAndSavesAtOnce)
{
    PanelFixture f (1600, 900, 4);
    f.panel.enterEditMode();
    auto* bank0 = f.panel.getBank (0);

    // The press is at (100, 400) in bank0's own coordinates, and the target is converted using
    // bank0's current x. Each drag therefore starts from wherever the last one left the bank.
    auto dragTo = [&] (int panelX)
    {
        const juce::Point<float> down (100, 400);
        const auto at = juce::Point<float> ((float) (panelX - bank0->getX()), 400);
        bank0->mouseDown (mixtest::mouseEvent (*bank0, down, down));
        bank0->mouseDrag (mixtest::mouseEvent (*bank0, at, down, true));
        bank0->mouseUp (mixtest::mouseEvent (*bank0, at, down, true));
    };

    // Dropped at panel x 1000, past the other banks' centres, bank 0 moves to the last slot at x
    // 1012, and the order 1, 2, 3, 0 is written to the file immediately.
    dragTo (1000);
    EXPECT_EQ (f.panel.displayOrder, order ({ 1, 2, 3, 0 }));
    EXPECT_EQ (bank0->getX(), 1012);
    EXPECT_EQ (f.storedOrder(), juce::var (juce::Array<juce::var> { 1, 2, 3, 0 }));

    // Drops far past either edge clamp to the first or last slot.
    dragTo (-300);
    EXPECT_EQ (f.panel.displayOrder, order ({ 0, 1, 2, 3 }));

    dragTo (5000);
    EXPECT_EQ (f.panel.displayOrder, order ({ 1, 2, 3, 0 }));
}

TEST (MixViewPanel, EditModeShowsItsControlsAndSaveLayoutEndsIt)
{
    PanelFixture f (1600, 900, 4);
    f.panel.enterEditMode();

    EXPECT_TRUE (f.panel.saveLayoutButton.isVisible());
    EXPECT_TRUE (f.panel.hintLabel.isVisible());
    // Both controls are placed from the panel's right and bottom edges: the save button 195 and 68
    // pixels in, the hint label 465 and 65.
    EXPECT_EQ (f.panel.saveLayoutButton.getBounds(), R (1600 - 195, 900 - 68, 120, 30));
    EXPECT_EQ (f.panel.hintLabel.getBounds(), R (1600 - 465, 900 - 65, 260, 25));
    EXPECT_TRUE (f.panel.getBank (2)->dragEnabled);
    EXPECT_EQ (f.panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));

    // The veil under the banks, where no bank lies.
    EXPECT_EQ (mixtest::render (f.panel).getPixelAt (100, 870).getAlpha(), 0x08);

    // Save layout writes the current order even when no bank was moved.
    f.panel.saveLayoutButton.onClick();
    EXPECT_FALSE (f.panel.editMode);
    EXPECT_FALSE (f.panel.saveLayoutButton.isVisible());
    EXPECT_FALSE (f.panel.getBank (2)->dragEnabled);
    EXPECT_EQ (f.storedOrder(), juce::var (juce::Array<juce::var> { 0, 1, 2, 3 }));
    EXPECT_EQ (mixtest::render (f.panel).getPixelAt (100, 870).getAlpha(), 0);
}

TEST (MixViewPanel, LeavingEditModeWithoutSavingWritesNothing)
{
    PanelFixture f (1600, 900, 4);
    f.panel.enterEditMode();
    f.panel.exitEditMode();

    EXPECT_FALSE (f.panel.editMode);
    EXPECT_FALSE (f.panel.hintLabel.isVisible());
    EXPECT_FALSE (f.panel.getBank (0)->dragEnabled);
    // Leaving through exitEditMode must not create the order file at all.
    EXPECT_FALSE (f.root.mixViewFile().exists());
}

TEST (MixViewPanel, WelcomeTextWhileNoSystemIsKnown)
{
    // A bank count of 0 is the state in which the welcome text is drawn.
    PanelFixture f (1024, 675, 0);
    const auto image = mixtest::render (f.panel);

    auto orangeIn = [&] (int top, int bottom)
    {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getARGB() == 0xffffa500)
                    ++n;
        return n;
    };

    // Over 50 exact 0xffa500 pixels must lie between 20% and 30% of the height (rows 135 to 201),
    // with none above row 135.
    EXPECT_GT (orangeIn ((int) (0.2 * 675), (int) (0.3 * 675)), 50);
    EXPECT_EQ (orangeIn (0, (int) (0.2 * 675)), 0);

    f.panel.setInterfaceBankSize (2);
    const auto configured = mixtest::render (f.panel);
    // Once banks exist, the point (512, 150) inside that band is no longer orange.
    EXPECT_NE (configured.getPixelAt (512, 150).getARGB(), 0xffffa500u);
}

TEST (MixViewPanel, LevelsReachTheStripFaderAndChannelZeroTheMasterFader)
{
    PanelFixture f (1024, 675, 12, true);
    // In these tests a channel maps to bank × 8 + position. Here channel 19 = 2 × 8 + 3 reaches
    // bank 2's fader 3.
    auto* fader = f.panel.getBank (2)->largeFaders[3];

    // Raw levels go through a table: 100 gives 77.5390625 and 0 gives 99.90234375. The DAW level
    // is a separate field and stays at 0.
    f.panel.setFaderValue (19, 100);
    EXPECT_FLOAT_EQ (fader->value, 77.5390625f);
    EXPECT_FLOAT_EQ (fader->dawLevel, 0.0f);

    f.panel.setDawLevelValue (19, 1000);
    EXPECT_FLOAT_EQ (fader->dawLevel, 0.390625f);
    EXPECT_FLOAT_EQ (fader->value, 77.5390625f);

    // Out of the table's range: drawn at its end, never read past it.
    f.panel.setFaderValue (19, 60000);
    // 60000 lies beyond the table, so its last entry, 0.29296875, is used.
    EXPECT_FLOAT_EQ (fader->value, 0.29296875f);

    f.panel.setFaderValue (0, 0);
    EXPECT_FLOAT_EQ (f.panel.masterFader.value, 99.90234375f);

    // A channel with no bank still reaches the master fader through channel 0 only.
    f.panel.setInterfaceBankSize (0);
    f.panel.setFaderValue (0, 100);
    EXPECT_FLOAT_EQ (f.panel.masterFader.value, 77.5390625f);
    f.panel.setFaderValue (200, 100);
}

TEST (MixViewPanel, SwitchBitsLightTheStripsButtons)
{
    PanelFixture f (1024, 675, 12, true);
    auto* strip = f.panel.getBank (1)->automationStrips[2];

    // The low nine bits map onto the strip's nine buttons. 0x1FF lights all of them, 0x005 lights
    // buttons 0 and 2, and 0xFE00, whose bits all lie above bit 8, lights none.
    f.panel.setAutomatableCtrlValues (10, 0x1FF);
    for (auto* b : strip->buttons)
        EXPECT_TRUE (b->state);

    f.panel.setAutomatableCtrlValues (10, 0x005);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ (strip->buttons[k]->state, k == 0 || k == 2) << k;

    f.panel.setAutomatableCtrlValues (10, 0xFE00);
    for (auto* b : strip->buttons)
        EXPECT_FALSE (b->state);

    // Banks of the normal layout have no switches; nothing breaks.
    PanelFixture normal (1024, 675, 12);
    normal.panel.setAutomatableCtrlValues (10, 0x1FF);
    // Channel 130 lies past twelve banks of eight channels, so it reaches no bank.
    normal.panel.setAutomatableCtrlValues (130, 0x1FF);
}

TEST (MixViewPanel, SwitchPressTravelsUpAsThePanelsChangeMessage)
{
    PanelFixture f (1024, 675, 12, true);
    struct Listener : juce::ChangeListener
    {
        int messages = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++messages; }
    } listener;

    f.panel.addChangeListener (&listener);
    auto* button = f.panel.getBank (3)->automationStrips[1]->buttons[6];
    // The press becomes an asynchronous change message, and pumpUntil runs the message loop until
    // the listener gets it. The panel records channel 25 = 3 × 8 + 1, switch 6 and state on.
    button->mouseDown (mixtest::mouseEvent (*button, {}, {}));

    ASSERT_TRUE (mixtest::pumpUntil ([&] { return listener.messages > 0; }));
    EXPECT_EQ (f.panel.lastEventChannel, 25);
    EXPECT_EQ (f.panel.lastEventSwitch, 6);
    EXPECT_TRUE (f.panel.lastEventState);

    // Anything but one of its banks is ignored.
    juce::ChangeBroadcaster stranger;
    // Resetting to -1 first means any write made by the callback would show.
    f.panel.lastEventChannel = -1;
    f.panel.changeListenerCallback (&stranger);
    EXPECT_EQ (f.panel.lastEventChannel, -1);
    f.panel.removeChangeListener (&listener);
}
