#pragma once

#include <juce_core/juce_core.h>
#include <array>

/**
    The conversion between the hardware's fader levels and the positions the mix view draws.

    A level counts tenths of a decibel of attenuation from the top of the travel (0 top, 100 unity,
    1023 bottom). The travel has 1024 positions; 30 breakpoints pair positions with decibel values,
    and the positions between them are interpolated once, at construction, into two lookup tables.
    Every lookup afterwards is one table read, so the display timer can convert 96 channels cheaply.

    Plain data with no window: the bank panels hold one each and the tests check it directly.
*/
class FaderLaw
{
public:
    /** Entries of each table: levels and steps both run 0..1023. */
    static constexpr int numEntries = 1024;

    /** The highest level and the highest step. */
    static constexpr int maxLevel = numEntries - 1;

    /** Number of breakpoints of the law. */
    static constexpr int numBreakpoints = 30;

    /** Builds both tables. */
    FaderLaw();

    /** The level shown at each step of the travel (0 = top, 1023 = bottom); non-decreasing. */
    std::array<juce::uint16, numEntries> levelByStep {};

    /** The step at which each level is drawn: the highest step that shows it, or for a level no step
        shows, the step of the nearest smaller one. */
    std::array<juce::uint16, numEntries> stepByLevel {};

    /** Travel positions (0 bottom, 1023 top) of the breakpoints, falling; the last entry, 1023, is the
        level given to the positions below the lowest breakpoint. */
    std::array<juce::uint16, numBreakpoints + 1> faderBreakpoints {};

    /** The travel position in percent of 1024 positions at which a level is drawn.
        Levels above 1023 are drawn as 1023, so the table is never read past its end. */
    float levelToPercent (int level) const noexcept;

    /** A level limited to the table's range. */
    static int clampLevel (int level) noexcept   { return juce::jlimit (0, maxLevel, level); }
};
