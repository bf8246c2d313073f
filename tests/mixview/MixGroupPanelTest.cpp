/*
 * Checks the mix page's group manager. Clicks on its list buttons, trash and save raise page
 * actions, and the helper feeds those actions through a fresh ConsoleCore to read back what the
 * core queues. Each test builds its own page, clicks, then drains the page's action queue through
 * queuedRegister38Values, so each assertion sees register values in the order the core queued
 * them. The last test paints a lone plus button and samples its pixels to check the marked look.
 */
#include <gtest/gtest.h>

#include "ClickSupport.h"
#include "PaintedImage.h"
#include "core/ConsoleCore.h"
#include "mixview/MixViewComponent.h"

using namespace mixviewtest;

namespace
{
    /** What the core queues for each group-manager action the page reported, as register 38 values. */
    std::vector<int> queuedRegister38Values (MixViewComponent& page)
    {
        // A fresh core on each call, so values queued by an earlier call never leak into this one.
        ConsoleCore core;
        PageAction action;

        // Popping drains the page's queue, which the later isEmpty checks rely on.
        while (page.pageActions.pop (action))
        {
            // Every action arriving here must carry code 5. Missing params fall back to event -1
            // and zero steps.
            EXPECT_EQ (action.code, 5);
            core.queueGroupEvent (action.params.getWithDefault ("event", -1), action.params.getWithDefault ("groupSteps", 0),
                                  action.params.getWithDefault ("linkSteps", 0));
        }

        std::vector<int> values;
        circularBuffer::Entry entry;

        // Only register 38 entries are expected. Values keep queue order, so a test can compare
        // whole sequences such as { 0, 1, 16 }.
        while (core.configQueue.pop (entry))
        {
            EXPECT_EQ (entry.reg, 38);
            values.push_back (entry.value);
        }

        return values;
    }
}

TEST (MixGroupPanel, FirstSelectionsEnterTheModeAndStepBack)
{
    MixViewComponent page;
    auto& manager = page.groupManager;

    // The first click on the plus button gives the manager action code 0, and the core turns it
    // into the three values 0, 1, 16.
    click (manager.groupsList.getButton (0));
    EXPECT_EQ (manager.actionCode, 0);
    EXPECT_EQ (queuedRegister38Values (page), (std::vector<int> { 0, 1, 16 }));

    // A second click on the plus button raises nothing.
    click (manager.groupsList.getButton (0));
    EXPECT_TRUE (page.pageActions.isEmpty());

    click (manager.linksList.getButton (0));
    // The links list yields 0, 2, 16, which differs from the groups list only in the middle value.
    EXPECT_EQ (queuedRegister38Values (page), (std::vector<int> { 0, 2, 16 }));
}

TEST (MixGroupPanel, OnlyThePlusButtonSelects)
{
    MixViewComponent page;

    // Starting at 1 skips the plus button at index 0, so every other button is clicked once.
    for (int i = 1; i < GroupList::numButtons; ++i)
        click (page.groupManager.groupsList.getButton (i));

    EXPECT_EQ (page.groupManager.groupsList.selectedIndex, -1);
    EXPECT_TRUE (page.pageActions.isEmpty());
}

TEST (MixGroupPanel, ASecondClickBeforeTheCoreReadsKeepsTheFirstsStep)
{
    MixViewComponent page;
    auto& plus = page.groupManager.groupsList.getButton (0);

    // Both clicks happen before the core's change callback runs; the first keeps its step back.
    plus.onClick();
    // Both onClick calls queue their actions before anything is drained. The result still equals a
    // single click, so the second call adds nothing.
    plus.onClick();
    EXPECT_EQ (queuedRegister38Values (page), (std::vector<int> { 0, 1, 16 }));
}

TEST (MixGroupPanel, TrashActsOnTheGroupsFirstAndMarksTheSelection)
{
    MixViewComponent page;
    auto& manager = page.groupManager;

    // With nothing selected, trash raises no action at all.
    manager.trashClicked();
    EXPECT_TRUE (page.pageActions.isEmpty());

    manager.linksList.buttonClicked (0);
    // This drain throws away the values from selecting, so the next drain holds only what trash
    // queued.
    queuedRegister38Values (page);
    click (manager.getTrashButton());
    EXPECT_EQ (manager.actionCode, 5);
    EXPECT_EQ (queuedRegister38Values (page), std::vector<int> { 53 });
    EXPECT_TRUE (manager.linksList.getButton (0).isMarked);

    manager.groupsList.buttonClicked (0);
    queuedRegister38Values (page);
    click (manager.getTrashButton());
    EXPECT_EQ (queuedRegister38Values (page), std::vector<int> { 50 });
    EXPECT_TRUE (manager.groupsList.getButton (0).isMarked);

    // Trash then Save before the core runs: both reach it, in order.
    manager.trashClicked();
    manager.saveClicked();
    EXPECT_EQ (queuedRegister38Values (page), (std::vector<int> { 50, 48 }));
}

TEST (MixGroupPanel, SaveWorksWithNothingSelected)
{
    MixViewComponent page;
    // Save needs no selection and reaches the core as the single value 48.
    click (page.groupManager.getSaveButton());
    EXPECT_EQ (page.groupManager.actionCode, 6);
    EXPECT_EQ (queuedRegister38Values (page), std::vector<int> { 48 });
}

TEST (MixGroupPanel, MarkedPlusButtonIsOutlinedWithASmallGreyPlus)
{
    GroupButton button;
    button.isPlusButton = true;
    button.isMarked = true;
    button.setSize (25, 25);

    // The centre pixel must be exactly 0xffcccccc grey, while a pixel near the left edge at (2,
    // 12) must be bright, which is where the outline lies.
    const auto image = paintedOnClear (button);
    EXPECT_EQ (image.getPixelAt (12, 12), juce::Colour (0xffcccccc));
    EXPECT_GT (image.getPixelAt (2, 12).getBrightness(), 0.8f);
}
