#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    What the release checker takes from the release server's answer to the latest-release request: the
    release's tag and its first firmware asset.

    The answer is outside input: it is read only when it is well-formed UTF-8 without NUL within maxSize bytes whose
    brackets nest no deeper than maxNestingDepth and whose numbers have at most maxNumberDigits digits in a
    row (see OutsideJson), so a broken or hostile server can neither exhaust memory, nor run the JSON reader
    off the end of its thread's stack, nor overflow the reader's integer arithmetic.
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

    /** The release's "tag_name". */
    juce::String tagName;

    /** "name" and "browser_download_url" of the first asset whose name ends in ".hex" or ".bin" (in any
        letter case); both empty when the release has none. */
    juce::String assetName;
    juce::String downloadUrl;

    /** Reads an answer: nothing unless it is a JSON object with both "tag_name" and "assets". */
    static std::optional<ReleaseListing> parse (const void* data, size_t numBytes);
};
