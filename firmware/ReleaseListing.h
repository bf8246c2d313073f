#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    What the release checker takes from the release server's answer to the latest-release request: the
    release's tag and its first firmware asset.

    The answer is outside input: it is read only when it is well-formed UTF-8 within maxSize bytes whose
    brackets nest no deeper than maxNestingDepth and whose numbers have at most maxNumberDigits digits in a
    row and maxExponentDigits in an exponent, so a broken or hostile server can neither exhaust memory, nor run the JSON reader (which recurses
    once per level) off the end of its thread's stack, nor overflow the reader's integer arithmetic.
*/
class ReleaseListing
{
public:
    /** No real listing comes near this size; an answer beyond it is refused unread. */
    static constexpr int maxSize = 1024 * 1024;

    /** Deeper than any listing the server writes. */
    static constexpr int maxNestingDepth = 64;

    /** The most digits in a row, outside texts, that the JSON reader's 64-bit integers hold. */
    static constexpr int maxNumberDigits = 18;

    /** The most digits of a number's exponent, which the reader counts in an int. */
    static constexpr int maxExponentDigits = 4;

    /** The release's "tag_name". */
    juce::String tagName;

    /** "name" and "browser_download_url" of the first asset whose name ends in ".hex" or ".bin" (in any
        letter case); both empty when the release has none. */
    juce::String assetName;
    juce::String downloadUrl;

    /** Reads an answer: nothing unless it is a JSON object with both "tag_name" and "assets". */
    static std::optional<ReleaseListing> parse (const void* data, size_t numBytes);

    /** True when, outside its strings, the JSON text's brackets nest no deeper than maxNestingDepth and
        no run of digits is longer than maxNumberDigits, or maxExponentDigits in an exponent. */
    static bool isWithinReaderLimits (const char* text, size_t numBytes) noexcept;

    /** True for well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF. */
    static bool isStrictUtf8 (const juce::uint8* text, size_t numBytes) noexcept;
};
