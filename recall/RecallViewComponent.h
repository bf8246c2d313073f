#pragma once

#include "core/PageActionQueue.h"
#include "core/RecallChannelScan.h"
#include "core/RecallDataModel.h"
#include "lookandfeel/BrisvaneBtnLookAndFeel.h"
#include "recall/GlyphBtnLookAndFeel.h"
#include "recall/ProgressLookAndFeel.h"
#include "recall/recallObject.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <functional>
#include <map>
#include <vector>

/**
    The RECALL page: the console's channel strips drawn from the embedded layout document, one control
    object per recall object id and channel, showing the live values of the recall data model and marking
    every control whose value differs from the loaded recall snapshot.

    Strip mode shows one channel with its five sections side by side; bank mode shows one section of the
    eight channels of a bank. The page reports its buttons to the owner with an action code and a change
    message; the owner tells the hardware the channel, mode and section.
*/
class RecallViewComponent : public juce::Component,
                            public juce::ChangeBroadcaster
{
public:
    RecallViewComponent();
    ~RecallViewComponent() override;

    //==============================================================================
    /** Stores the channel count and refills the bank and channel pickers; the owner's refresh rebuilds. */
    void setSystemSize (int channelCount);

    /** Makes the layout that the console type picks current and refills every channel with placeholders. */
    void loadConfigsFile();

    /** Builds every channel's control objects from the current layout, hidden. */
    void drawObjects();

    /** Loads the snapshot file: status text, control objects, targets, tolerance, navigation kept. */
    void refresh();

    /** Rebuilds the controls for another console type, with the targets of the snapshot loaded last. */
    void setConsoleType (const juce::String& type);

    //==============================================================================
    /** Shows a channel (0 to system size - 9); any other channel leaves everything as it is. */
    void setTargetChannel (int channel);

    /** 0 Assign, 1 Dynamics, 2 EQ, 3 Cues, 4 Monitor. */
    void setSection (int newSection);

    /** Strip mode (false) or bank mode (true). */
    void setBankMode (bool on);

    /** Hands the shown controls of a channel their live values from the recall data model. */
    void refreshChannelFromDataModel (int channel);

    /** Starts the software scan: channel 0 first, then one channel every 500 ms. Does nothing without a
        data model or without a channel to scan. */
    void startSoftwareSnapshot();

    /** Stops a running software scan and gives the page its controls back; hands no values over. */
    void stopSoftwareSnapshot();

    /** One step of the scan: reads the selected channel, then selects the next or completes. */
    void softwareSnapshotTick();

    /** Drives the scan: one tick every 500 ms, for one scan only. */
    class SoftwareSnapshotTimer : public juce::Timer
    {
    public:
        explicit SoftwareSnapshotTimer (RecallViewComponent& owner) : page (owner) {}
        void timerCallback() override  { page.softwareSnapshotTick(); }

    private:
        RecallViewComponent& page;
    };

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Places and shows the control objects in view and hides the others. */
    void resizeObjects();

    //==============================================================================
    /** The first channel of the bank that holds the target channel. */
    int getBankStart() const noexcept          { return targetChannel - targetChannel % 8; }

    /** The number of slots in each channel's object list (one per possible object id). */
    static constexpr int slotsPerChannel = 200;
    /** Recall object ids 0 to 135. */
    static constexpr int objectsPerChannel = 136;
    static constexpr int numSections = 5;

    //==============================================================================
    /** Shows the FILE page. */
    std::function<void()> onShowFilePage;
    /** Tells the hardware the channel the scan selected. */
    std::function<void (int)> onTargetChannelChanged;

    /** The action code of a channel or bank picked in a picker, with the channel ("channel") in its values. */
    static constexpr int channelPickedAction = 9;

    /** A completed scan's values, system size * 136 in channel order, for the FILE page's save page. */
    std::function<void (const juce::Array<juce::var>&)> onSnapshotScanned;

    /** 0 "←", 1 mode, 2 "Take Snapshot", 3 "→", 4 to 8 the sections "Assign" to "Monitor". */
    juce::OwnedArray<juce::TextButton> buttons;
    juce::TextButton snapshotStatusButton;
    /** Per channel, 200 slots indexed by recall object id. */
    juce::OwnedArray<juce::OwnedArray<recallObject>> objects;
    juce::String consoleType { "J" };
    bool bankMode = false;
    int targetChannel = 0;
    int section = 0;
    /** The button used last, read by the owner after the change message. */
    int actionCode = 0;
    /** Every button action and pick since the owner last read them, oldest first. */
    PageActionQueue pageActions;
    int systemSize = 96;
    bool noSnapshotLoaded = true;
    const double tolerancePercent = 5.0;
    double progress = 0.0;
    juce::ProgressBar progressBar { progress };
    std::map<juce::String, std::vector<juce::Image>> textures;
    std::map<juce::String, juce::var> layouts;
    /** Why the embedded layout could not be read; empty when it was. */
    juce::String layoutError;
    juce::File snapshotFile;
    juce::Array<juce::var> configs;
    juce::Array<float> targetValues;
    BrisvaneBtnLookAndFeel buttonLookAndFeel;
    GlyphBtnLookAndFeel glyphLookAndFeel;
    ProgressLookAndFeel progressLookAndFeel;
    juce::ComboBox bankCombo, channelCombo;
    juce::Label bankLabel, stripLabel;
    /** The core's live recall values (not owned). */
    RecallDataModel* dataModel = nullptr;
    bool scanRunning = false;
    /** Bank mode was on when the scan started; the owner reads and clears it. */
    bool restoreBankMode = false;
    /** The running scan's values and position. */
    RecallChannelScan scan;
    /** The running scan's timer; null while idle. */
    std::unique_ptr<SoftwareSnapshotTimer> scanTimer;

private:
    struct SnapshotContent
    {
        bool loaded = false;
        juce::String status;
        juce::Array<float> values;
    };

    static SnapshotContent readSnapshot (const juce::File& file);
    void drawSectionImage (juce::Graphics& g, const juce::Image& source, int index, juce::Rectangle<float> area);
    void buttonClicked (int index);

    /** The channel a picker's item stands for: the first of its bank, or the channel itself; below 0 for none. */
    static int channelOfBankItem (int itemId) noexcept;
    static int channelOfChannelItem (int itemId) noexcept;

    /** Makes a pick of any of the picker's items act as the operator makes it in the open list, so that it
        takes its mark then, rather than when the picker's change arrives later. */
    void pickAtTheClick (juce::ComboBox& picker);

    /** Shows a picked channel and reports it to the owner; a channel outside the page's range, or a pick
        while a scan runs, does nothing. */
    void pickChannel (int channel);

    /** Runs a pick as its item is chosen in a picker's open list (a click, or Return). The pick makes the
        picker's selection itself, so the list hands the picker none to send a change for. */
    class ItemPickedAtTheClick  : public juce::PopupMenu::CustomCallback
    {
    public:
        explicit ItemPickedAtTheClick (std::function<void()> pickToRun) : pick (std::move (pickToRun)) {}

        bool menuItemTriggered() override
        {
            pick();
            return false;
        }

    private:
        std::function<void()> pick;
    };

    void selectScanChannel (int channel);
    void applyTargets();
    void removeObjectsFromPage();
    void updateArrows();
    void setArrowEnabled (int index, bool enabled);

    /** What the current control objects were built and targeted for; a refresh that changes none of
        these keeps them (and their live values) instead of rebuilding thousands of components. */
    struct BuiltState
    {
        bool valid = false;
        int channelCount = 0;
        juce::String consoleType;
    };

    BuiltState built;

    /** Each section image scaled to the size it was last drawn at: scaling it at every paint, eight times
        in bank mode, would take most of a frame. */
    std::array<juce::Image, numSections> scaledSections, scaledSectionSources;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecallViewComponent)
};
