/*
 * Tests the snapshot panel: its load, save and erase modes, the commands it queues, its button
 * captions and enablement, the rename dialog, and how it reads and rewrites slot files under a
 * project folder. The helpers drain the panel's command queue into comparable records, fake Shift
 * by setting JUCE's current modifier keys, answer text dialogs through the MessageBoxes text
 * presenter at a moment the test chooses, and build a throwaway project folder. The fixture marks
 * slots 2, 5 and 8 as filled before each panel test. Slots are numbered page * 8 + index.
 */
#include <gtest/gtest.h>
#include "core/MixSceneFile.h"
#include "lookandfeel/MessageBoxes.h"
#include "mixview/SnapshotManager.h"

namespace
{
    /** A command as the panel queued it. */
    struct Command
    {
        // code is the queued action code; page and slot are copied from the action's parameters,
        // and name is empty unless the action carries one.
        int code, page, slot;
        juce::String name;

        // Compares all four fields, so EXPECT_EQ on whole vectors checks both the content and the
        // order of the queued commands.
        bool operator== (const Command& o) const { return code == o.code && page == o.page && slot == o.slot && name == o.name; }
    };

    // Lets gtest print a failing command vector in a readable form.
    std::ostream& operator<< (std::ostream& os, const Command& c)
    {
        return os << "{" << c.code << ", " << c.page << ", " << c.slot << ", \"" << c.name << "\"}";
    }

    // Pops until the queue reports empty, so each call returns only the commands queued since the
    // previous call.
    std::vector<Command> takeCommands (SnapshotManager& panel)
    {
        std::vector<Command> commands;
        PageAction action;

        while (panel.commands.pop (action))
            commands.push_back ({ action.code, action.params["page"], action.params["slot"], action.params["name"].toString() });

        return commands;
    }

    /** Holds Shift down (as the panel sees it) while it lives. */
    struct ShiftHeld
    {
        ShiftHeld()  { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }
        // Clears every modifier rather than restoring the earlier ones.
        ~ShiftHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys(); }
    };

    /** Answers the text boxes with what the test sets, and records them. */
    struct RenameAnswerer
    {
        RenameAnswerer()
        {
            // Records each box and keeps its reply callback instead of answering, so the test can
            // deliver the answer later, for example after a page change.
            MessageBoxes::setTextPresenter ([this] (const MessageBoxes::Box& box, MessageBoxes::TextAnswer answer)
            {
                boxes.push_back (box);
                pending = std::move (answer);
            });
        }

        // Removes the presenter so later dialogs do not reach this destroyed object.
        ~RenameAnswerer() { MessageBoxes::setTextPresenter ({}); }

        void answer (int result, const juce::String& text)
        {
            // The pending reply is moved out and cleared before it is called, so a reply that
            // opens another dialog can store a fresh one. If no dialog is open, the ASSERT fails
            // and the function returns.
            auto reply = std::move (pending);
            pending = nullptr;
            ASSERT_TRUE (reply != nullptr);
            reply (result, text);
        }

        std::vector<MessageBoxes::Box> boxes;
        MessageBoxes::TextAnswer pending;
    };

    /** A temporary projects folder holding the project "Song". */
    struct TempProject
    {
        TempProject()  { folder.createDirectory(); }
        // Deletes the unique parent folder, not just "Song".
        ~TempProject() { folder.getParentDirectory().deleteRecursively(); }

        void write (const juce::String& relativePath, const juce::String& text)
        {
            const auto file = folder.getChildFile (relativePath);
            // Creates the intermediate folders so nested paths such as "mix/A/snapshot_1.json" can
            // be written.
            file.getParentDirectory().createDirectory();
            file.replaceWithText (text);
        }

        // The Uuid makes the parent folder unique to each instance, so separate runs never share
        // files.
        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("scene_panel_test_" + juce::Uuid().toString()).getChildFile ("Song");
    };
}

class SnapshotPanel  : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.setSize (140, 460);
        // Slots 2 and 5 are on page A and slot 8 is the first slot of page B. updateButtonStates
        // is needed for the buttons to reflect these flags.
        panel.state.slotHasData[2] = panel.state.slotHasData[5] = panel.state.slotHasData[8] = true;
        panel.updateButtonStates();
    }

    // Calls onClick directly, so no message loop is needed and the panel sees whatever
    // ModifierKeys::currentModifiers holds at that moment.
    void click (SnapshotButton& button)   { button.onClick(); }
    void slot (int i)                     { click (*panel.slotButtons[(size_t) i]); }

    SnapshotManager panel;
};

