// Feeds arbitrary settings-file bytes to the bank order reader. Whatever order it accepts must place every
// bank component exactly once, with the shown banks in the shown slots.

#include "mixview/BankOrderFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;

    const int bankComponents = 1 + data[0] % 16;
    const int shownSlots = data[1] % (bankComponents + 1);
    const auto document = BankOrderFile::parseDocument (juce::MemoryBlock (data + 2, size - 2));

    if (! document)
        return 0;

    if (auto order = BankOrderFile::orderFor (document->getProperty ("bankOrder", {}), bankComponents, shownSlots))
    {
        if (order->size() != bankComponents)
            __builtin_trap();

        std::vector<bool> seen ((size_t) bankComponents, false);

        for (int slot = 0; slot < order->size(); ++slot)
        {
            const auto bank = (*order)[slot];

            if (! juce::isPositiveAndBelow (bank, bankComponents) || seen[(size_t) bank]
                 || (slot < shownSlots) != (bank < shownSlots))
                __builtin_trap();

            seen[(size_t) bank] = true;
        }
    }

    return 0;
}
