/*
 * Tests for the recall page component. The Page helper builds a 1024 by 760 RecallViewComponent
 * wired to a RecallDataModel, with controls for a chosen channel count. The tests drive it through
 * setSystemSize, refresh, setTargetChannel, setBankMode and setSection. They check buttons,
 * pickers and bounds, how many controls are built, placed and visible in each mode, the page
 * actions queued by clicks and picks, how snapshot files become targets, and how live values from
 * the model mark mismatched controls. Snapshots are temporary JSON files whose data array holds
 * 136 values per channel, at index channel * 136 + id.
 */
#include <gtest/gtest.h>
#include "FreshTestProcess.h"
#include "OpenListPick.h"
#include "SpecialFiles.h"
#include "TempFolder.h"
#include "core/RecallDataModel.h"
#include "recall/ConsoleLayoutDocument.h"
#include "recall/RecallViewComponent.h"
#include "recall/switchObject.h"
#include "recall/thumbObject.h"
#include "PaintedImage.h"
#include "Screenshots.h"

namespace
{
    /** A page of 1024 by 760 with its controls built for a channel count. */
    struct Page
    {
        // The model is attached and the size set before refresh, because only refresh builds the
        // controls for the current system size.
        explicit Page (int channels = 96)
        {
            view.setSize (1024, 760);
            view.dataModel = &model;
            view.setSystemSize (channels);
            view.refresh();
        }

        // Indexes the channel's list without a bounds check, so both channel and id must lie
        // within what refresh built.
        recallObject* object (int channel, int id)    { return view.objects[channel]->getUnchecked (id); }

        RecallDataModel model;
        RecallViewComponent view;
    };

    // Every item text of the combo box in order, for comparison with numbers().
    juce::StringArray itemsOf (const juce::ComboBox& combo)
    {
        juce::StringArray items;

        for (int i = 0; i < combo.getNumItems(); ++i)
            items.add (combo.getItemText (i));

        return items;
    }

    // The decimal texts from one bound to the other, both included; empty when from is greater
    // than to.
    juce::StringArray numbers (int from, int to)
    {
        juce::StringArray items;

        for (int i = from; i <= to; ++i)
            items.add (juce::String (i));

        return items;
    }

    /** A temporary snapshot file holding this text. */
    struct SnapshotFixture
    {
        // Replaces the temporary file's contents with the given text.
        explicit SnapshotFixture (const juce::String& text)    { file.getFile().replaceWithText (text); }

        /** A snapshot titled as given whose "data" holds this many numbers, value (c, id) = f (c, id). */
        static juce::String withData (const juce::String& title, int count, std::function<float (int, int)> f)
        {
            // Value i goes to channel i / 136 and id i % 136. For example, index 137 is channel 1,
            // id 1.
            juce::Array<juce::var> data;

            for (int i = 0; i < count; ++i)
                data.add (f (i / 136, i % 136));

            // The var takes a reference to the reference-counted DynamicObject, so it is never
            // deleted by hand.
            auto* object = new juce::DynamicObject();
            object->setProperty ("title", title);
            object->setProperty ("data", data);
            return juce::JSON::toString (juce::var (object));
        }

        // The .json suffix gives the temporary file a JSON name.
        juce::TemporaryFile file { ".json" };
    };

    // Counts visible controls across every built channel. With the default empty filter every
    // visible control counts; otherwise only those the filter accepts.
    int visibleObjects (RecallViewComponent& view, std::function<bool (const recallObject&)> onlyThese = {})
    {
        int count = 0;

        for (auto* list : view.objects)
            for (auto* object : *list)
                if (object->isVisible() && (! onlyThese || onlyThese (*object)))
                    ++count;

        return count;
    }
}