TEST_F (SnapshotPanel, StartsOnPageAInLoadModeWithEveryToggleOn)
{
    EXPECT_EQ (panel.state.currentPage, 0);
    EXPECT_EQ (panel.state.selectedSlot, -1);
    EXPECT_EQ (panel.state.panelMode, SnapshotState::loadMode);
    EXPECT_EQ (panel.pendingCommand, -1);
    EXPECT_TRUE (panel.pageButtons[0]->getToggleState());
    EXPECT_TRUE (panel.recallFaders && panel.recallCuts && panel.recallSwitches);
    EXPECT_EQ (panel.projectLabel.getText(), "No Project");

    panel.cutRecallToggle.triggerClick();
    // triggerClick delivers the click through the message loop, so the loop is run briefly before
    // the result is checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_FALSE (panel.recallCuts);
    EXPECT_TRUE (panel.recallFaders);
    EXPECT_TRUE (panel.commands.isEmpty()) << "a toggle raises no command";
}

TEST_F (SnapshotPanel, ModesAndCommandsFollowTheTable)
{
    // mode is 0 for load, 1 for save and 2 for erase, matching the toggle checks below; selected
    // -1 means no slot is selected.
    struct Row
    {
        const char* what;
        std::function<void()> act;
        std::vector<Command> commands;
        int mode;
        bool sticky;
        int page, selected;
        int saveBlink, eraseBlink;   // interval, 0 when not blinking
    };

    auto save = [this] { click (*panel.saveButton); };
    auto erase = [this] { click (*panel.eraseButton); };
    // Shift is held only for the duration of the wrapped call.
    auto shifted = [] (std::function<void()> f) { return [f] { ShiftHeld shift; f(); }; };
    auto page = [this] (int j) { return [this, j] { click (*panel.pageButtons[(size_t) j]); }; };
    auto at = [this] (int i) { return [this, i] { slot (i); }; };

    // Rows run in order, each starting from the state the previous row left. Codes: -1 load, -2
    // save, -3 erase, -11 "-INF", -13 "CLR SWT", -14 undo. A plain SAVE or ERASE blinks at 500 and
    // returns to load after one slot. With Shift the mode is sticky and blinks at 200, until the
    // same button is pressed again. Page 8 is the utility page, where a slot click leaves the mode
    // and only some slots queue commands. For example, "erase a filled slot" on page B slot 0
    // gives { -3, 1, 0 }.
    const std::vector<Row> rows {
        { "empty slot in load mode",   at (0), {},                 0, false, 0, -1, 0, 0 },
        { "filled slot loads",         at (2), { { -1, 0, 2 } },   0, false, 0, 2, 0, 0 },
        { "SAVE",                      save,   {},                 1, false, 0, 2, 500, 0 },
        { "save into an empty slot",   at (0), { { -2, 0, 0 } },   0, false, 0, 0, 0, 0 },
        { "SAVE with Shift",           shifted (save), {},         1, true, 0, 0, 200, 0 },
        { "sticky save",               at (1), { { -2, 0, 1 } },   1, true, 0, 1, 200, 0 },
        { "sticky save again",         at (3), { { -2, 0, 3 } },   1, true, 0, 3, 200, 0 },
        { "page click keeps the mode", page (1), {},               1, true, 1, -1, 200, 0 },
        { "ERASE straight from save",  erase,  {},                 2, false, 1, -1, 0, 500 },
        { "erase an empty slot",       at (1), {},                 2, false, 1, -1, 0, 500 },
        { "erase a filled slot",       at (0), { { -3, 1, 0 } },   0, false, 1, 0, 0, 0 },
        { "ERASE with Shift",          shifted (erase), {},        2, true, 1, 0, 0, 200 },
        { "back to page A",            page (0), {},               2, true, 0, -1, 0, 200 },
        { "sticky erase",              at (5), { { -3, 0, 5 } },   2, true, 0, 5, 0, 200 },
        { "ERASE again leaves",        erase,  {},                 0, false, 0, 5, 0, 0 },
        { "SAVE",                      save,   {},                 1, false, 0, 5, 500, 0 },
        { "utility page",              page (8), {},               1, false, 8, -1, 500, 0 },
        { "utility slot 5 leaves",     at (4), {},                 0, false, 8, -1, 0, 0 },
        { "-INF",                      at (1), { { -11, 8, -1 } }, 0, false, 8, -1, 0, 0 },
        { "CLR SWT",                   at (3), { { -13, 8, -1 } }, 0, false, 8, -1, 0, 0 },
        { "ERASE with Shift",          shifted (erase), {},        2, true, 8, -1, 0, 200 },
        { "UNDO leaves the mode",      [this] { click (*panel.undoButton); }, { { -14, 8, -1 } }, 0, false, 8, -1, 0, 0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // SCOPED_TRACE tags every failure in this row with the row's name.
        row.act();

        const auto commands = takeCommands (panel);
        EXPECT_EQ (commands, row.commands);

        // pendingCommand holds the code of the last command queued.
        if (! row.commands.empty())
            EXPECT_EQ (panel.pendingCommand, row.commands.back().code);

        EXPECT_EQ (panel.state.panelMode, row.mode);
        EXPECT_EQ (panel.state.stickyMode, row.sticky);
        EXPECT_EQ (panel.state.currentPage, row.page);
        EXPECT_EQ (panel.state.selectedSlot, row.selected);
        // The timer interval counts only while the button blinks; otherwise 0 is expected.
        EXPECT_EQ (panel.saveButton->isBlinking ? panel.saveButton->getTimerInterval() : 0, row.saveBlink);
        EXPECT_EQ (panel.eraseButton->isBlinking ? panel.eraseButton->getTimerInterval() : 0, row.eraseBlink);
        EXPECT_EQ (panel.saveButton->getToggleState(), row.mode == 1);
        EXPECT_EQ (panel.eraseButton->getToggleState(), row.mode == 2);
    }
}

TEST_F (SnapshotPanel, ButtonsShowFilledSlotsNamesAndTheUtilityPage)
{
    // Slot 5 is given a name but marked empty, to show that a name on an empty slot is not
    // displayed.
    panel.state.slotNames[2] = "Verse";
    panel.state.slotNames[5] = "Ignored";
    panel.state.slotHasData[5] = false;
    panel.updateButtonStates();

    EXPECT_EQ (panel.slotButtons[2]->getButtonText(), "Verse");
    // An empty slot shows its index plus one, so slot 5 reads "6".
    EXPECT_EQ (panel.slotButtons[5]->getButtonText(), "6") << "an empty slot shows its number";
    EXPECT_TRUE (panel.slotButtons[2]->isEnabled());
    // In load mode an empty slot cannot be pressed.
    EXPECT_FALSE (panel.slotButtons[0]->isEnabled());
    EXPECT_TRUE (panel.pageButtons[1]->hasData) << "page B holds slot 8";
    EXPECT_FALSE (panel.pageButtons[2]->hasData);
    // The utility page is expected to be marked as holding data even though no slot flag is set
    // for it.
    EXPECT_TRUE (panel.pageButtons[8]->hasData);
    EXPECT_TRUE (panel.pageButtons[8]->isUtility);

    click (*panel.saveButton);
    for (auto& button : panel.slotButtons)
        EXPECT_TRUE (button->isEnabled()) << "save mode offers every slot";

    click (*panel.pageButtons[8]);
    // Only the first four utility slots have captions and are enabled; the rest are blank.
    const char* captions[] { "0 dB", "-INF", "CLR CUT", "CLR SWT", "", "", "", "" };

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (panel.slotButtons[(size_t) i]->getButtonText(), captions[i]);
        EXPECT_EQ (panel.slotButtons[(size_t) i]->isEnabled(), i < 4);
        EXPECT_TRUE (panel.slotButtons[(size_t) i]->isUtility);
    }
}

