#include <gtest/gtest.h>
#include "mixview/BankComponent.h"
#include "MixViewTestSupport.h"

using R = juce::Rectangle<int>;

namespace
{
    bool takesClicks (juce::Component& c)
    {
        bool self = false, children = false;
        c.getInterceptsMouseClicks (self, children);
        return self && children;
    }
}

TEST (BankComponent, NormalLayoutStrips)
{
    BankComponent bank (3, false);
    bank.layOut (539.8f, 600.0f);

    EXPECT_EQ (bank.largeFaderModeLabels[0]->getBounds(), R (0, 15, 50, 150));
    EXPECT_EQ (bank.largeFaders[0]->getBounds(), R (0, 165, 50, 230));
    EXPECT_EQ (bank.largeCutLabels[0]->getY(), 395);
    EXPECT_EQ (bank.largeCutLabels[0]->getBottom(), 455);
    EXPECT_EQ (bank.largeCutModeLabels[0]->getBounds(), R (0, 455, 50, 25));
    EXPECT_EQ (bank.largeFaders[7]->getX(), 489);

    // Channels 24..31, numbered 25..32, no switches, no small faders, no titles column.
    EXPECT_EQ (bank.largeFaders[0]->channel, 24);
    EXPECT_EQ (bank.largeCutLabels[7]->number, 32);
    EXPECT_EQ (bank.largeCutLabels[0]->number, 25);
    EXPECT_TRUE (bank.smallFaders.isEmpty());
    EXPECT_EQ (bank.automationStrips.size(), 8);
    EXPECT_EQ (bank.automationStrips[0], nullptr);
    EXPECT_EQ (bank.automationTitles.getParentComponent(), nullptr);
    EXPECT_EQ (bank.getTitle(), "4");
}

TEST (BankComponent, ExtendedLayoutStrips)
{
    BankComponent bank (1, true);
    bank.layOut (107.96f, 1000.0f);

    EXPECT_EQ (bank.automationStrips[0]->getBounds(), R (0, 25, 10, 195));
    EXPECT_EQ (bank.switchModeLabels[0]->getBounds(), R (0, 220, 10, 5));
    EXPECT_EQ (bank.smallFaderModeLabels[0]->getBounds(), R (0, 245, 10, 20));
    EXPECT_EQ (bank.smallFaders[0]->getBounds(), R (0, 265, 10, 168));
    EXPECT_EQ (bank.smallCutLabels[0]->getBounds(), R (-1, 433, 12, 12));
    EXPECT_EQ (bank.smallCutModeLabels[0]->getBounds(), R (0, 445, 10, 5));
    EXPECT_EQ (bank.largeFaderModeLabels[0]->getBounds(), R (0, 515, 10, 30));
    EXPECT_EQ (bank.largeFaders[0]->getBounds(), R (0, 545, 10, 228));
    EXPECT_EQ (bank.largeCutLabels[0]->getBounds(), R (-1, 773, 12, 12));
    EXPECT_EQ (bank.largeCutModeLabels[0]->getBounds(), R (0, 785, 10, 5));

    EXPECT_EQ (bank.largeCutLabels[0]->number, 1);
    EXPECT_EQ (bank.smallCutLabels[7]->number, 8);
    EXPECT_EQ (bank.automationStrips[2]->channel, 10);
    EXPECT_EQ (bank.automationTitles.titles[8], "FX 6 ");
    EXPECT_EQ (bank.automationTitles.getParentComponent(), &bank);
    EXPECT_EQ (bank.extraSmallFader, nullptr);
    EXPECT_EQ (bank.getTitle(), "2");
}

TEST (BankComponent, ExtendedBankZeroIsTheMStrips)
{
    BankComponent bank (0, true);
    bank.layOut (107.96f, 1000.0f);

    ASSERT_NE (bank.extraSmallFader, nullptr);
    EXPECT_EQ (bank.extraSmallFader->getBounds(), R (0, 245, 10, 225));
    EXPECT_EQ (bank.extraSmallFader->theme, FaderSlider::grey);
    EXPECT_EQ (bank.largeCutLabels[3]->caption, "M");
    EXPECT_EQ (bank.smallFaders.size(), 8);
    EXPECT_EQ (bank.smallFaders[0], nullptr);
    EXPECT_EQ (bank.automationStrips[0], nullptr);
    EXPECT_EQ (bank.getTitle(), "G");
}