//==============================================================================
TEST (RecallView, AfterConstruction)
{
    // Before any size or refresh, only the first four buttons show. The first button starts
    // disabled and dimmed to 0.2 alpha, and the fourth is enabled. There are no controls, configs
    // or layout error yet, but two layouts and two textures are already loaded.
    RecallViewComponent view;

    for (int i = 0; i < 9; ++i)
        EXPECT_EQ (view.buttons[i]->isVisible(), i < 4) << i;

    EXPECT_FALSE (view.buttons[0]->isEnabled());
    EXPECT_FLOAT_EQ (view.buttons[0]->getAlpha(), 0.2f);
    EXPECT_TRUE (view.buttons[3]->isEnabled());
    EXPECT_EQ (view.buttons[0]->getButtonText(), juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x90")));
    EXPECT_EQ (view.buttons[1]->getButtonText(), "To Bank Mode");
    EXPECT_EQ (view.buttons[2]->getButtonText(), "Take Snapshot");
    EXPECT_EQ (view.buttons[4]->getButtonText(), "Assign");
    EXPECT_EQ (view.buttons[8]->getButtonText(), "Monitor");
    EXPECT_EQ (view.buttons[2]->findColour (juce::TextButton::buttonColourId), juce::Colour (0xf0914e22));
    EXPECT_EQ (&view.buttons[0]->getLookAndFeel(), &view.glyphLookAndFeel);
    EXPECT_EQ (&view.buttons[1]->getLookAndFeel(), &view.buttonLookAndFeel);

    EXPECT_TRUE (view.stripLabel.isVisible());
    EXPECT_TRUE (view.channelCombo.isVisible());
    EXPECT_FALSE (view.bankLabel.isVisible());
    EXPECT_FALSE (view.bankCombo.isVisible());
    EXPECT_FALSE (view.progressBar.isVisible());
    // The bank picker already lists 12 banks while the channel picker is empty until a system size
    // is set.
    EXPECT_EQ (itemsOf (view.bankCombo), numbers (1, 12));
    EXPECT_EQ (view.channelCombo.getNumItems(), 0);
    EXPECT_TRUE (view.objects.isEmpty());
    EXPECT_TRUE (view.configs.isEmpty());
    EXPECT_TRUE (view.layoutError.isEmpty());
    EXPECT_EQ (view.layouts.size(), 2u);
    EXPECT_EQ (view.textures.size(), 2u);
}

// Channels are the system size less 8, at least 1, and banks are those channels in groups of
// eight, rounded up. For example, 17 gives 9 channels and 2 banks, 100 gives 92 channels and 12
// banks, and 0 or a negative size gives one of each. Every call resets both pickers to "1".
TEST (RecallView, PickerContentsBySystemSize)
{
    struct Row { int size, banks, channels; };
    const Row rows[] = { { 96, 11, 88 }, { 17, 2, 9 }, { 8, 1, 1 }, { 0, 1, 1 }, { -5, 1, 1 }, { 100, 12, 92 } };

    RecallViewComponent view;

    for (auto& row : rows)
    {
        view.setSystemSize (row.size);
        EXPECT_EQ (itemsOf (view.bankCombo), numbers (1, row.banks)) << row.size;
        EXPECT_EQ (itemsOf (view.channelCombo), numbers (1, row.channels)) << row.size;
        EXPECT_EQ (view.bankCombo.getText(), "1");
        EXPECT_EQ (view.channelCombo.getText(), "1");
    }
}

// Exact pixel bounds at 1024 by 760. Each label and picker shares its place with its strip or bank
// counterpart, since only one of each pair is shown at a time, and the progress bar lies inside
// the status button.
TEST (RecallView, BoundsAt1024By760)
{
    Page page;
    auto& view = page.view;

    EXPECT_EQ (view.snapshotStatusButton.getBounds(), juce::Rectangle<int> (368, 608, 286, 53));
    EXPECT_EQ (view.progressBar.getBounds(), juce::Rectangle<int> (374, 612, 276, 48));
    EXPECT_EQ (view.buttons[0]->getBounds(), juce::Rectangle<int> (10, 608, 81, 53));
    EXPECT_EQ (view.buttons[1]->getBounds(), juce::Rectangle<int> (102, 608, 163, 53));
    EXPECT_EQ (view.buttons[2]->getBounds(), juce::Rectangle<int> (665, 608, 245, 53));
    EXPECT_EQ (view.buttons[3]->getBounds(), juce::Rectangle<int> (921, 608, 81, 53));
    EXPECT_EQ (view.stripLabel.getBounds(), juce::Rectangle<int> (261, 613, 40, 42));
    EXPECT_EQ (view.bankLabel.getBounds(), juce::Rectangle<int> (261, 613, 40, 42));
    EXPECT_EQ (view.channelCombo.getBounds(), juce::Rectangle<int> (302, 613, 61, 42));
    EXPECT_EQ (view.bankCombo.getBounds(), juce::Rectangle<int> (302, 613, 61, 42));

    // Section buttons run right to left: buttons[4] is at x 829 and buttons[8] at x 10, each 184
    // wide and 205 apart.
    const int sectionX[] = { 829, 624, 419, 215, 10 };

    for (int s = 0; s < 5; ++s)
        EXPECT_EQ (view.buttons[4 + s]->getBounds(), juce::Rectangle<int> (sectionX[s], 557, 184, 30)) << s;

    // Strip mode: the red mic gain pot of the dynamics section and the small fader of the monitor section.
    EXPECT_EQ (page.object (0, 49)->getBounds(), juce::Rectangle<int> (292, 106, 68, 68));
    EXPECT_EQ (page.object (0, 121)->getBounds(), juce::Rectangle<int> (750, 115, 34, 354));

    // Bank mode, the routing section, the fourth channel of the bank: its first routing switch.
    view.setBankMode (true);
    // Bank mode moves the controls: channel 3's routing switch gets bounds within the bank layout.
    EXPECT_EQ (page.object (3, 0)->getBounds(), juce::Rectangle<int> (390, 32, 27, 27));
}

// All 96 channels get 200 controls each, but only ids the layout places are added to the page.
// Placeholders such as 109, 113 and 199 stay unparented, which leaves 96 * 132 placed controls.
TEST (RecallView, ObjectsForEveryChannelWithPlaceholdersWhereTheLayoutHasNone)
{
    Page page;
    auto& view = page.view;
    ASSERT_EQ (view.objects.size(), 96);

    for (int c : { 0, 47, 95 })
    {
        ASSERT_EQ (view.objects[c]->size(), 200);
        auto* routing = dynamic_cast<switchObject*> (page.object (c, 12));
        ASSERT_NE (routing, nullptr);
        EXPECT_EQ (routing->type, "switch_j");
        EXPECT_EQ (routing->label[0].toString(), "13/37");
        EXPECT_EQ (routing->getParentComponent(), &view);

        for (int id : { 109, 113, 134, 135, 136, 150, 199 })
        {
            EXPECT_TRUE (page.object (c, id)->isPlaceholder()) << id;
            EXPECT_EQ (page.object (c, id)->getParentComponent(), nullptr);
        }
    }

    int placed = 0;

    for (auto* child : view.getChildren())
        if (dynamic_cast<recallObject*> (child) != nullptr)
            ++placed;

    EXPECT_EQ (placed, 96 * 132);

    // A size of zero builds no channel lists, although the pickers still show one channel.
    Page none (0);
    EXPECT_TRUE (none.view.objects.isEmpty());
}

// Console types "K" and "k" build the same controls. With no snapshot file, the routing switch has
// no target.
TEST (RecallView, ConsoleTypesGiveTheSameControls)
{
    Page page (16);
    page.view.setConsoleType ("K");
    EXPECT_EQ (page.view.objects.size(), 16);
    EXPECT_EQ (page.object (3, 12)->type, "switch_j");
    EXPECT_TRUE (page.object (3, 12)->noTarget);

    page.view.setConsoleType ("k");
    EXPECT_EQ (page.object (3, 121)->type, "fader");
}

// Both layouts are replaced by the result of parsing truncated JSON, which sets the error text.
// Refresh then builds the 16 channel lists but no configs, and no control is visible or parented
// to the page.
TEST (RecallView, ABrokenLayoutBuildsNothing)
{
    RecallViewComponent view;
    view.setSize (1024, 760);

    for (auto& entry : view.layouts)
    {
        juce::String error;
        entry.second = ConsoleLayoutDocument::parse ("{\"strips\": [", error);
        EXPECT_FALSE (error.isEmpty());
    }

    view.setSystemSize (16);
    view.refresh();
    EXPECT_TRUE (view.configs.isEmpty());
    EXPECT_EQ (view.objects.size(), 16);
    EXPECT_EQ (visibleObjects (view), 0);

    for (auto* child : view.getChildren())
        EXPECT_EQ (dynamic_cast<recallObject*> (child), nullptr);
}

// Strip mode shows only the target channel's 132 placed controls. Bank mode shows the target's
// bank of eight channels in the chosen section. Channel 13, shown as "14", is in bank "2", which
// holds channels 8 to 15. Each channel has 43 controls in section 0 and 33 in section 3.
TEST (RecallView, OnlyTheChannelOrBankInViewIsShown)
{
    Page page;
    auto& view = page.view;

    view.setTargetChannel (13);
    EXPECT_EQ (visibleObjects (view), 132);
    EXPECT_EQ (visibleObjects (view, [] (auto& o) { return o.channel == 13; }), 132);

    view.setBankMode (true);
    EXPECT_EQ (view.targetChannel, 13);
    EXPECT_EQ (view.bankCombo.getText(), "2");
    EXPECT_EQ (view.channelCombo.getText(), "14");
    EXPECT_EQ (visibleObjects (view), 8 * 43);
    EXPECT_EQ (visibleObjects (view, [] (auto& o) { return o.channel >= 8 && o.channel < 16 && o.section == 0; }), 8 * 43);

    view.setSection (3);
    EXPECT_EQ (visibleObjects (view), 8 * 33);
    // The toggled section button is buttons[4 + section], so section 3 toggles buttons[7].
    EXPECT_TRUE (view.buttons[7]->getToggleState());
    EXPECT_FALSE (view.buttons[4]->getToggleState());

    for (int i = 4; i < 9; ++i)
        EXPECT_TRUE (view.buttons[i]->isVisible());

    // Leaving bank mode keeps the target channel and shows its strip again.
    view.setBankMode (false);
    EXPECT_EQ (view.targetChannel, 13);
    EXPECT_EQ (visibleObjects (view, [] (auto& o) { return o.channel == 13; }), 132);
    EXPECT_EQ (view.buttons[1]->getButtonText(), "To Bank Mode");
}

// With 96 channels, 88 are pickable, so 87 is the last one: the fourth button is disabled and
// dimmed. Any target outside 0 to 87 is ignored and the previous target stays.
TEST (RecallView, TargetChannelLimitsAndArrows)
{
    Page page;
    auto& view = page.view;

    view.setTargetChannel (87);
    EXPECT_EQ (view.targetChannel, 87);
    EXPECT_FALSE (view.buttons[3]->isEnabled());
    EXPECT_TRUE (view.buttons[0]->isEnabled());
    EXPECT_FLOAT_EQ (view.buttons[3]->getAlpha(), 0.2f);

    for (int outside : { 88, 95, -1, 200 })
    {
        view.setTargetChannel (outside);
        EXPECT_EQ (view.targetChannel, 87) << outside;
    }

    // In bank mode the buttons follow banks. Channel 80 is in the last bank (80 to 87), 79 is in
    // the one before it, and 7 is in the first bank.
    view.setBankMode (true);
    view.setTargetChannel (80);
    EXPECT_FALSE (view.buttons[3]->isEnabled());
    view.setTargetChannel (79);
    EXPECT_TRUE (view.buttons[3]->isEnabled());
    view.setTargetChannel (7);
    EXPECT_FALSE (view.buttons[0]->isEnabled());

    // On a single-channel page, picking the only item leaves the target at channel 0.
    Page small (8);
    small.view.setTargetChannel (0);
    EXPECT_EQ (small.view.channelCombo.getNumItems(), 1);
    small.view.channelCombo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (small.view.targetChannel, 0);
}

// Picks queue channelPickedAction with the new channel in the "channel" parameter. They never call
// onTargetChannelChanged, so its counter must stay 0.
TEST (RecallView, APickIsRaisedAsThePageActionOfItsClick)
{
    Page page;
    auto& view = page.view;
    int toldByTheScanHook = 0;
    view.onTargetChannelChanged = [&] (int) { ++toldByTheScanHook; };

    // Drains the page action queue and returns the channel of each action, checking that every
    // action is a channel pick.
    auto picked = [&view]
    {
        std::vector<int> channels;
        PageAction action;

        while (view.pageActions.pop (action))
        {
            EXPECT_EQ (action.code, RecallViewComponent::channelPickedAction);
            channels.push_back ((int) action.params.getWithDefault ("channel", -1));
        }

        return channels;
    };

    // Runs the message loop for 50 ms so the open list closes and any callbacks it posts are
    // handled.
    auto closeTheList = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); };
    using Channels = std::vector<int>;

    // Picked in the open list: shown, and raised as it is picked, before the list has even closed; nothing more after.
    ASSERT_TRUE (pickFromOpenList (view.channelCombo, "41"));
    EXPECT_EQ (view.targetChannel, 40);
    EXPECT_EQ (picked(), Channels { 40 });
    closeTheList();
    EXPECT_EQ (picked(), Channels {});
    EXPECT_EQ (view.channelCombo.getText(), "41");

    // The item already shown changes nothing.
    ASSERT_TRUE (pickFromOpenList (view.channelCombo, "41"));
    closeTheList();
    EXPECT_EQ (picked(), Channels {});

    view.setBankMode (true);
    // Picking bank "3" targets its first channel: (3 - 1) * 8 = 16.
    ASSERT_TRUE (pickFromOpenList (view.bankCombo, "3"));
    EXPECT_EQ (view.targetChannel, 16);
    EXPECT_EQ (picked(), Channels { 16 });
    closeTheList();
    EXPECT_EQ (view.bankCombo.getText(), "3");

    // A pick the picker makes itself (a key, the wheel) is raised when the picker tells of it.
    view.bankCombo.setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (view.targetChannel, 32);
    EXPECT_EQ (picked(), Channels { 32 });

    // While a scan runs, no pick does anything.
    view.scanRunning = true;
    ASSERT_TRUE (pickFromOpenList (view.bankCombo, "7"));
    closeTheList();
    view.bankCombo.setSelectedId (8, juce::sendNotificationSync);
    EXPECT_EQ (view.targetChannel, 32);
    EXPECT_EQ (picked(), Channels {});

    EXPECT_EQ (toldByTheScanHook, 0);
}

