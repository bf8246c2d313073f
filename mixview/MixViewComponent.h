#pragma once

#include "core/PageActionQueue.h"

#include "mixview/MixViewPanel.h"
#include "mixview/SnapshotManager.h"

class MidiController;

/** The MIX VIEW page: the fader panels, the scene panel and the page's buttons. */
class MixViewComponent : public juce::Component,
                         public juce::ChangeListener,
                         public juce::ChangeBroadcaster
{
public:
    MixViewComponent();
    ~MixViewComponent() override;

    /** Keeps the main hardware link (not owned) for the panels that send to the hardware directly. */
    void setMidiController (MidiController* link);

    /** Re-initialises the panels for the stored system type and bank count. */
    void init_UI();

    /** A switch press of the large-fader panel becomes action code 1 (6 once the core has taken it). */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** The action code stored before each change message (1 to 8). */
    int actionCode = 0;

    /** Every action raised since the main component last read them, oldest first, each with its values. */
    PageActionQueue pageActions;
    /** Copy of the system type; the page lays itself out from it. */
    juce::uint8 systemType = 0;
    /** The number of banks shown, (system size + 7) / 8. */
    juce::uint8 bankCount = 0;
    /** Copy of the core's connection bits. */
    juce::uint8 connectionBits = 0;
    /** MIX ON as the hardware reports it, and the panels' copy. */
    juce::uint8 mixOn = 0;
    juce::uint8 mixOnPanels = 0;

    MixViewPanel largeFaderPanel;
    MixViewPanel smallFaderPanel;
    SnapshotManager snapshotManager;

private:
    MidiController* midiController = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixViewComponent)
};
