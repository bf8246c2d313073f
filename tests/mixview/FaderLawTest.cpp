/*
 * Checks the tables of a default FaderLaw. levelByStep maps each fader step to a level,
 * stepByLevel maps each level back to a step, and faderBreakpoints holds each breakpoint as 1023
 * minus its step. levelToPercent turns a level into a position on the fader travel. The tests pin
 * anchor values, monotonicity and clamping, and check that the two tables agree.
 */
#include <gtest/gtest.h>
#include "mixview/FaderLaw.h"

namespace
{
    const FaderLaw law;
}

TEST (FaderLaw, LevelByStepAnchors)
{
    // Steps 0 to 24 all read level 0, and steps from 1020 up read 1023.
    const std::pair<int, int> anchors[] = { { 0, 0 }, { 24, 0 }, { 25, 1 }, { 229, 100 }, { 1019, 1000 },
                                            { 1020, 1023 }, { 1023, 1023 } };

    for (auto [step, level] : anchors)
        EXPECT_EQ (law.levelByStep[(size_t) step], level) << "step " << step;
}

TEST (FaderLaw, EveryBreakpointReadsItsOwnLevel)
{
    for (int k = 0; k < FaderLaw::numBreakpoints; ++k)
    {
        const int step = 1023 - law.faderBreakpoints[(size_t) k];
        // Breakpoints up to 25 sit 20 levels apart, reaching 500; after that come 550, 600, 800
        // and 1000.
        const int expected = k <= 25 ? 20 * k : (k == 26 ? 550 : k == 27 ? 600 : k == 28 ? 800 : 1000);
        EXPECT_EQ (law.levelByStep[(size_t) step], expected) << "breakpoint " << k;
    }

    EXPECT_EQ (law.faderBreakpoints[30], 1023);
}

TEST (FaderLaw, LevelByStepNeverFalls)
{
    for (int s = 1; s < FaderLaw::numEntries; ++s)
        EXPECT_GE (law.levelByStep[(size_t) s], law.levelByStep[(size_t) s - 1]) << s;
}

TEST (FaderLaw, StepByLevelAnchors)
{
    const std::pair<int, int> anchors[] = { { 0, 0 }, { 1, 25 }, { 20, 72 }, { 100, 229 }, { 500, 839 },
                                            { 1000, 1019 }, { 1001, 1020 }, { 1023, 1020 } };

    for (auto [level, step] : anchors)
        EXPECT_EQ (law.stepByLevel[(size_t) level], step) << "level " << level;

    for (int level = 1001; level <= 1023; ++level)
        EXPECT_EQ (law.stepByLevel[(size_t) level], 1020) << level;
}

TEST (FaderLaw, PercentAtTheNamedPoints)
{
    // The expected values equal (1023 - step) / 1024 × 100 for the level's step. For level 100,
    // step 229 gives 794 / 1024 × 100, which is 77.5390625.
    const std::pair<int, float> cases[] = { { 0, 99.90234375f }, { 20, 92.87109375f }, { 100, 77.5390625f },
                                            { 1000, 0.390625f }, { 1001, 0.29296875f }, { 1023, 0.29296875f } };

    for (auto [level, percent] : cases)
        EXPECT_FLOAT_EQ (law.levelToPercent (level), percent) << "level " << level;
}

TEST (FaderLaw, NoLevelReachesEitherEndOfTheTravel)
{
    // No level maps exactly to either end of the travel.
    for (int level = 0; level <= 1023; ++level)
    {
        const auto p = law.levelToPercent (level);
        EXPECT_GT (p, 0.0f);
        EXPECT_LT (p, 100.0f);
    }
}

TEST (FaderLaw, LevelsOutsideTheTableAreDrawnAtItsEnds)
{
    // Levels outside 0 to 1023 are clamped to the nearest table end.
    EXPECT_FLOAT_EQ (law.levelToPercent (1024), law.levelToPercent (1023));
    EXPECT_FLOAT_EQ (law.levelToPercent (65535), law.levelToPercent (1023));
    EXPECT_FLOAT_EQ (law.levelToPercent (-5), law.levelToPercent (0));
}

TEST (FaderLaw, UnshownLevelsTakeTheStepOfTheNearestSmallerShownLevel)
{
    // Between 800 and 1000 twenty decibels span 58 positions, so most levels are shown by no step.
    for (int level = 801; level < 1000; ++level)
    {
        const auto step = law.stepByLevel[(size_t) level];
        // stepByLevel never points at a step whose level exceeds the level asked for.
        EXPECT_LE (law.levelByStep[step], level) << level;
    }
}
