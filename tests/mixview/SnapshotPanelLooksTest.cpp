/*
 * Checks the colours the snapshot buttons and the panel paint, by painting them through
 * paintedOnBlack and sampling pixels at fixed points. Each colour is compared channel by channel
 * within a tolerance. The button tests set data, utility, selected, toggle and outline flags one
 * at a time and check the face or the left outline. The panel test moves through load, sticky
 * save, erase and the utility page, saving a screenshot at each step and checking a few key
 * pixels.
 */
#include <gtest/gtest.h>
#include "PaintedImage.h"
#include "Screenshots.h"
#include "mixview/SnapshotManager.h"

namespace
{
    /** A colour near the top-left corner of the face, clear of the outline and the caption. */
    juce::Colour face (juce::Component& c)             { return paintedOnBlack (c).getPixelAt (6, 5); }
    /** A pixel on the left outline, halfway down. */
    juce::Colour leftOutline (juce::Component& c)      { return paintedOnBlack (c).getPixelAt (1, c.getHeight() / 2); }

    // Compares red, green and blue each within the tolerance and ignores alpha.
    bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    /** The colour c drawn at this alpha over black. */
    juce::Colour overBlack (juce::uint32 argb, float alpha)
    {
        // Blends from black toward the colour by alpha. For example 0x2a (42) at 0.3 gives about
        // 13 per channel.
        return juce::Colours::black.interpolatedWith (juce::Colour (argb), alpha);
    }
}

TEST (SnapshotButtonLooks, FacesAndOutlinesFollowTheFlags)
{
    SnapshotButton slot (SnapshotButton::Slot, "1", juce::Colours::white);
    slot.setSize (85, 38);

    // A slot with no flags has a dark grey face.
    EXPECT_TRUE (near (face (slot), juce::Colour (0xff2a2a2a)));
    // A 1-pixel outline centred on x = 1 covers half of that pixel.
    EXPECT_TRUE (near (leftOutline (slot), juce::Colour (0xff2a2a2a).interpolatedWith (juce::Colour (0xff555555), 0.5f), 6));

    slot.hasData = true;
    // Data turns the face dark green and the outline bright green.
    EXPECT_TRUE (near (face (slot), juce::Colour (0xff004400)));
    EXPECT_TRUE (near (leftOutline (slot), juce::Colour (0xff00aa00)));

    slot.isUtility = true;
    // The utility face replaces the data face.
    EXPECT_TRUE (near (face (slot), juce::Colour (0xff004444)));

    slot.isSelected = true;
    // Selection turns the outline yellow, taking precedence over the data outline.
    EXPECT_TRUE (near (leftOutline (slot), juce::Colour (0xffffff00)));

    // Disabled (here through its parent): the same colours at 0.3 alpha.
    juce::Component parent;
    parent.setSize (85, 38);
    SnapshotButton empty (SnapshotButton::Slot, "4", juce::Colours::white);
    empty.setSize (85, 38);
    parent.addAndMakeVisible (empty);
    // A disabled parent makes the child report disabled too, so the child paints dimmed without
    // being disabled itself.
    parent.setEnabled (false);
    EXPECT_TRUE (near (face (empty), overBlack (0xff2a2a2a, 0.3f)));

    SnapshotButton page (SnapshotButton::Page, "Z", juce::Colours::white);
    page.setSize (38, 38);
    page.isUtility = page.hasData = true;
    EXPECT_TRUE (near (leftOutline (page), juce::Colour (0xff00aaaa)));
    page.setToggleState (true, juce::dontSendNotification);
    // A page button that is toggled on has a yellow outline, replacing the utility outline with
    // data.
    EXPECT_TRUE (near (leftOutline (page), juce::Colour (0xffffff00)));

    SnapshotButton blank (SnapshotButton::Page, "C", juce::Colours::white);
    blank.setSize (38, 38);
    // A set outlineColour is drawn on a page button that has no other flags.
    blank.outlineColour = juce::Colour (0xfff17a26);
    EXPECT_TRUE (near (leftOutline (blank), juce::Colour (0xff2a2a2a).interpolatedWith (juce::Colour (0xfff17a26), 0.5f), 6));
}

