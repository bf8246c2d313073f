#pragma once

#include "core/MixSceneDirectory.h"
#include "core/PageActionQueue.h"
#include "mixview/SnapshotButton.h"
#include "mixview/SnapshotState.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <memory>
#include <vector>

/**
    The scene panel of the MIX VIEW page: eight pages (A to H) of eight scene slots, the utility page,
    SAVE, ERASE and UNDO, and the recall toggles "FAD", "CUT" and "SWT".

    The panel changes no scene itself: each slot, rename, utility or undo click becomes a command that
    is queued, with the page, slot and name it acts on, in `commands`, stored in `pendingCommand`, and
    announced with a change message. Which slots are filled and their names come from the project's
    scene files (syncWithFileView). Message thread only.
*/
class SnapshotManager : public juce::Component,
                        public juce::ChangeBroadcaster
{
public:
    /** The commands the panel raises. */
    enum Command
    {
        loadCommand = -1,
        saveCommand = -2,
        eraseCommand = -3,
        renameCommand = -4,
        firstUtilityCommand = -10,   // -10 "0 dB", -11 "-INF", -12 "CLR CUT", -13 "CLR SWT"
        undoCommand = -14
    };

    SnapshotManager();
    ~SnapshotManager() override;

    /** Rebuilds the filled flags and names of all 64 slots from the scene files of the open project
        (an invalid folder when none is open) and shows the project's name. */
    void syncWithFileView (const juce::File& projectFolder);

    /** Names a slot in the panel and in its scene file. Pages and slots outside 0..7 change nothing; without
        a project the name stays in memory. When the file is not renamed (it cannot be read as a scene, its link
        leads out of the project, the write failed) a box says why, and the slot keeps the name its file holds. */
    void saveSlotName (int page, int slot, const juce::String& name, const juce::File& projectFolder);

    /** Refreshes captions, flags, enablement and toggle states of every button from `state`. */
    void updateButtonStates();

    /** Back to load mode: no blinking, not sticky. */
    void exitCurrentMode();

    void userTriedToCloseWindow() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The name a rename command carries for a slot: its entry in slotNames, empty outside the 64 slots. */
    juce::String getSlotName (int page, int slot) const;

    /** Called when the window holding the panel is asked to close. */
    std::function<void()> onClose;

    SnapshotState state;

    /** The command of the last change message. */
    int pendingCommand = loadCommand;

    /** Every command raised and not yet carried out, oldest first: code = the command, params "page",
        "slot" and, for a rename, "name". Change messages sent close together arrive as one, so whoever
        carries the commands out drains this queue. */
    PageActionQueue commands;

    std::vector<std::unique_ptr<SnapshotButton>> slotButtons;
    std::vector<std::unique_ptr<SnapshotButton>> pageButtons;
    std::unique_ptr<SnapshotButton> saveButton, eraseButton, undoButton;
    juce::Label projectLabel;
    juce::TextButton faderRecallToggle, cutRecallToggle, switchRecallToggle;

    bool recallFaders = true, recallCuts = true, recallSwitches = true;

private:
    void slotClicked (int slot);
    void slotDoubleClicked (int slot);
    void pageClicked (int page);
    void modeButtonClicked (int mode);
    void raise (int command, int page, int slot, const juce::String& name = {});
    void refresh();
    SnapshotButton& modeButton (int mode);

    MixSceneDirectory directory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SnapshotManager)
};