// Each button click queues its button index as the action code, and actionCode keeps the last one.
// In this sequence the click on buttons[2] queues nothing.
TEST (RecallView, ButtonsRaiseActionCodes)
{
    Page page;
    auto& view = page.view;
    view.setTargetChannel (5);

    // triggerClick only posts each click, so the dispatch loop must run before any action is
    // queued.
    for (int i : { 3, 0, 1, 4, 8, 2 })
        view.buttons[i]->triggerClick();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    std::vector<int> codes;
    PageAction action;

    while (view.pageActions.pop (action))
        codes.push_back (action.code);

    EXPECT_EQ (codes, (std::vector<int> { 3, 0, 1, 4, 8 }));
    EXPECT_EQ (view.actionCode, 8);

    // While a scan runs, a button click queues nothing.
    view.scanRunning = true;
    view.buttons[3]->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (view.pageActions.isEmpty());
}

//==============================================================================
TEST (RecallView, StatusTextsAndTargets)
{
    struct Row { const char* what; juce::String text; const char* status; bool targets; };

    // A full snapshot for 96 channels titled "Verse", every value 0.5.
    const auto full = SnapshotFixture::withData ("Verse", 96 * 136, [] (int, int) { return 0.5f; });

    // Only a well-formed object with a real title and data loads targets. The title "Default
    // Snapshot" reads as no snapshot, and a missing title gives "Current: " with no data loaded.
    // Malformed, truncated, array-topped, overlong-number, huge-exponent and 40-deep nested inputs
    // all report an error.
    const Row rows[] = {
        { "no file",          {},                                                       "No snapshot loaded",     false },
        { "not JSON",         "not json at all",                                        "Error loading snapshot", false },
        { "an array",         "[1, 2, 3]",                                              "Error loading snapshot", false },
        { "cut short",        full.substring (0, full.length() / 2),                    "Error loading snapshot", false },
        { "default title",    SnapshotFixture::withData ("Default Snapshot", 96 * 136, [] (int, int) { return 0.5f; }), "No snapshot loaded", false },
        { "no title",         "{\"data\": []}",                                         "Current: ",              false },
        { "a NUL in the title, shown as its mark", "{\"title\": \"Ver\\u0000se\", \"data\": []}", u8"Current: Ver\u2400se", false },
        { "a number too long for the reader", "{\"title\": \"x\", \"data\": [1234567890123456789012]}", "Error loading snapshot", false },
        { "an exponent too long", "{\"title\": \"x\", \"data\": [1e99999]}",                 "Error loading snapshot", false },
        { "nested too deeply", "{\"title\": \"x\", \"data\": " + juce::String::repeatedString ("[", 40)
                                   + juce::String::repeatedString ("]", 40) + "}",                "Error loading snapshot", false },
        { "a title",          full,                                                     "Current: Verse",         true },
    };

    // One page serves every row, so each refresh must replace whatever the previous row loaded.
    Page page;

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // The fixture lives until the end of the iteration, so the file still exists during
        // refresh.
        std::unique_ptr<SnapshotFixture> fixture;

        if (row.text.isNotEmpty())
        {
            fixture = std::make_unique<SnapshotFixture> (row.text);
            page.view.snapshotFile = fixture->file.getFile();
        }
        else
        {
            // A default juce::File means no snapshot file is set.
            page.view.snapshotFile = juce::File();
        }

        page.view.refresh();
        EXPECT_EQ (page.view.snapshotStatusButton.getButtonText(), row.status);
        // noSnapshotLoaded holds exactly when the status does not begin with "Current: ".
        EXPECT_EQ (page.view.noSnapshotLoaded, ! juce::String (row.status).startsWith ("Current: "));
        // The tolerance is 0.05 whether or not a snapshot loaded.
        EXPECT_FLOAT_EQ (page.object (5, 12)->tolerance, 0.05f);
        EXPECT_EQ (page.object (5, 12)->noTarget, ! row.targets);

        if (row.targets)
            EXPECT_FLOAT_EQ (page.object (5, 12)->targetValue, 0.5f);
    }
}