TEST (BankComponent, SwitchPressIsReportedWithoutChangingTheSwitch)
{
    BankComponent bank (2, true);
    int messages = 0;

    struct Counter : juce::ChangeListener
    {
        int& n;
        explicit Counter (int& count) : n (count) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++n; }
    } counter (messages);

    bank.addChangeListener (&counter);
    auto* strip = bank.automationStrips[4];
    auto press = [&] (int k) { strip->buttons[k]->mouseDown (mixtest::mouseEvent (*strip->buttons[k], {}, {})); };

    press (3);
    press (5);
    EXPECT_EQ (bank.lastEventChannel, 20);
    EXPECT_EQ (bank.lastEventSwitch, 5);
    EXPECT_TRUE (bank.lastEventState);
    EXPECT_FALSE (strip->buttons[5]->state);

    // Two presses before delivery arrive as one message, carrying the second.
    ASSERT_TRUE (mixtest::pumpUntil ([&] { return messages > 0; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (messages, 1);
    bank.removeChangeListener (&counter);
}

TEST (BankComponent, DragStateMachine)
{
    BankComponent bank (0, false);
    bank.setSize (100, 400);
    std::vector<juce::Point<float>> hooked;
    bank.onDrag = [&] (BankComponent* b, const juce::MouseEvent& e) { EXPECT_EQ (b, &bank); hooked.push_back (e.position); };

    const juce::Point<float> down (50, 50);
    auto at = [&] (float dx, float dy) { return mixtest::mouseEvent (bank, down + juce::Point<float> (dx, dy), down, true); };

    // Out of drag mode nothing happens, and the children take the mouse.
    bank.mouseDown (at (0, 0));
    bank.mouseDrag (at (40, 0));
    EXPECT_FALSE (bank.mousePressed);
    EXPECT_TRUE (hooked.empty());

    bank.setDragEnabled (true);
    bool self = true, children = true;
    bank.largeFaders[0]->getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self || children);

    struct Step { const char* what; std::function<void()> act; bool pressed, dragging; size_t hooks; };
    const Step steps[] = {
        { "press",                    [&] { bank.mouseDown (at (0, 0)); },  true,  false, 0 },
        { "5 px is no drag",          [&] { bank.mouseDrag (at (3, 4)); },  true,  false, 0 },
        { "6 px starts it",           [&] { bank.mouseDrag (at (6, 0)); },  true,  true,  1 },
        { "farther is passed on",     [&] { bank.mouseDrag (at (30, 0)); }, true,  true,  2 },
        { "back near the press: kept", [&] { bank.mouseDrag (at (2, 0)); }, true,  true,  2 },
        { "release ends it",          [&] { bank.mouseUp (at (30, 0)); },   false, false, 2 },
        { "a short press",            [&] { bank.mouseDown (at (0, 0)); },  true,  false, 2 },
        { "released early",           [&] { bank.mouseUp (at (2, 2)); },    false, false, 2 },
        { "press again",              [&] { bank.mouseDown (at (0, 0)); },  true,  false, 2 },
        { "drag",                     [&] { bank.mouseDrag (at (0, 10)); }, true,  true,  3 },
        { "drag mode off ends it",    [&] { bank.setDragEnabled (false); }, false, false, 3 },
        { "later drags do nothing",   [&] { bank.mouseDrag (at (0, 40)); }, false, false, 3 },
    };

    for (const auto& step : steps)
    {
        step.act();
        EXPECT_EQ (bank.mousePressed, step.pressed) << step.what;
        EXPECT_EQ (bank.isDragging, step.dragging) << step.what;
        EXPECT_EQ (hooked.size(), step.hooks) << step.what;
    }

    EXPECT_TRUE (takesClicks (*bank.largeFaders[0]));
}

TEST (BankComponent, DragLookShowsTheTitleAndTheVeil)
{
    BankComponent bank (0, false);
    bank.setSize (100, 400);
    bank.setDragEnabled (true);
    const juce::Point<float> down (50, 50);
    bank.mouseDown (mixtest::mouseEvent (bank, down, down));
    bank.mouseDrag (mixtest::mouseEvent (bank, down + juce::Point<float> (10, 0), down, true));

    const auto image = mixtest::render (bank);
    // The dragging veil lightens the space between the strips, where no child paints.
    const auto between = image.getPixelAt (1, 2);
    EXPECT_GT (between.getAlpha(), 0);

    // The title "1" stands in the bottom quarter, over the strips' free bottom fifth.
    int bright = 0;
    for (int y = 322; y < 400; ++y)
        for (int x = 20; x < 80; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f && image.getPixelAt (x, y).getAlpha() > 0x80)
                ++bright;
    EXPECT_GT (bright, 20);
}
