#include "mixview/BankOrderFile.h"
#include "core/ConfigFile.h"
#include "core/SharedDataRoot.h"

namespace
{
    /** Well-formed UTF-8 only: no overlong forms, no surrogates, nothing above U+10FFFF. JUCE's own test
        lets through sequences that its string copy then sizes differently. */
    bool isStrictUtf8 (const juce::uint8* text, size_t length) noexcept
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

            if (length - i <= extra)
                return false;

            for (size_t k = 1; k <= extra; ++k)
            {
                const auto next = text[i + k];

                if ((next & 0xC0) != 0x80)
                    return false;

                codePoint = (codePoint << 6) | (next & 0x3Fu);
            }

            if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
                return false;

            i += extra + 1;
        }

        return true;
    }

    /** True when arrays and objects nest no deeper than the limit and no run of digits outside a text is
        longer than 9. JUCE's JSON reader recurses once per level, so a file of nothing but brackets would
        exhaust the stack, and it gathers integers and exponents digit by digit without an overflow check. */
    bool isSafeForJsonReader (const juce::uint8* text, size_t length, int limit) noexcept
    {
        int depth = 0, digits = 0;
        bool inString = false, escaped = false;

        for (size_t i = 0; i < length; ++i)
        {
            const auto c = text[i];
            digits = (! inString && c >= '0' && c <= '9') ? digits + 1 : 0;

            if (digits > 9)
                return false;

            if (inString)
            {
                if (escaped)            escaped = false;
                else if (c == '\\')     escaped = true;
                else if (c == '"')      inString = false;
            }
            else if (c == '"')
            {
                inString = true;
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > limit)
                    return false;
            }
            else if (c == ']' || c == '}')
            {
                --depth;
            }
        }

        return true;
    }
}

BankOrderFile::BankOrderFile (juce::File f)  : file (std::move (f)) {}

juce::File BankOrderFile::getDefaultLocation()
{
    return SharedDataRoot::getMixViewConfigFile();
}

juce::File BankOrderFile::getSetAsideFile() const
{
    return file.getSiblingFile (file.getFileNameWithoutExtension() + ".unreadable" + file.getFileExtension());
}

std::optional<juce::var> BankOrderFile::readDocument (bool& present) const
{
    present = file.existsAsFile();

    if (! present || file.getSize() > maxFileSize)
        return {};

    juce::MemoryBlock content;

    if (! file.loadFileAsData (content))
        return {};

    return parseDocument (content);
}

std::optional<juce::var> BankOrderFile::parseDocument (const juce::MemoryBlock& content)
{
    const auto* bytes = static_cast<const juce::uint8*> (content.getData());
    auto size = content.getSize();

    if (size == 0 || size > (size_t) maxFileSize || ! isStrictUtf8 (bytes, size) || std::memchr (bytes, 0, size) != nullptr
         || ! isSafeForJsonReader (bytes, size, maxNesting))
        return {};

    // A byte-order mark is not JSON; editors write one all the same.
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    {
        bytes += 3;
        size -= 3;
    }

    juce::var parsed;

    // var::isObject() is also true for arrays; only a DynamicObject is a JSON object.
    if (juce::JSON::parse (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes), (int) size), parsed).failed()
         || parsed.getDynamicObject() == nullptr)
        return {};

    return parsed;
}

std::optional<juce::var> BankOrderFile::readStoredOrder() const
{
    bool present = false;

    if (auto document = readDocument (present))
        if (auto* object = document->getDynamicObject(); object->hasProperty ("bankOrder"))
            return object->getProperty ("bankOrder");

    return {};
}

bool BankOrderFile::save (const juce::Array<int>& order) const
{
    if (file.isDirectory())
        return false;

    bool present = false;
    auto document = readDocument (present);

    if (! document)
    {
        // Whatever is there is not ours to destroy: keep it beside the new file.
        if (present && file.getSize() > 0)
            if (! file.moveFileTo (getSetAsideFile().getNonexistentSibling (false)))
                return false;

        document = juce::var (new juce::DynamicObject());
    }

    juce::Array<juce::var> entries;

    for (auto bank : order)
        entries.add (bank);

    document->getDynamicObject()->setProperty ("bankOrder", entries);
    return ConfigFile::writeTextSafely (file, juce::JSON::toString (*document, false));
}

std::optional<juce::Array<int>> BankOrderFile::orderFor (const juce::var& stored, int bankComponents, int shownSlots)
{
    const auto* entries = stored.getArray();

    if (entries == nullptr || bankComponents <= 0 || shownSlots <= 0 || shownSlots > bankComponents)
        return {};

    juce::Array<int> shown;
    std::vector<bool> placed ((size_t) shownSlots, false);

    for (const auto& value : *entries)
    {
        const auto number = value.isDouble() ? (double) value : (double) (juce::int64) value;

        if (! (number >= 0.0 && number < (double) bankComponents))
            continue;

        const auto bank = (int) number;

        if (bank >= shownSlots)
            continue;

        if (placed[(size_t) bank])
            return {};

        placed[(size_t) bank] = true;
        shown.add (bank);
    }

    if (shown.size() != shownSlots)
        return {};

    for (int bank = shownSlots; bank < bankComponents; ++bank)
        shown.add (bank);

    return shown;
}