TEST (RecallView, AFifoOrADeviceAsTheSnapshotIsAnErrorNotAHang)
{
    BRISVANE_RUN_IN_FRESH_PROCESS (60)

    TempFolder temp;
    Page page;

    // Each special-file kind is put at the same path in turn. Every one must give the error status
    // and leave the controls without targets.
    for (const auto* kind : SpecialFiles::kinds)
    {
        SCOPED_TRACE (kind);
        const auto file = temp.folder.getChildFile ("snapshot.json");
        ASSERT_TRUE (SpecialFiles::put (file, kind));
        page.view.snapshotFile = file;
        page.view.refresh();
        EXPECT_TRUE (page.view.noSnapshotLoaded);
        EXPECT_EQ (page.view.snapshotStatusButton.getButtonText(), "Error loading snapshot");
        EXPECT_TRUE (page.object (5, 12)->noTarget);
    }
}

TEST (RecallView, AShortSnapshotLeavesTheControlsPastItsEndWithoutATarget)
{
    // Data covers 88 channels, with values set by (c + id) % 2. Channel 87, id 133 gives 220 % 2 =
    // 0; channel 5, id 121 gives 0 and id 122 gives 1. Channels 88 to 95 lie past the data.
    const SnapshotFixture fixture (SnapshotFixture::withData ("Chorus", 88 * 136, [] (int c, int id) { return (float) ((c + id) % 2); }));
    Page page;
    page.view.snapshotFile = fixture.file.getFile();
    page.view.refresh();

    EXPECT_EQ (page.view.targetValues.size(), 88 * 136);
    EXPECT_FALSE (page.object (87, 133)->noTarget);
    EXPECT_FLOAT_EQ (page.object (87, 133)->targetValue, 0.0f);
    EXPECT_FLOAT_EQ (page.object (5, 121)->targetValue, 0.0f);
    EXPECT_FLOAT_EQ (page.object (5, 122)->targetValue, 1.0f);

    for (int c = 88; c < 96; ++c)
        EXPECT_TRUE (page.object (c, 0)->noTarget) << c;

    // Controls that will never get a value from the console show no mark however they are set.
    page.object (90, 0)->updateValue (1.0f);
    EXPECT_FALSE (page.object (90, 0)->isMismatchShown());
}