TEST_F (SnapshotPanel, RenameGoesThroughTheDialogAndTravelsWithItsCommand)
{
    RenameAnswerer dialogs;
    auto& button = *panel.slotButtons[2];

    // A double-click delivers its presses first: the slot loads, then the dialog opens.
    slot (2);
    button.onDoubleClick (&button);
    ASSERT_EQ (dialogs.boxes.size(), 1u);
    const auto& box = dialogs.boxes[0];
    EXPECT_EQ (box.title, "Rename Slot");
    EXPECT_EQ (box.message, "Enter a name for this slot:");
    EXPECT_EQ (box.textFieldName, "slotName");
    EXPECT_EQ (box.textFieldLabel, "Slot Name:");
    // An unnamed slot's dialog starts with its displayed number, "3" for slot 2.
    EXPECT_EQ (box.text, "3");
    EXPECT_EQ (box.buttons, juce::StringArray ({ "OK", "Cancel" }));
    EXPECT_EQ (takeCommands (panel), (std::vector<Command> { { -1, 0, 2 } }));

    // The answer comes after the user went to page B: it still names page A's slot.
    click (*panel.pageButtons[1]);
    // Result 1 is OK. The rename still targets page A slot 2, captured when the dialog opened,
    // even though page B now shows.
    dialogs.answer (1, "Chorus");
    EXPECT_EQ (takeCommands (panel), (std::vector<Command> { { -4, 0, 2, "Chorus" } }));
    EXPECT_EQ (panel.state.slotNames[2], "Chorus");

    click (*panel.pageButtons[0]);
    EXPECT_EQ (button.getButtonText(), "Chorus");

    button.onDoubleClick (&button);
    EXPECT_EQ (dialogs.boxes.back().text, "Chorus");
    // Result 0 is Cancel: no command is queued and the name is unchanged.
    dialogs.answer (0, "Ignored");
    EXPECT_TRUE (takeCommands (panel).empty()) << "a cancelled rename changes nothing";

    button.onDoubleClick (&button);
    // Typing the slot's own number clears the name, so the command carries an empty name and the
    // button falls back to "3".
    dialogs.answer (1, "3");
    EXPECT_EQ (takeCommands (panel), (std::vector<Command> { { -4, 0, 2, "" } })) << "the slot's own number is no name";
    EXPECT_EQ (button.getButtonText(), "3");

    // No dialog for an empty slot or on the utility page.
    panel.slotButtons[0]->onDoubleClick (panel.slotButtons[0].get());
    click (*panel.pageButtons[8]);
    panel.slotButtons[2]->onDoubleClick (panel.slotButtons[2].get());
    // The count is still the three dialogs opened above: the empty slot and the utility page
    // opened none.
    EXPECT_EQ (dialogs.boxes.size(), 3u);
}

