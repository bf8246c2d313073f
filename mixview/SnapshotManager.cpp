/*
 * Builds the scene panel and turns its clicks into queued commands instead of acting on scenes
 * itself. Each click handler updates `state`, calls raise to queue the command and send a change
 * message, then refresh, which rewrites every button's caption, flags and enablement from `state`.
 * syncWithFileView fills the slot flags and names from the directory scan. saveSlotName writes a
 * name to the scene file and re-syncs when the write is refused. Save and erase are modes entered
 * with their buttons; a click on a slot then saves or erases, and plain load mode returns
 * afterwards unless Shift made the mode sticky.
 */
#include "mixview/SnapshotManager.h"
#include "core/JsonNul.h"
#include "lookandfeel/MessageBoxes.h"

namespace
{
    // Entry k pairs with the command firstUtilityCommand - k, so the order must match the Command
    // enum.
    const char* const utilityLabels[] { "0 dB", "-INF", "CLR CUT", "CLR SWT" };
    constexpr int numUtilityScenes = 4;

    void setCaption (juce::Button& button, const juce::String& caption)
    {
        // An unchanged caption is not set again on every refresh.
        if (button.getButtonText() != caption)
            button.setButtonText (caption);
    }
}

SnapshotManager::SnapshotManager()
{
    for (int i = 0; i < SnapshotState::slotsPerPage; ++i)
    {
        auto button = std::make_unique<SnapshotButton> (SnapshotButton::Slot, juce::String (i + 1), juce::Colours::white);
        button->outlineColour = juce::Colour (0xff50f050);
        button->onClick = [this, i] { slotClicked (i); };
        button->onDoubleClick = [this, i] (SnapshotButton*) { slotDoubleClicked (i); };
        addAndMakeVisible (*button);
        slotButtons.push_back (std::move (button));
    }

    // The loop runs to utilityPage inclusive, giving nine page buttons: A to H, then "Z" for the
    // utility page.
    for (int j = 0; j <= SnapshotState::utilityPage; ++j)
    {
        const bool utility = j == SnapshotState::utilityPage;
        auto button = std::make_unique<SnapshotButton> (SnapshotButton::Page, utility ? juce::String ("Z") : state.pageLetters[(size_t) j],
                                                        juce::Colours::white);
        button->outlineColour = juce::Colour (utility ? 0xff00ffff : 0xfff17a26);
        button->onClick = [this, j] { pageClicked (j); };
        addAndMakeVisible (*button);
        pageButtons.push_back (std::move (button));
    }

    saveButton = std::make_unique<SnapshotButton> (SnapshotButton::Action, "SAVE", juce::Colour (0xff00ff00));
    eraseButton = std::make_unique<SnapshotButton> (SnapshotButton::Action, "ERASE", juce::Colour (0xffff0000));
    // Its caption is white, while getActionColour still gives it the amber outline by its caption.
    undoButton = std::make_unique<SnapshotButton> (SnapshotButton::Action, "UNDO", juce::Colour (0xffffffff));
    saveButton->onClick = [this] { modeButtonClicked (SnapshotState::saveMode); };
    eraseButton->onClick = [this] { modeButtonClicked (SnapshotState::eraseMode); };
    undoButton->onClick = [this]
    {
        exitCurrentMode();
        // Undo carries the current page and the selected slot, which is -1 when no slot is
        // selected.
        raise (undoCommand, state.currentPage, state.selectedSlot);
    };
    addAndMakeVisible (*saveButton);
    addAndMakeVisible (*eraseButton);
    addAndMakeVisible (*undoButton);

    projectLabel.setText ("No Project", juce::dontSendNotification);
    projectLabel.setJustificationType (juce::Justification::centred);
    projectLabel.setColour (juce::Label::textColourId, juce::Colour (0xffaaaaaa));
    addAndMakeVisible (projectLabel);

    // Each entry binds a toggle to the bool it mirrors, by reference. The click lambda keeps
    // references to members, so it is valid for the panel's lifetime.
    struct Toggle { juce::TextButton& button; const char* caption; juce::uint32 onColour, textOnColour; bool& flag; };

    for (auto& t : { Toggle { faderRecallToggle, "FAD", 0xff00ff00, 0xff000000, recallFaders },
                     Toggle { cutRecallToggle, "CUT", 0xffff0000, 0xffffffff, recallCuts },
                     Toggle { switchRecallToggle, "SWT", 0xff0000ff, 0xffffffff, recallSwitches } })
    {
        auto& button = t.button;
        auto& flag = t.flag;
        button.setButtonText (t.caption);
        button.setClickingTogglesState (true);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff555555));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (t.onColour));
        button.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        button.setColour (juce::TextButton::textColourOnId, juce::Colour (t.textOnColour));
        // Toggles start on, matching the recall flags' initial true.
        button.setToggleState (true, juce::dontSendNotification);
        button.onClick = [&button, &flag] { flag = button.getToggleState(); };
        addAndMakeVisible (button);
    }

    pageButtons[0]->setToggleState (true, juce::dontSendNotification);
    updateButtonStates();
    repaint();
}

