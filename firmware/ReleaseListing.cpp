/*
 * Turns the answer to the latest-release request into a ReleaseListing only after two byte scans
 * limit what juce::JSON::parse is given. The first requires strict UTF-8. The second bounds
 * bracket depth and digit runs outside strings. Only then is the JSON read for the tag and the
 * first ".hex" or ".bin" asset.
 */
#include "firmware/ReleaseListing.h"

std::optional<ReleaseListing> ReleaseListing::parse (const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);

    // The size test comes first, so an answer above maxSize is refused without being scanned.
    if (bytes == nullptr || numBytes == 0 || numBytes > (size_t) maxSize
        || ! isStrictUtf8 (reinterpret_cast<const juce::uint8*> (bytes), numBytes)
        || ! isWithinReaderLimits (bytes, numBytes))
        return {};

    // numBytes is at most maxSize here, so the cast to int cannot overflow.
    const auto document = juce::JSON::parse (juce::String::fromUTF8 (bytes, (int) numBytes));
    auto* object = document.getDynamicObject();

    if (object == nullptr || ! object->hasProperty ("tag_name") || ! object->hasProperty ("assets"))
        return {};

    ReleaseListing listing;
    listing.tagName = object->getProperty ("tag_name").toString();

    if (auto* assets = object->getProperty ("assets").getArray())
    {
        for (auto& asset : *assets)
        {
            const auto name = asset["name"].toString();

            if (name.endsWithIgnoreCase (".hex") || name.endsWithIgnoreCase (".bin"))
            {
                listing.assetName = name;
                listing.downloadUrl = asset["browser_download_url"].toString();
                break;
            }
        }
    }

    return listing;
}

bool ReleaseListing::isWithinReaderLimits (const char* text, size_t numBytes) noexcept
{
    int depth = 0, digitsInRow = 0;
    bool inString = false, inExponent = false;

    for (size_t i = 0; i < numBytes; ++i)
    {
        const auto c = text[i];

        if (inString)
        {
            // A backslash skips the escaped character, so an escaped quote does not end the
            // string; the loop's increment then steps past it.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;

            continue;
        }

        const auto isDigit = [] (char x) { return x >= '0' && x <= '9'; };

        if (isDigit (c))
        {
            // For example, a run of 19 digits is refused, and an exponent is refused at its fifth
            // digit, as in 1e12345.
            if (++digitsInRow > (inExponent ? maxExponentDigits : maxNumberDigits))
                return false;

            continue;
        }

        const auto signOfExponent = inExponent && digitsInRow == 0 && (c == '+' || c == '-');

        if (! signOfExponent)
            inExponent = (c == 'e' || c == 'E') && i > 0 && (isDigit (text[i - 1]) || text[i - 1] == '.');

        digitsInRow = 0;

        if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxNestingDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            // Depth is only lowered here; brackets that do not balance are left for the JSON
            // reader to refuse.
            --depth;
        }
    }

    return true;
}

bool ReleaseListing::isStrictUtf8 (const juce::uint8* text, size_t numBytes) noexcept
{
    for (size_t i = 0; i < numBytes;)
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

        // Too few bytes remain for the sequence; for example, 0xE2 as the last byte leaves 1, not
        // above 2.
        if (numBytes - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = text[i + k];

            if ((next & 0xC0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }

        // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80.
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;

        i += extra + 1;
    }

    return true;
}
