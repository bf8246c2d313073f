#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FileViewComponent;

/** The scene panel of the MIX VIEW page: eight pages (A to H) of eight scene slots and the utility scenes. */
class SnapshotManager : public juce::Component,
                        public juce::ChangeBroadcaster
{
public:
    SnapshotManager();
    ~SnapshotManager() override;

    /** Names a slot and writes the name into the slot's scene file; pages and slots outside 0 to 7 are ignored. */
    void saveSlotName (int page, int slot, const juce::String& name, FileViewComponent& fileView);

    /** Reads the current page's slot names from the scene files of the file page's current project. */
    void syncWithFileView (FileViewComponent& fileView);

    /** Refreshes the slot buttons of the current page. */
    void updateButtonStates();

    /** The command stored before each change message: -1 load, -2 save, -3 erase, -4 rename,
        -10 "0 dB", -11 "-INF", -12 "CLR CUT", -13 "CLR SWT", -14 undo. */
    int command = 0;
    /** The page (0 to 7 for A to H) and slot (0 to 7) chosen. */
    int currentPage = 0;
    int currentSlot = 0;
    /** Slot names, index page * 8 + slot. */
    juce::StringArray slotNames;
    /** 0 none, 1 save mode, 2 erase mode. */
    int mode = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotManager)
};