SnapshotManager::~SnapshotManager() = default;

//==============================================================================
void SnapshotManager::raise (int command, int page, int slot, const juce::String& name)
{
    juce::NamedValueSet params;
    // Every command carries page and slot; only a rename adds a name.
    params.set ("page", page);
    params.set ("slot", slot);

    if (command == renameCommand)
        params.set ("name", name);

    // pendingCommand keeps only the latest command, while the queue keeps all of them in order.
    pendingCommand = command;
    commands.push (command, std::move (params));
    sendChangeMessage();
}

void SnapshotManager::refresh()
{
    updateButtonStates();
    repaint();
}

void SnapshotManager::slotClicked (int slot)
{
    if (state.currentPage == SnapshotState::utilityPage)
    {
        exitCurrentMode();

        // Only the first four utility slots have scenes; the others do nothing beyond leaving the
        // mode.
        if (slot >= numUtilityScenes)
            return;

        // The clicked slot is carried in the command code: slot 2 gives -10 - 2 = -12, "CLR CUT".
        // The slot parameter is the selected slot, -1 after a page change, not the clicked one.
        raise (firstUtilityCommand - slot, state.currentPage, state.selectedSlot);
        refresh();
        return;
    }

    // Slots are indexed page × 8 + slot; for example, page C (2), slot 5 is index 21.
    const bool filled = state.slotHasData[(size_t) (state.currentPage * SnapshotState::slotsPerPage + slot)];

    switch (state.panelMode)
    {
        case SnapshotState::saveMode:
            state.selectedSlot = slot;
            // Saving accepts empty slots too, since that is how a slot gets filled.
            raise (saveCommand, state.currentPage, slot);

            if (! state.stickyMode)
                exitCurrentMode();
            break;

        case SnapshotState::eraseMode:
            // Erasing or loading an empty slot raises nothing and leaves the mode as it was.
            if (! filled)
                break;

            state.selectedSlot = slot;
            raise (eraseCommand, state.currentPage, slot);

            if (! state.stickyMode)
                exitCurrentMode();
            break;

        default:
            if (! filled)
                break;

            state.selectedSlot = slot;
            raise (loadCommand, state.currentPage, slot);
            break;
    }

    refresh();
}

void SnapshotManager::slotDoubleClicked (int slot)
{
    const auto page = state.currentPage;

    // Only filled slots of pages A to H can be renamed; the utility page fails isSceneSlot.
    if (! SnapshotState::isSceneSlot (page, slot) || ! state.slotHasData[(size_t) (page * SnapshotState::slotsPerPage + slot)])
        return;

    // An empty name shows the slot number in the field, and entering exactly that number clears
    // the name.
    const auto number = juce::String (slot + 1);
    const auto current = getSlotName (page, slot);
    juce::Component::SafePointer<SnapshotManager> safeThis (this);

    // The answer names the page and slot the dialog was opened for, whatever the panel shows by then.
    const auto shown = current.isEmpty() ? number : JsonNul::shown (current);

    MessageBoxes::showTextInput ("Rename Slot", "Enter a name for this slot:", "slotName", "Slot Name:", shown,
                                 [safeThis, page, slot, number, current, shown] (const juce::String& entered)
    {
        // The panel may be gone by the time the dialog answers; the SafePointer is then null.
        if (safeThis == nullptr)
            return;

        // A name left as it was keeps what the field could only show, a NUL among it.
        const auto name = entered == number ? juce::String() : entered == shown ? current : entered;
        safeThis->state.slotNames[(size_t) (page * SnapshotState::slotsPerPage + slot)] = name;

        // The slot is selected only if its page is still shown; otherwise it would select that
        // index on another page.
        if (safeThis->state.currentPage == page)
            safeThis->state.selectedSlot = slot;

        safeThis->raise (renameCommand, page, slot, name);
        safeThis->refresh();
    });
}

