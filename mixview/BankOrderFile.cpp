#include "mixview/BankOrderFile.h"
#include "core/ConfigFile.h"
#include "core/OutsideJson.h"
#include "core/SharedDataRoot.h"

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

    // A byte-order mark is not JSON; editors write one all the same.
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    {
        bytes += 3;
        size -= 3;
    }

    // No run of digits in a bank order comes near 9.
    return OutsideJson::parseObject (bytes, size, (size_t) maxFileSize, { maxNesting, 9, 9 });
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
