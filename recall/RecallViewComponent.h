#pragma once

#include "core/PageActionQueue.h"
#include "core/RecallDataModel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class RecallDataModel;
class FileViewComponent;

/** The RECALL page: console channel strips drawn from the layout document, marking every control whose
    live value differs from the loaded recall snapshot. */
class RecallViewComponent : public juce::Component,
                            public juce::ChangeBroadcaster
{
public:
    RecallViewComponent();
    ~RecallViewComponent() override;

    /** Stores the channel count and refills the bank and channel selectors. */
    void setSystemSize (int channels);

    /** Shows a channel (0 to channel count - 9); others leave everything unchanged. */
    void setTargetChannel (int channel);

    /** Sets the live values of one channel's controls from the recall data model. */
    void refreshChannelFromDataModel (int channel);

    /** Reloads the snapshot file and marks the controls that differ from it. */
    void refresh();

    /** Strip mode (false) or bank mode (true). */
    void setBankMode (bool bankMode);

    /** 0 Assign, 1 Dynamics, 2 EQ, 3 Cues, 4 Monitor. */
    void setSection (int section);

    /** Stops a running software scan. */
    void stopSoftwareSnapshot();

    /** "J" or "K": reloads the layout and rebuilds the controls. */
    void setConsoleType (const juce::String& type);

    /** Loads the console layout for the stored console type. */
    void loadConfigsFile();

    /** Creates and places the recall controls of the loaded layout. */
    void drawObjects();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Asks for the FILE page. */
    std::function<void()> onShowFilePage;
    /** The user picked a channel or bank; the argument is the new target channel. */
    std::function<void (int)> onTargetChannelChanged;

    bool bankMode = false;
    int targetChannel = 0;
    /** The button used last: 0 "←", 1 strip/bank, 3 "→", 4 to 8 the sections. */
    int lastButtonIndex = 0;

    /** Every action raised since the main component last read them, oldest first, each with its values. */
    PageActionQueue pageActions;
    int channelCount = 0;
    int section = 0;
    RecallDataModel* recallDataModel = nullptr;
    FileViewComponent* fileView = nullptr;

    /** The live recall values (not owned), set once at construction. */
    RecallDataModel* dataModel = nullptr;
    bool softwareScanRunning = false;
    /** The page left bank mode to start a scan. */
    bool leftBankModeForScan = false;
    juce::String snapshotFilePath;
    juce::String consoleType;
    juce::File configFile;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RecallViewComponent)
};
