#pragma once

#include "core/PageActionQueue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/setup/SelectorButton.h"
#include "app/setup/StatusLabelLookAndFeel.h"
#include "app/DefaultPortSystem.h"
#include "link/MidiPortSystem.h"
#include "lookandfeel/BrisvaneBtnLookAndFeel.h"

/**
    The MIDI-device page: the lists of input and output ports, opened and closed by selecting rows,
    and the device watcher, which the main component's timer runs about once a second.

    The watcher opens by itself every port whose name holds both "QUORVELLA AUTOMATION" and "5" and
    reports the opening (action code 3) and the loss of such an open port (2); "RESET CONSOLE" reports 4
    and three clicks on the logo report 0. Inputs are opened by the main component through the
    input-open hook, so their messages go straight to it.
*/
class StatusComponent : public juce::Component,
                        public juce::ChangeBroadcaster
{
public:
    static constexpr int numChannels = 96;

    /** Action codes the page reports. */
    enum ActionCode
    {
        logoClickedThreeTimes = 0,
        markerPortLost = 2,
        markerPortOpened = 3,
        resetConsole = 4
    };

    explicit StatusComponent (MidiPortSystem& portSystem = DefaultPortSystem::get());
    ~StatusComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyStateChanged (bool isKeyDown) override;

    /** The device watcher for one direction: re-enumerates the ports, closes vanished ones and opens marker ports. */
    void updateDeviceList (bool isInput);

    /** Opens the port of one row of the input or output list. */
    void openDevice (bool isInput, int row);

    /** Closes the port of one row of the input or output list. */
    void closeDevice (bool isInput, int row);

    /** Stores the input the input-open hook opened as the input of the pending row, and starts it when there is one. */
    void storeOpenedInput (std::unique_ptr<MidiPortInput> input);

    /** Stops and closes every port the page holds. The main component calls this first when it shuts down,
        because the page's inputs deliver into the main component. */
    void closeAllDevices();

    /** True when the port name marks the automation hardware's own port. */
    static bool isMarkerPortName (const juce::String& name);

    /** Lights the link indicators of the first channels green, or sets them back to grey. */
    void setLinkIndicators (int count, bool linked);

    /** Called with the identifier of an input port to open; installed by the main component. */
    std::function<void (juce::String)> onInputOpen;

    int actionCode = 0;

    /** Every action raised since the main component last read them, oldest first, each with its values. */
    PageActionQueue pageActions;

    /** How long after "RESET CONSOLE" the busy cursor that the main component shows is taken away again. */
    static constexpr int busyCursorMs = 1500;

    /** Brings back the normal mouse cursor after a reset; replaceable so that tests can see it happen. */
    std::function<void()> restoreCursor = [] { juce::MouseCursor::hideWaitCursor(); };

    /** Number of channels whose selector cell, link indicator and number are laid out. */
    int gridCount = 0;

    /** Row of the input being opened, read by the input-open hook. */
    int pendingInputRow = 0;

    //==============================================================================
    /** One port of a list, with its open input or output. */
    class MidiDeviceListEntry : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<MidiDeviceListEntry>;

        explicit MidiDeviceListEntry (const juce::String& nameOfPort);

        /** Closes the output, then stops and closes the input. */
        ~MidiDeviceListEntry() override;

        void closeInput();
        void closeOutput();

        juce::String portName;
        std::unique_ptr<MidiPortInput> input;
        std::unique_ptr<MidiPortOutput> output;
    };

    /** A list of ports of one direction; selecting a row opens its port and deselecting closes it. */
    class MidiDeviceListBox : public juce::ListBox,
                              private juce::ListBoxModel
    {
    public:
        MidiDeviceListBox (StatusComponent& owner, bool isInput);

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        void selectedRowsChanged (int lastRowSelected) override;

        /** Selects exactly these rows without opening or closing anything. */
        void showSelectedRows (const juce::SparseSet<int>& rows);

    private:
        StatusComponent& owner;
        const bool isInput;
        juce::SparseSet<int> lastSelectedRows;
    };

    /** Orange scroll bars on the dark list background. */
    class DeviceListLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        DeviceListLookAndFeel();
    };

    juce::ReferenceCountedArray<MidiDeviceListEntry>& getEntries (bool isInput) { return isInput ? inputEntries : outputEntries; }
    MidiDeviceListBox& getList (bool isInput) { return isInput ? *inputList : *outputList; }

    juce::TextButton resetButton;
    juce::ImageButton logoButton;
    juce::ImageButton editButton;
    juce::ImageButton lockButton;
    juce::OwnedArray<SelectorButton> selectorCells;
    juce::OwnedArray<juce::ImageComponent> linkIndicators;
    juce::OwnedArray<juce::Label> channelNumbers;

    juce::Image greenLamp, greyLamp, orangeLamp, logo;

    /** One entry per listed port, in enumeration order. */
    juce::ReferenceCountedArray<MidiDeviceListEntry> inputEntries, outputEntries;

private:
    juce::Array<MidiPortInfo> enumerate (bool isInput) const;
    void raiseAction (int code);
    void setSelectorCellsEnabled (bool enabled);

    MidiPortSystem& ports;
    juce::OwnedArray<juce::Label> captionLabels;
    std::unique_ptr<MidiDeviceListBox> inputList;
    std::unique_ptr<MidiDeviceListBox> outputList;
    int logoClickCount = 0;

    BrisvaneBtnLookAndFeel buttonLook;
    StatusLabelLookAndFeel labelLook;
    DeviceListLookAndFeel listLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusComponent)
};
