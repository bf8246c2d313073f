#pragma once

#include <juce_core/juce_core.h>

/**
    The test that outside text is well-formed UTF-8 before JUCE's string classes see it.

    JUCE's own test lets through overlong sequences that its string copy then sizes and writes
    differently, so text from a pipe or a file is checked here first.
*/
class StrictUtf8
{
public:
    /** True for well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF. */
    static bool isValid (const juce::uint8* text, size_t length) noexcept;
};
