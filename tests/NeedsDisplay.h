#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

/** True where no display exists at all (DISPLAY unset): the one case in which a test that needs a display
    may skip. With DISPLAY set, a window that cannot be made is the test's failure, never a skip. */
inline bool noDisplayAtAll()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty();
}

/** Skips the current test where no display exists at all; the first line of a test that needs one. */
#define BRISVANE_SKIP_WHERE_NO_DISPLAY_EXISTS() \
    do { if (noDisplayAtAll()) GTEST_SKIP() << "needs an X display (run under xvfb-run -a)"; } while (false)