// Checks the file-to-slot mapping rule: the folder letter gives the page and snapshot_N gives
// index N - 1. For example "C/snapshot_8" gives 2 * 8 + 7 = 23. snapshot_9, other.json, the
// utility folder I, a file directly under mix, and a plain file named B fill no slot.
TEST (SnapshotPanelFiles, SyncReadsTheProjectTree)
{
    TempProject project;
    project.write ("mix/A/snapshot_1.json", "{\"id\": 0, \"slotName\": \"Intro\"}");
    project.write ("mix/A/snapshot_3.json", "not json");
    project.write ("mix/A/snapshot_4.json", "{\"id\": 3}");
    project.write ("mix/C/snapshot_8.json", "{\"slotName\": 42}");
    project.write ("mix/A/snapshot_9.json", "{\"slotName\": \"no such slot\"}");
    project.write ("mix/A/other.json", "{}");
    project.write ("mix/I/snapshot_1.json", "{}");
    project.write ("mix/snapshot_1.json", "{}");
    project.write ("mix/B", "a file, not a page folder");

    SnapshotManager panel;
    panel.syncWithFileView (project.folder);

    std::vector<int> filled;
    for (int i = 0; i < 64; ++i)
        if (panel.state.slotHasData[(size_t) i])
            filled.push_back (i);

    // A snapshot file counts as filled even when its text is not JSON or it lacks a name, as slots
    // 2 and 3 show.
    EXPECT_EQ (filled, (std::vector<int> { 0, 2, 3, 23 }));
    EXPECT_EQ (panel.state.slotNames[0], "Intro");
    EXPECT_EQ (panel.state.slotNames[2], "");
    // A numeric slotName is shown as its text.
    EXPECT_EQ (panel.state.slotNames[23], "42");
    EXPECT_EQ (panel.projectLabel.getText(), "Project: Song");
    EXPECT_EQ (panel.projectLabel.findColour (juce::Label::textColourId), juce::Colour (0xfff17a26));
    EXPECT_EQ (panel.slotButtons[0]->getButtonText(), "Intro");
    EXPECT_EQ (panel.slotButtons[2]->getButtonText(), "3");
    EXPECT_TRUE (panel.pageButtons[2]->hasData);

    // A file deleted and a name changed outside the program show at the next sync.
    project.folder.getChildFile ("mix/A/snapshot_1.json").deleteFile();
    project.write ("mix/C/snapshot_8.json", "{\"slotName\": \"Outro\"}");
    panel.syncWithFileView (project.folder);
    EXPECT_FALSE (panel.state.slotHasData[0]);
    EXPECT_EQ (panel.state.slotNames[23], "Outro");

    // Without a project: grey "No Project" and every slot empty.
    panel.syncWithFileView (juce::File());
    EXPECT_EQ (panel.projectLabel.getText(), "No Project");
    EXPECT_EQ (panel.projectLabel.findColour (juce::Label::textColourId), juce::Colour (0xff666666));
    for (int i = 0; i < 64; ++i)
        EXPECT_FALSE (panel.state.slotHasData[(size_t) i]);
}

