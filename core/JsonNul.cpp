#include "core/JsonNul.h"

#include <cstring>

juce::String JsonNul::shown (const juce::String& text)
{
    return text.replaceCharacter (standIn, mark);
}

bool JsonNul::replaceEscapedNuls (char* jsonText, size_t size) noexcept
{
    static constexpr char escapedNul[] = "\\u0000";
    static constexpr size_t escapeLength = sizeof (escapedNul) - 1;

    // The memmem scan lets a text with no escaped NUL return at once, without tracking quotes; a
    // text shorter than the six-character escape cannot hold one.
    if (jsonText == nullptr || size < escapeLength || ::memmem (jsonText, size, escapedNul, escapeLength) == nullptr)
        return false;

    bool replaced = false;
    char quote = 0;   // the quote that opened the string we are in, or 0

    for (size_t i = 0; i < size; ++i)
    {
        const auto c = jsonText[i];

        if (quote == 0)
        {
            if (c == '"' || c == '\'')
                quote = c;

            continue;
        }

        if (c == quote)
        {
            quote = 0;
        }
        else if (c == '\\' && i + 1 < size)
        {
            if (size - i >= escapeLength && std::memcmp (jsonText + i, escapedNul, escapeLength) == 0)
            {
                std::memcpy (jsonText + i + 2, "fdd0", 4);
                replaced = true;
            }

            // The escaped character, a backslash or a quote among them, never ends the string.
            ++i;
        }
    }

    return replaced;
}

juce::String JsonNul::writtenBack (const juce::String& jsonText)
{
    // JUCE's writer escapes every character outside ASCII, and writes a backslash only to escape one.
    if (! jsonText.contains ("\\ufdd0") && ! jsonText.contains ("\\a"))
        return jsonText;

    // The check above also matches an escaped backslash followed by "a" or "ufdd0"; the loop reads
    // escapes as pairs, so those pass through unchanged. The size is only a starting capacity,
    // since each \a grows to six characters.
    juce::MemoryOutputStream out (jsonText.getNumBytesAsUTF8());

    for (auto p = jsonText.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c != '\\' || p.isEmpty())
        {
            out.appendUTF8Char (c);
            continue;
        }

        const auto escaped = p.getAndAdvance();

        if (escaped == 'a')
        {
            out << "\\u0007";
        }
        else if (escaped == 'u' && juce::String (p, 4) == "fdd0")
        {
            out << "\\u0000";
            p += 4;
        }
        else
        {
            out << '\\';
            out.appendUTF8Char (escaped);
        }
    }

    return out.toUTF8();
}
