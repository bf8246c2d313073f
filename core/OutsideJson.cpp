#include "core/OutsideJson.h"
#include "core/JsonNul.h"
#include "link/StrictUtf8.h"

#include <cstring>

bool OutsideJson::isPlainText (const void* data, size_t size) noexcept
{
    if (size == 0)
        return true;

    return data != nullptr && std::memchr (data, 0, size) == nullptr
        && StrictUtf8::isValid (static_cast<const juce::uint8*> (data), size);
}

bool OutsideJson::isSafeForJuceReader (const void* data, size_t size, const Limits& limits) noexcept
{
    if (! isPlainText (data, size))
        return false;

    const auto* text = static_cast<const juce::uint8*> (data);
    const auto isDigit = [] (juce::uint8 c) { return c >= '0' && c <= '9'; };

    bool escaped = false, inExponent = false;
    juce::uint8 quote = 0;   // the quote that opened the string we are in, or 0
    int depth = 0, digits = 0, maxDigits = 0;

    for (size_t i = 0; i < size; ++i)
    {
        const auto c = text[i];

        if (quote != 0)
        {
            if (escaped)            escaped = false;
            else if (c == '\\')     escaped = true;
            else if (c == quote)    quote = 0;

            continue;
        }

        if (isDigit (c))
        {
            if (digits++ == 0)
                maxDigits = inExponent ? maxExponentDigits
                                       : (i > 0 && text[i - 1] == '.') ? limits.maxFractionDigits
                                                                       : limits.maxIntegerDigits;

            if (digits > maxDigits)
                return false;

            continue;
        }

        // The sign of an exponent keeps the exponent going; anything else ends the run of digits.
        const bool signOfExponent = inExponent && digits == 0 && (c == '+' || c == '-');

        if (! signOfExponent)
            inExponent = (c == 'e' || c == 'E') && i > 0 && (isDigit (text[i - 1]) || text[i - 1] == '.');

        digits = 0;

        // The reader takes whatever follows a minus sign as a number's first digit and then gathers the
        // digits after it, so a minus before a quote would hide a number's digits as a string's.
        if (c == '-' && (i + 1 == size || ! isDigit (text[i + 1])))
            return false;

        // The reader takes texts in single quotes as well as in double quotes.
        if (c == '"' || c == '\'')
            quote = c;
        else if ((c == '[' || c == '{') && ++depth > limits.maxDepth)
            return false;
        else if (c == ']' || c == '}')
            --depth;
    }

    return true;
}

std::optional<juce::var> OutsideJson::parseObject (const void* data, size_t size, size_t maxSize, const Limits& limits)
{
    if (data == nullptr || size == 0 || size > maxSize || size > (size_t) std::numeric_limits<int>::max()
        || ! isSafeForJuceReader (data, size, limits))
        return {};

    auto text = juce::String::fromUTF8 (static_cast<const char*> (data), (int) size);

    // The reader refuses a NUL in a text: it stands for the end of its input.
    if (limits.nulInTexts && ::memmem (data, size, "\\u0000", 6) != nullptr)
    {
        juce::MemoryBlock copy (data, size);

        if (JsonNul::replaceEscapedNuls (static_cast<char*> (copy.getData()), size))
            text = juce::String::fromUTF8 (static_cast<const char*> (copy.getData()), (int) size);
    }

    juce::var parsed;

    if (juce::JSON::parse (text, parsed).failed() || parsed.getDynamicObject() == nullptr)
        return {};

    return parsed;
}
