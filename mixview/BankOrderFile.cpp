/*
 * Reads and writes the bank order stored in the mix view's settings document and turns a stored
 * value into a display order. save reads the document again so its other properties survive,
 * moving a file it cannot read aside first. orderFor checks the value readStoredOrder returned
 * against the number of bank components and shown slots.
 */
#include "mixview/BankOrderFile.h"
#include "core/AtomicFileWriter.h"
#include "core/ConfigFile.h"
#include "core/SharedDataRoot.h"

#include <cerrno>

BankOrderFile::BankOrderFile (juce::File f)  : file (std::move (f)) {}

juce::File BankOrderFile::getDefaultLocation()
{
    return SharedDataRoot::getMixViewConfigFile();
}

juce::File BankOrderFile::getSetAsideFile() const
{
    return file.getSiblingFile (file.getFileNameWithoutExtension() + ".unreadable" + file.getFileExtension());
}

std::optional<juce::var> BankOrderFile::parseDocument (const juce::MemoryBlock& content)
{
    return ConfigFile::parseDocument (content.getData(), content.getSize());
}

std::optional<juce::var> BankOrderFile::readStoredOrder() const
{
    // A document loadObject refuses, or one lacking "bankOrder", gives an empty result.
    if (auto document = ConfigFile::loadObject (file))
        if (auto* object = document->getDynamicObject(); object->hasProperty ("bankOrder"))
            return object->getProperty ("bankOrder");

    return {};
}

bool BankOrderFile::save (const juce::Array<int>& order, juce::String* whyNotWritten) const
{
    // A directory at the path is refused before anything is moved and is reported as EISDIR.
    if (file.isDirectory())
    {
        if (whyNotWritten != nullptr)
            *whyNotWritten = AtomicFileWriter::describeError (EISDIR);

        return false;
    }

    auto document = ConfigFile::loadObject (file);

    if (! document)
    {
        // Whatever is there is not ours to destroy: keep it beside the new file.
        if (int error = 0; ! ConfigFile::moveAside (file, getSetAsideFile(), &error))
        {
            if (whyNotWritten != nullptr)
                *whyNotWritten = AtomicFileWriter::describeError (error);

            return false;
        }

        // After the move a fresh empty object stands in for the refused document, so only
        // "bankOrder" is written.
        document = juce::var (new juce::DynamicObject());
    }

    juce::Array<juce::var> entries;

    for (auto bank : order)
        entries.add (bank);

    document->getDynamicObject()->setProperty ("bankOrder", entries);
    return ConfigFile::writeDocument (file, *document, whyNotWritten);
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
        // Doubles are truncated below, and other values go through the 64-bit integer conversion;
        // NaN fails the range check because every comparison with it is false.
        const auto number = value.isDouble() ? (double) value : (double) (juce::int64) value;

        if (! (number >= 0.0 && number < (double) bankComponents))
            continue;

        const auto bank = (int) number;

        // Banks beyond the shown slots are skipped here and appended in default order afterwards.
        if (bank >= shownSlots)
            continue;

        // A repeated shown bank refuses the whole order.
        if (placed[(size_t) bank])
            return {};

        placed[(size_t) bank] = true;
        shown.add (bank);
    }

    // Stored [2, 0, 1, 5] with 16 components and 3 shown slots keeps 2, 0 and 1, skips 5, and
    // returns 2, 0, 1, 3, 4, ..., 15; [2, 0] fills only 2 of the 3 slots and is refused.
    if (shown.size() != shownSlots)
        return {};

    for (int bank = shownSlots; bank < bankComponents; ++bank)
        shown.add (bank);

    return shown;
}