TEST (SnapshotButtonLooks, ActionButtonsBlinkBetweenTwoPhases)
{
    SnapshotButton save (SnapshotButton::Action, "SAVE", juce::Colour (0xff00ff00));
    save.setSize (62, 35);

    EXPECT_TRUE (near (face (save), juce::Colour (0xff505050)));
    EXPECT_TRUE (near (leftOutline (save), juce::Colour (0xff00ff00)));

    save.startBlinking (200);
    EXPECT_EQ (save.getTimerInterval(), 200);
    // A second startBlinking while the button already blinks keeps the first interval.
    save.startBlinking (500);
    EXPECT_EQ (save.getTimerInterval(), 200) << "a blinking button keeps its interval";

    const auto lit = face (save);
    // The lit phase mixes 60% of the action colour into the grey face; for green that is 80 + 0.6
    // * 175, or about 185.
    EXPECT_TRUE (near (lit, juce::Colour (0xff505050).interpolatedWith (juce::Colour (0xff00ff00), 0.6f), 4)) << lit.toString();

    // One timer tick switches to the dark phase: the face returns to grey while the outline keeps
    // the action colour.
    save.timerCallback();
    EXPECT_FALSE (save.flashOn);
    EXPECT_TRUE (near (face (save), juce::Colour (0xff505050)));
    EXPECT_TRUE (near (leftOutline (save), juce::Colour (0xff00ff00)));

    save.stopBlinking();
    EXPECT_FALSE (save.isBlinking);
    EXPECT_FALSE (save.isTimerRunning());

    SnapshotButton undo (SnapshotButton::Action, "UNDO", juce::Colours::white);
    undo.setSize (85, 28);
    // UNDO is expected with an amber outline even though it was built with white.
    EXPECT_TRUE (near (leftOutline (undo), juce::Colour (0xffffaa00)));
}

TEST (SnapshotPanelLooks, LoadStickySaveEraseAndUtilityStates)
{
    SnapshotManager panel;
    panel.setSize (280, 920);
    panel.state.slotHasData[0] = panel.state.slotHasData[2] = panel.state.slotHasData[17] = true;
    panel.state.slotNames[2] = "Chorus";
    panel.state.selectedSlot = 2;
    panel.projectLabel.setText ("Project: Song", juce::dontSendNotification);
    panel.projectLabel.setColour (juce::Label::textColourId, juce::Colour (0xfff17a26));
    panel.updateButtonStates();

    auto image = paintedOnBlack (panel);
    EXPECT_TRUE (near (image.getPixelAt (2, 2), juce::Colour (0xff1a1a1a))) << "the panel's background";
    const auto chorus = panel.slotButtons[2]->getBounds();
    EXPECT_TRUE (near (image.getPixelAt (chorus.getX() + 1, chorus.getCentreY()), juce::Colour (0xffffff00))) << "selected slot";
    saveScreenshot (paintedOnBlack (panel), "scene-panel-load");

    {
        // Shift is set only around the SAVE click to make the mode sticky, then cleared so later
        // clicks are not shifted.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
        panel.saveButton->onClick();
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    }

    ASSERT_TRUE (panel.state.stickyMode);
    const auto save = panel.saveButton->getBounds();
    // The face is sampled 8 by 6 pixels inside the save button, clear of its outline.
    const auto litFace = paintedOnBlack (panel).getPixelAt (save.getX() + 8, save.getY() + 6);
    saveScreenshot (paintedOnBlack (panel), "scene-panel-sticky-save-lit");
    panel.saveButton->timerCallback();
    const auto darkFace = paintedOnBlack (panel).getPixelAt (save.getX() + 8, save.getY() + 6);
    saveScreenshot (paintedOnBlack (panel), "scene-panel-sticky-save-dark");
    // The lit face must be at least 60 greener than the dark face.
    EXPECT_GT (litFace.getGreen(), darkFace.getGreen() + 60);
    EXPECT_TRUE (near (darkFace, juce::Colour (0xff505050)));
    EXPECT_TRUE (panel.slotButtons[5]->isEnabled()) << "an empty slot takes a save";

    panel.eraseButton->onClick();
    EXPECT_EQ (panel.state.panelMode, SnapshotState::eraseMode);
    // Erase mode disables empty slots, unlike save mode.
    EXPECT_FALSE (panel.slotButtons[5]->isEnabled());
    saveScreenshot (paintedOnBlack (panel), "scene-panel-erase");

    panel.pageButtons[8]->onClick();
    // On the utility page a slot click leaves erase mode; slot 0 is "0 dB".
    panel.slotButtons[0]->onClick();   // "0 dB" leaves erase mode
    EXPECT_EQ (panel.state.panelMode, SnapshotState::loadMode);
    const auto utility = panel.slotButtons[1]->getBounds();
    EXPECT_TRUE (near (paintedOnBlack (panel).getPixelAt (utility.getX() + 6, utility.getY() + 5), juce::Colour (0xff004444)));
    saveScreenshot (paintedOnBlack (panel), "scene-panel-utility");
}
