#pragma once

#include <juce_core/juce_core.h>
#include <array>

/** What the scene panel shows and where it stands: filled slots and their names, the mode, the page and the slot. */
struct SnapshotState
{
    static constexpr int numPages = 8;
    static constexpr int slotsPerPage = 8;
    static constexpr int numSlots = numPages * slotsPerPage;
    /** The page index of the utility scenes, after pages A to H. */
    static constexpr int utilityPage = 8;

    enum Mode
    {
        loadMode = 0,
        saveMode = 1,
        eraseMode = 2
    };

    /** Whether each slot's scene file exists; index page × 8 + slot. */
    std::array<bool, numSlots> slotHasData {};
    /** Each slot's display name; empty for none. */
    std::array<juce::String, numSlots> slotNames;
    int panelMode = loadMode;
    /** Shift was held when the present save or erase mode was entered. */
    bool stickyMode = false;
    /** 0..7 for pages A..H, 8 the utility page. */
    int currentPage = 0;
    /** The slot 0..7 of the last load, save, erase or rename on the current page; -1 for none. */
    int selectedSlot = -1;
    /** The captions of the first eight page buttons. */
    std::array<juce::String, numPages> pageLetters { "A", "B", "C", "D", "E", "F", "G", "H" };

    /** True when page and slot name one of the 64 slots. */
    static bool isSceneSlot (int page, int slot) noexcept
    {
        return page >= 0 && page < numPages && slot >= 0 && slot < slotsPerPage;
    }
};