// Refresh keeps the same control objects while system size, console type and snapshot are
// unchanged. A different snapshot file rebuilds them with the new targets, and a new system size
// rebuilds them to that count.
TEST (RecallView, RefreshRebuildsOnlyWhenSomethingChanged)
{
    const SnapshotFixture first (SnapshotFixture::withData ("One", 96 * 136, [] (int, int) { return 0.25f; }));
    const SnapshotFixture second (SnapshotFixture::withData ("Two", 96 * 136, [] (int, int) { return 0.75f; }));
    Page page;
    page.view.snapshotFile = first.file.getFile();
    page.view.refresh();

    auto* before = page.object (40, 50);
    page.view.refresh();
    page.view.setSystemSize (96);
    page.view.refresh();
    EXPECT_EQ (page.object (40, 50), before) << "the same system, type and snapshot keep the controls";

    page.view.snapshotFile = second.file.getFile();
    page.view.refresh();
    EXPECT_NE (page.object (40, 50), before);
    EXPECT_FLOAT_EQ (page.object (40, 50)->targetValue, 0.75f);
    before = page.object (40, 50);

    page.view.setSystemSize (48);
    page.view.refresh();
    EXPECT_EQ (page.view.objects.size(), 48);
}

TEST (RecallView, LiveValuesReachTheShownControls)
{
    Page page;
    auto& view = page.view;
    // A received 127 reads back as a current value of 1.0.
    page.model.storeReceived (13, 49, 127);
    page.model.storeReceived (40, 0, 127);
    page.model.storeReceived (40, 49, 127);

    // In strip mode the target channel is still 0, so channel 13's values are not taken.
    view.refreshChannelFromDataModel (13);
    EXPECT_FALSE (page.object (13, 49)->hasValue) << "strip mode takes values for the target channel only";

    // Changing the target channel pulls that channel's stored values at once.
    view.setTargetChannel (13);
    EXPECT_FLOAT_EQ (page.object (13, 49)->currentValue, 1.0f);

    view.setBankMode (true);
    // In bank mode only controls of the current section take values; id 49 of channel 40 is
    // outside section 0.
    view.setSection (0);
    view.refreshChannelFromDataModel (40);
    EXPECT_FLOAT_EQ (page.object (40, 0)->currentValue, 1.0f) << "bank mode: the section's controls of any channel";
    EXPECT_FALSE (page.object (40, 49)->hasValue) << "other sections wait";

    page.view.setSystemSize (100);
    page.view.refresh();
    view.refreshChannelFromDataModel (99);
    EXPECT_FLOAT_EQ (page.object (99, 0)->currentValue, 0.0f) << "a channel beyond the data model reads 0";
}

