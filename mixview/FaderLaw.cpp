/*
 * Builds the fader law's two lookup tables from the breakpoint tables. Each travel position is
 * mapped to a level by linear interpolation between neighbouring breakpoints, and that table is
 * then inverted into a step-per-level table with its gaps filled.
 */
#include "mixview/FaderLaw.h"

namespace
{
    constexpr juce::uint16 breakpointPositions[FaderLaw::numBreakpoints] =
    {
        1000, 950, 921, 876, 831, 794, 739, 686, 636, 585,
         548, 520, 492, 469, 437, 410, 387, 368, 340, 313,
         285, 268, 245, 224, 203, 184, 140, 110,  62,   4
    };

    constexpr double breakpointDecibels[FaderLaw::numBreakpoints] =
    {
         0,  2,  4,  6,  8, 10, 12, 14, 16, 18,
        20, 22, 24, 26, 28, 30, 32, 34, 36, 38,
        40, 42, 44, 46, 48, 50, 55, 60, 80, 100
    };
}

FaderLaw::FaderLaw()
{
    for (int k = 0; k < numBreakpoints; ++k)
        faderBreakpoints[(size_t) k] = breakpointPositions[k];

    faderBreakpoints[numBreakpoints] = (juce::uint16) maxLevel;

    const auto& bp = faderBreakpoints;
    const auto* dB = breakpointDecibels;

    // Position p is stored at step 1023 - p, so the top of the travel is step 0. Positions at or
    // above the first breakpoint (1000) read level 0, and those below the last one (4) find no
    // segment and read 1023.
    for (int p = maxLevel; p >= 0; --p)
    {
        int level = 0;

        if (p < bp[0])
        {
            int segment = -1;

            for (int k = 0; k < numBreakpoints - 1; ++k)
            {
                if (bp[(size_t) k] > p && p >= bp[(size_t) k + 1])
                {
                    segment = k;
                    break;
                }
            }

            if (segment < 0)
            {
                level = bp[numBreakpoints];
            }
            else
            {
                // Interpolated attenuation rounded to the nearest tenth of a decibel, a half going up;
                // the order of operations is kept so that every position reads as it always has.
                const auto k = (size_t) segment;
                // For p 960 in the first segment: 40 * 2 / 50 = 1.6 dB, then (160 + 5) / 10 =
                // 16.5, truncated to 16 tenths and stored at step 63.
                double i = (double) (bp[k] - p) * (dB[k + 1] - dB[k]);
                i = i / (double) (bp[k] - bp[k + 1]);
                i = i * 100.0;
                i = i + 5.0;
                i = i / 10.0;
                level = (int) (dB[k] * 10.0) + (int) i;
            }
        }

        levelByStep[(size_t) (maxLevel - p)] = (juce::uint16) clampLevel (level);
    }

    // Each level takes the step where it first appears; levels never fall as the step rises, so
    // that is the lowest step showing it.
    for (int s = 0; s < numEntries; ++s)
        if (s == 0 || levelByStep[(size_t) s] != levelByStep[(size_t) s - 1])
            stepByLevel[levelByStep[(size_t) s]] = (juce::uint16) s;

    for (int j = 1; j < numEntries; ++j)
    {
        // A zero entry marks a level no step showed and takes the previous level's step, while
        // level 0 keeps step 0; levels from 1001 up are all drawn at step 1020.
        if (stepByLevel[(size_t) j] == 0)
            stepByLevel[(size_t) j] = stepByLevel[(size_t) j - 1];

        if (j >= 1001)
            stepByLevel[(size_t) j] = 1020;
    }
}

float FaderLaw::levelToPercent (int level) const noexcept
{
    const auto step = (float) stepByLevel[(size_t) clampLevel (level)];
    // Step 0 gives 1023 * 100 / 1024, about 99.9 percent, and step 1023 gives 0; level 16 at step
    // 63 gives 93.75.
    return juce::jmax (0.0f, (1023.0f - step) * 100.0f * (1.0f / 1024.0f));
}