// saveSlotName takes a page, a slot on that page, a name and a project folder, so (1, 1) is file
// "mix/B/snapshot_2.json" and slot 9. Only the slotName value changes; the key order, the other
// fields and the spacing are kept as written.
TEST (SnapshotPanelFiles, SaveSlotNameRewritesOnlyTheName)
{
    TempProject project;
    project.write ("mix/B/snapshot_2.json",
                   "{\"id\": 9, \"bank\": \"B\", \"scene\": 2, \"project\": \"Song\", \"timestamp\": \"9 Mar 2026 7:05pm\", "
                   "\"slotName\": \"\", \"data\": [{\"channel\": 0, \"fader\": 100}], \"extra\": 1.5}");
    project.write ("mix/B/snapshot_3.json", "[\"not an object\"]");

    std::vector<MessageBoxes::Box> boxes;
    // Records every information box without answering it, so failures can be checked.
    MessageBoxes::setPresenter ([&boxes] (const MessageBoxes::Box& box, MessageBoxes::Answer) { boxes.push_back (box); });

    SnapshotManager panel;
    // The name contains non-ASCII UTF-8 and is expected in the file unescaped.
    panel.saveSlotName (1, 1, juce::String::fromUTF8 ("Br\xc3\xbc" "cke"), project.folder);
    EXPECT_EQ (project.folder.getChildFile ("mix/B/snapshot_2.json").loadFileAsString(),
               juce::String::fromUTF8 ("{\"id\": 9, \"bank\": \"B\", \"scene\": 2, \"project\": \"Song\", "
                                       "\"timestamp\": \"9 Mar 2026 7:05pm\", \"slotName\": \"Br\xc3\xbc" "cke\", "
                                       "\"data\": [{\"channel\": 0, \"fader\": 100}], \"extra\": 1.5}"));
    EXPECT_EQ (panel.state.slotNames[9], juce::String::fromUTF8 ("Br\xc3\xbc" "cke"));

    EXPECT_TRUE (boxes.empty());

    // A file that holds no scene is left as it is, and the box says so; the slot shows no name it does not hold.
    panel.saveSlotName (1, 2, "Kept out", project.folder);
    EXPECT_EQ (project.folder.getChildFile ("mix/B/snapshot_3.json").loadFileAsString(), "[\"not an object\"]");
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0].title, "Slot Not Renamed");
    EXPECT_EQ (boxes[0].message, "The slot was not renamed: \"" + project.folder.getChildFile ("mix/B/snapshot_3.json").getFullPathName()
                                   + "\" holds no scene the program can read.");
    EXPECT_EQ (panel.state.slotNames[10], "");
    MessageBoxes::setPresenter ({});

    // With no project folder the name is kept in memory only, and no file is created for slot 12.
    panel.saveSlotName (1, 4, "Memory only", juce::File());
    EXPECT_EQ (panel.state.slotNames[12], "Memory only");
    EXPECT_FALSE (project.folder.getChildFile ("mix/B/snapshot_5.json").exists());

    // Page 8, the utility page, and slot -1 are out of range, so neither call stores a name
    // anywhere.
    panel.saveSlotName (8, 0, "Nowhere", project.folder);
    panel.saveSlotName (0, -1, "Nowhere", project.folder);
    for (const auto& name : panel.state.slotNames)
        EXPECT_NE (name, "Nowhere");
}
