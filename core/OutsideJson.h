#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <optional>

/**
    The guard in front of JUCE's JSON reader for JSON that comes from outside: files, servers, pipes.

    The reader nests arrays and objects by recursion, so a deep document can run it off the end of its
    thread's stack; it gathers a number's integer digits in a 64-bit integer and an exponent's digits in
    an int, neither checked for overflow; and JUCE's own UTF-8 check lets through overlong forms that its
    string copy then sizes differently. Text is handed to the reader only when it is strict UTF-8 without
    NUL and, outside its strings, stays within the caller's Limits.
*/
class OutsideJson
{
public:
    /** How far outside JSON may go; each reader sets them to what its own documents need. */
    struct Limits
    {
        /** The deepest nesting of arrays and objects. */
        int maxDepth = 32;

        /** The longest run of digits that is not a fraction or an exponent. */
        int maxIntegerDigits = 18;

        /** The longest run of digits straight after a decimal point. */
        int maxFractionDigits = 18;

        /** Texts may hold a NUL (the escape \u0000), read as JsonNul::standIn; otherwise the reader
            refuses the document. */
        bool nulInTexts = false;
    };

    /** No fraction is too long: the reader takes the digits after a point by way of its double reader,
        which keeps only the significant ones. */
    static constexpr int unlimitedDigits = std::numeric_limits<int>::max();

    /** The most digits of a number's exponent for every reader: the reader counts them in an int, and no
        finite double needs more than three. */
    static constexpr int maxExponentDigits = 4;

    /** True for well-formed UTF-8 without NUL: no overlong forms, no surrogates, nothing above U+10FFFF. */
    static bool isPlainText (const void* data, size_t size) noexcept;

    /** True when the text is plain text (see isPlainText) whose brackets, outside strings, nest no deeper
        than the limits allow, whose digit runs are no longer than the limits allow, and in which every
        minus sign outside a string comes straight before a digit. Strings are in double or single quotes,
        as the reader takes both. */
    static bool isSafeForJuceReader (const void* data, size_t size, const Limits& limits) noexcept;

    /** Parses the text when it is no larger than maxSize bytes, is safe for the reader and holds a JSON
        object (not an array: var::isObject() is true for both); nothing otherwise. A NUL in its texts is
        read as the limits say. */
    static std::optional<juce::var> parseObject (const void* data, size_t size, size_t maxSize, const Limits& limits);
};