TEST (RecallView, MarksExactlyTheControlsThatDiffer)
{
    // The snapshot expects every control of channel 2 at 0; the console reports three of them elsewhere.
    const SnapshotFixture fixture (SnapshotFixture::withData ("Mix", 96 * 136, [] (int, int) { return 0.0f; }));
    Page page;
    page.view.snapshotFile = fixture.file.getFile();
    page.view.refresh();

    page.model.storeReceived (2, 12, 127);   // routing switch "13/37"
    page.model.storeReceived (2, 49, 64);    // mic gain pot
    page.model.storeReceived (2, 121, 100);  // small fader
    page.model.storeReceived (2, 50, 3);     // within the tolerance
    page.view.setTargetChannel (2);

    std::vector<int> marked;

    // Each list is indexed by id, so the ids come out ascending. Placeholders are included but
    // never show a mark.
    for (auto* object : *page.view.objects[2])
        if (object->isMismatchShown())
            marked.push_back (object->objectId);

    EXPECT_EQ (marked, (std::vector<int> { 12, 49, 121 }));
}

// setSystemSize alone updates the pickers but not the built controls. Channel 30 can become the
// target although only 16 channels exist, and the page then shows nothing rather than reading past
// the built lists.
TEST (RecallView, ARaisedSystemSizeWithoutARebuildStaysWithinTheBuiltChannels)
{
    Page page (16);
    auto& view = page.view;

    view.setSystemSize (40);
    view.drawObjects();
    view.resized();
    EXPECT_EQ (view.objects.size(), 16);

    view.setTargetChannel (30);
    EXPECT_EQ (view.targetChannel, 30);
    EXPECT_EQ (visibleObjects (view), 0);

    view.refreshChannelFromDataModel (30);
    view.setBankMode (true);
    EXPECT_EQ (visibleObjects (view), 0);

    // The owner's refresh after the new size builds the missing channels.
    view.refresh();
    EXPECT_EQ (view.objects.size(), 40);
    EXPECT_EQ (visibleObjects (view), 8 * 43);
}

