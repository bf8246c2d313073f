#pragma once

#include <juce_core/juce_core.h>
#include <optional>

/**
    The stored bank order of the MIX VIEW page: the property "bankOrder" of the mix view's settings
    file, one bank index per display slot from left to right.

    The file also holds other settings (the main window's size, read at start-up), so a save reads the
    document again, sets only "bankOrder" and keeps everything else; a file that is not a JSON object is
    moved aside rather than overwritten. The file is read as every settings file is (ConfigFile::loadObject):
    a document the window-size reader takes is never refused here, nor moved aside. An order is applied
    only when it places every shown bank exactly once.
*/
class BankOrderFile
{
public:
    explicit BankOrderFile (juce::File file);

    /** "Brisvane9K/config.json" under the shared-data root. */
    static juce::File getDefaultLocation();

    const juce::File& getFile() const noexcept  { return file; }

    /** The value of "bankOrder" when the file holds an object with that property (of any type). */
    std::optional<juce::var> readStoredOrder() const;

    /** Writes the order into the document, keeping its other properties; false when it could not be written,
        and whyNotWritten, when given, then receives why (empty when nothing says). */
    bool save (const juce::Array<int>& order, juce::String* whyNotWritten = nullptr) const;

    /** The document a file's bytes hold, read as ConfigFile::parseDocument reads every settings file. */
    static std::optional<juce::var> parseDocument (const juce::MemoryBlock& content);

    /** Where a file that is not a JSON object is kept when a save replaces it. */
    juce::File getSetAsideFile() const;

    /** The display order a stored value gives, or nothing when it does not fit.

        Entries are read as integers (a number truncated, a text by its leading integer) and kept when
        they name one of the bank components. Those naming a shown bank must then place each shown bank
        exactly once; they fill the shown slots and the remaining slots keep the default order. So an
        order saved while some banks were shown applies whether 16 bank components or only the shown
        ones exist, and an order with a repeated bank (which would hide another) is refused.

        @param stored          the value of "bankOrder"
        @param bankComponents  the number of bank components; also the length of the display order
        @param shownSlots      the number of slots shown (at most bankComponents)
    */
    static std::optional<juce::Array<int>> orderFor (const juce::var& stored, int bankComponents, int shownSlots);

private:
    juce::File file;
};
