#include "mixview/SnapshotManager.h"

SnapshotManager::SnapshotManager()
{
    for (int i = 0; i < 64; ++i)
        slotNames.add ({});
}

SnapshotManager::~SnapshotManager() = default;

void SnapshotManager::saveSlotName (int page, int slot, const juce::String& name, FileViewComponent&)
{
    if (page < 0 || page > 7 || slot < 0 || slot > 7)
        return;

    slotNames.set (page * 8 + slot, name);
    updateButtonStates();
}

void SnapshotManager::syncWithFileView (FileViewComponent&) {}

void SnapshotManager::updateButtonStates()
{
    repaint();
}