// A snapshot that differs from the console only in the thumbwheel of the channel shown turns that wheel
// red and nothing else: not the section buttons, arrows or Take Snapshot button beside or below it.
TEST (RecallView, AMismatchedThumbwheelIsTheOnlyRedOnThePage)
{
    // Every control at 0 but the thumbwheel (id 132) of channel 1, whose live value stays 0.
    const SnapshotFixture fixture (SnapshotFixture::withData ("Mix", 96 * 136, [] (int c, int id) { return c == 0 && id == 132 ? 1.0f : 0.0f; }));
    // The mark's exact colour; pixels are compared for equality, so a blended pixel is not
    // counted.
    const juce::Colour markRed (0xffcc0000);

    struct Row { const char* name; bool bankMode; };
    const Row rows[] = { { "strip mode", false }, { "bank mode, Monitor", true } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Page page;
        page.view.snapshotFile = fixture.file.getFile();
        page.view.refresh();

        auto* wheel = dynamic_cast<thumbObject*> (page.object (0, 132));
        ASSERT_NE (wheel, nullptr);

        if (row.bankMode)
        {
            page.view.setBankMode (true);
            page.view.setSection (4);
        }

        page.view.setTargetChannel (0);
        // Feeds channel 0's live values, all 0, so the wheel gets a value against its target of 1
        // and shows the mark.
        page.view.refreshChannelFromDataModel (0);
        ASSERT_TRUE (wheel->isVisible());
        ASSERT_TRUE (wheel->isMismatchShown());

        const auto image = paintedOnBlack (page.view);
        // Saves the painted page under a name for its mode.
        saveScreenshot (image, juce::String ("recall-thumbwheel-mismatch-") + (row.bankMode ? "bank" : "strip"));

        int redInside = 0, redOutside = 0;

        // Counts exact mark-red pixels inside and outside the wheel's bounds, which are in page
        // coordinates because the wheel is placed directly on the page.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == markRed)
                    ++(wheel->getBounds().contains (x, y) ? redInside : redOutside);

        EXPECT_GT (redInside, 0);
        EXPECT_EQ (redOutside, 0);
    }
}
