/*
 * Checks that a byte range is well-formed UTF-8: each sequence must be complete, use its shortest
 * form, and encode a Unicode scalar value, so stray continuation bytes and surrogates are
 * rejected.
 */
#include "StrictUtf8.h"

bool StrictUtf8::isValid (const juce::uint8* text, size_t length) noexcept
{
    for (size_t i = 0; i < length;)
    {
        const auto lead = text[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint32 minimum = 0, codePoint = 0;

        if      ((lead & 0xE0) == 0xC0) { extra = 1; minimum = 0x80;    codePoint = lead & 0x1Fu; }
        else if ((lead & 0xF0) == 0xE0) { extra = 2; minimum = 0x800;   codePoint = lead & 0x0Fu; }
        else if ((lead & 0xF8) == 0xF0) { extra = 3; minimum = 0x10000; codePoint = lead & 0x07u; }
        else return false;

        // The lead needs that many bytes after it; a two-byte lead in the last position (length -
        // i == 1) fails.
        if (length - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = text[i + k];

            if ((next & 0xC0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }

        // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values above U+10FFFF and
        // surrogates.
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;

        i += extra + 1;
    }

    return true;
}