void SnapshotManager::pageClicked (int page)
{
    state.currentPage = page;
    // The selected slot refers to a slot of the previous page, so it is cleared. The active save
    // or erase mode is kept.
    state.selectedSlot = -1;
    refresh();
}

SnapshotButton& SnapshotManager::modeButton (int mode)
{
    // Any mode other than save maps to the erase button.
    return mode == SnapshotState::saveMode ? *saveButton : *eraseButton;
}

void SnapshotManager::modeButtonClicked (int mode)
{
    // Clicking the active mode's button again leaves the mode.
    if (state.panelMode == mode)
    {
        exitCurrentMode();
        return;
    }

    state.panelMode = mode;
    // Shift held at the click makes the mode sticky: it survives each save or erase, and its
    // button blinks faster (200 ms instead of 500 ms).
    state.stickyMode = juce::ModifierKeys::currentModifiers.isShiftDown();
    modeButton (mode).startBlinking (state.stickyMode ? 200 : 500);
    // Only one mode blinks at a time, so the other mode's button stops.
    modeButton (mode == SnapshotState::saveMode ? SnapshotState::eraseMode : SnapshotState::saveMode).stopBlinking();
    refresh();
}

void SnapshotManager::exitCurrentMode()
{
    state.panelMode = SnapshotState::loadMode;
    state.stickyMode = false;
    saveButton->stopBlinking();
    eraseButton->stopBlinking();
    refresh();
}

//==============================================================================
juce::String SnapshotManager::getSlotName (int page, int slot) const
{
    return SnapshotState::isSceneSlot (page, slot) ? state.slotNames[(size_t) (page * SnapshotState::slotsPerPage + slot)]
                                                   : juce::String();
}

void SnapshotManager::syncWithFileView (const juce::File& projectFolder)
{
    // A default File stands for "no project open".
    const bool hasProject = projectFolder != juce::File();

    projectLabel.setText (hasProject ? "Project: " + projectFolder.getFileName() : juce::String ("No Project"),
                          juce::dontSendNotification);
    projectLabel.setColour (juce::Label::textColourId, juce::Colour (hasProject ? 0xfff17a26 : 0xff666666));

    const auto& slots = directory.scan (projectFolder);

    // Entry i of the scan is written to slot index i (page × 8 + slot).
    for (size_t i = 0; i < slots.size(); ++i)
    {
        state.slotHasData[i] = slots[i].filled;
        state.slotNames[i] = slots[i].name;
    }

    refresh();
}

void SnapshotManager::saveSlotName (int page, int slot, const juce::String& name, const juce::File& projectFolder)
{
    if (! SnapshotState::isSceneSlot (page, slot))
        return;

    // The name is stored in memory first, so without a project it still shows.
    state.slotNames[(size_t) (page * SnapshotState::slotsPerPage + slot)] = name;
    juce::String whyRefused;

    // Without a project there is no file to keep the name: it lives in memory until the next re-sync.
    if (projectFolder != juce::File() && ! MixSceneDirectory::writeSlotName (projectFolder, page, slot, name, &whyRefused))
    {
        // When no reason comes back, the text reads just "The slot was not renamed.".
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Slot Not Renamed",
                                   "The slot was not renamed" + (whyRefused.isEmpty() ? juce::String() : ": " + whyRefused) + ".");

        // The slot shows the name its file still holds.
        syncWithFileView (projectFolder);
        return;
    }

    refresh();
}

void SnapshotManager::updateButtonStates()
{
    const bool utilityPage = state.currentPage == SnapshotState::utilityPage;

    for (int i = 0; i < (int) slotButtons.size(); ++i)
    {
        auto& button = *slotButtons[(size_t) i];

        // On the utility page, the first four slots show their labels in the data look and are
        // enabled; the rest are blank and disabled.
        if (utilityPage)
        {
            button.isUtility = true;
            button.hasData = i < numUtilityScenes;
            button.isSelected = false;
            setCaption (button, i < numUtilityScenes ? juce::String (utilityLabels[i]) : juce::String());
            button.setEnabled (i < numUtilityScenes);
        }
        else
        {
            const auto index = (size_t) (state.currentPage * SnapshotState::slotsPerPage + i);
            const bool filled = state.slotHasData[index];
            button.isUtility = false;
            button.hasData = filled;
            button.isSelected = state.selectedSlot >= 0 && i == state.selectedSlot;
            // A filled slot with a name shows it; otherwise the slot number 1..8 is shown.
            setCaption (button, filled && state.slotNames[index].isNotEmpty() ? JsonNul::shown (state.slotNames[index]) : juce::String (i + 1));
            // Empty slots are clickable only in save mode. In erase or load mode they would do
            // nothing.
            button.setEnabled (filled || state.panelMode == SnapshotState::saveMode);
        }

        button.repaint();
    }

    for (int j = 0; j < (int) pageButtons.size(); ++j)
    {
        auto& button = *pageButtons[(size_t) j];
        button.setToggleState (j == state.currentPage, juce::dontSendNotification);
        button.isUtility = j == SnapshotState::utilityPage;
        // The utility page always shows as holding data; a lettered page does when any of its
        // eight slots is filled.
        button.hasData = button.isUtility;

        for (int i = 0; i < SnapshotState::slotsPerPage && ! button.isUtility; ++i)
            button.hasData = button.hasData || state.slotHasData[(size_t) (j * SnapshotState::slotsPerPage + i)];

        button.repaint();
    }

    saveButton->setEnabled (true);
    eraseButton->setEnabled (true);
    // The toggle states mirror panelMode, while the blinking is driven separately in
    // modeButtonClicked.
    saveButton->setToggleState (state.panelMode == SnapshotState::saveMode, juce::dontSendNotification);
    eraseButton->setToggleState (state.panelMode == SnapshotState::eraseMode, juce::dontSendNotification);
    saveButton->repaint();
    eraseButton->repaint();
}

//==============================================================================
void SnapshotManager::userTriedToCloseWindow()
{
    // Nothing happens when no onClose handler is set.
    if (onClose)
        onClose();
}

void SnapshotManager::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1a1a1a));
}

void SnapshotManager::resized()
{
    const auto w = (double) getWidth(), h = (double) getHeight();
    auto place = [w, h] (juce::Component& c, double x, double y, double width, double height)
    {
        // Positions are given in a 140 × 460 layout that is scaled separately on each axis. For
        // example, at 280 × 920, the save button at (5, 5, 62, 35) becomes (10, 10, 124, 70).
        c.setBounds ((int) (x * w / 140.0), (int) (y * h / 460.0), (int) (width * w / 140.0), (int) (height * h / 460.0));
    };

    place (*saveButton, 5, 5, 62, 35);
    place (*eraseButton, 71, 5, 62, 35);

    // Page and slot rows are 40 units apart: the nine pages end at 403, the eight slots at 363,
    // above the undo button at 370.
    for (int j = 0; j < (int) pageButtons.size(); ++j)
        place (*pageButtons[(size_t) j], 5, 45 + 40 * j, 38, 38);

    for (int i = 0; i < (int) slotButtons.size(); ++i)
        place (*slotButtons[(size_t) i], 48, 45 + 40 * i, 85, 38);

    place (*undoButton, 48, 370, 85, 28);
    place (faderRecallToggle, 5, 410, 40, 23);
    place (cutRecallToggle, 49, 410, 40, 23);
    place (switchRecallToggle, 93, 410, 40, 23);
    place (projectLabel, 5, 438, 128, 16);

    // These reassert the recall toggles' visibility and captions on each layout.
    switchRecallToggle.setVisible (true);
    faderRecallToggle.setButtonText ("FAD");
    cutRecallToggle.setButtonText ("CUT");
    switchRecallToggle.setButtonText ("SWT");
}
