#pragma once

#include "core/ChannelStateTable.h"
#include "core/ConfigRequestSequence.h"
#include "core/HardwareLinkHandle.h"
#include "core/PendingCommandBanks.h"
#include "core/RecallDataModel.h"
#include "core/circularBuffer.h"
#include "link/MidiController.h"
#include "link/SimplifiedIPCServer.h"

#include <juce_events/juce_events.h>
#include <memory>

/**
    The live core of the application, without any window: the channel state, the configuration
    registers, the two 1 ms tick bodies, the plug-in commands and the connection state.

    It receives the hardware's events (on the link's input thread, or the message thread for connection
    changes) and the plug-in's commands (message thread), keeps the state, forwards what the plug-in
    must know at once, and hands everything that touches a page to the message thread, where it calls
    its Pages. The main component owns it, forwards its listener operations and its timers' ticks to
    it and implements Pages; tests drive it directly with the stand-in console and the plug-in client.
*/
class ConsoleCore  : public MidiControllerListener,
                     public SimplifiedIPCServer::Listener
{
public:
    /** What a refresh pushes into the mix view for one channel. */
    struct ChannelView
    {
        juce::uint32 largeFaderLevel = 0, smallFaderLevel = 0;
        bool largeCut = false, smallCutShown = false;
        juce::uint16 automationObjects = 0;
    };

    /** The page side of the core; every call arrives on the message thread. */
    class Pages
    {
    public:
        virtual ~Pages() = default;

        /** A changed channel, at a refresh tick. */
        virtual void showChannel (int channel, const ChannelView& view) = 0;
        /** A changed zone mode, at a refresh tick (before "/state/mode" leaves). */
        virtual void showZoneMode (int channel, int zone, juce::uint8 mode) = 0;
        /** A switch report, ahead of the next refresh. */
        virtual void showSwitchLights (int channel, juce::uint16 word) = 0;
        /** The MIX ON/OFF update. */
        virtual void showMixOn (bool on) = 0;
        /** The page update of a reported register 0..31 (value as reported). */
        virtual void showRegister (int reg, juce::uint32 value) = 0;
        /** The hardware link is connected and heard (or not). */
        virtual void showHardwareConnected (bool connected) = 0;
        /** The connection bits (bit 0 link, bit 1 heartbeat, bit 2 plug-in). */
        virtual void showConnectionBits (juce::uint8 bits) = 0;
        /** The first heartbeat since the link connected. */
        virtual void hardwareFirstHeartbeat() = 0;
        /** Time to rescan the MIDI device lists. */
        virtual void refreshDeviceLists() = 0;
        /** The plug-in lamps of the first channels. */
        virtual void showPluginLamps (bool connected, int channels) = 0;
        /** Recall values arrived for these channels; the hardware's last recall channel comes first. */
        virtual void showRecallChannels (int lastRecallChannel, const std::vector<int>& channels) = 0;
        /** A system type or size was applied; tells whether each changed. */
        virtual void systemInfoApplied (bool typeChanged, bool sizeChanged) = 0;
        /** The mix view's LATCH/TOUCH selector (true for LATCH). */
        virtual bool isLatchSelected() = 0;
    };

    /** @param clock  milliseconds for the read-back time-outs and pending modes */
    explicit ConsoleCore (std::function<juce::int64()> clock = {});
    ~ConsoleCore() override;

    /** The hardware link and the plug-in server (not owned); set on the message thread while the
        timers are stopped. The plug-in's commands then hold places in the server's inbound backlog
        while they wait for the wire, so the plug-in is read no faster than the wire takes them, and the
        link tells the core of the operator's zone modes; set it to null before the link or the core goes. */
    void setLinks (MidiController* hardware, SimplifiedIPCServer* plugin);
    /** The handle through which the pages' own panels reach the hardware link the core holds now. */
    HardwareLinkHandle getHardwareLinkHandle() const    { return hardwareLink; }

    void setPages (Pages* pagesToUse)                   { pages = pagesToUse; }

    /** The hardware link and the plug-in server set with setLinks (null when absent). */
    MidiController* getHardwareLink() const noexcept    { return hardwareLink.get(); }
    SimplifiedIPCServer* getPluginLink() const noexcept { return ipcServer.load(); }

    //==============================================================================
    void midiConnectionStatusChanged (bool connected, const juce::String&, const juce::String&) override;
    void midiMessageReceived (const juce::MidiMessage&) override {}
    void systemInfoUpdated (juce::uint8 systemType, juce::uint8 channelCount) override;
    void faderValueChanged (juce::uint8 channel, juce::uint8 faderKind, juce::uint16 level) override;
    void faderBankUpdated (juce::uint8, juce::uint8) override {}
    void heartbeatReceived() override;
    void automationObjectsChanged (juce::uint8 channel, juce::uint16 objects) override;
    void cutStateChanged (juce::uint8 channel, bool cutOn, bool smallFader) override;
    void configRegisterUpdated (juce::uint8 registerNumber, juce::uint32 value) override;
    void automationModeChanged (juce::uint8 channel, juce::uint8 mode, juce::uint8 zone) override;
    void recallObjectsReceived (juce::uint8 channel, juce::uint8 count, const juce::uint8* objectNumbers, const juce::uint8* values) override;
    void firmwareUpdateMessageReceived (const juce::uint8*, size_t, juce::uint32) override {}

    //==============================================================================
    void pluginCommandMode (juce::uint8 zone, juce::int16 channel, juce::uint8 mode) override;
    void pluginReadFader (juce::uint8 zone, juce::uint8 bank, juce::uint8 stripMask, const juce::uint16* levels) override;
    void pluginReadCut (juce::uint8 zone, juce::uint8 bank, juce::uint8 cutBits) override;
    void pluginReadObjects (juce::uint8 channel, juce::uint16 objects) override;
    void pluginCommandTransport (bool play) override;
    void pluginCommandConfig (juce::uint8 registerNumber, juce::uint32 value) override;
    void oscConnectionChanged (bool connected) override;
    void pluginNeedsResync() override;

    //==============================================================================
    /** The body of the 1 ms message-thread timer. */
    void messageTick();

    /** The body of the 1 ms high-resolution timer. */
    void hiResTick();

    /** The high-resolution tick's body for a tick at which a system size is known. */
    void countHiResTick();

    /** How many message-thread ticks from the next one on come before the first that has work: a
        connection check, a device-list scan, a refresh with a changed channel, a flush with a pending
        bank, a resync step or a read-back time-out (1 = the next tick). -1 while no system size is
        known, when no tick has work. Message thread. */
    int messageTicksUntilWork() const;

    /** The same for the high-resolution tick: a register write to drain or the heartbeat. Called on
        the high-resolution timer's thread. */
    int hiResTicksUntilWork() const;

    /** Called, on whatever thread it appears, when work appears for the message-thread tick sooner
        than its next scheduled tick with work. */
    std::function<void()> onMessageTickWork;

    /** Called on the message thread when a register write is queued for the high-resolution tick. */
    std::function<void()> onHiResTickWork;

    /** Called on the message thread just before the system size changes, while the old one holds. */
    std::function<void (int oldSize, int newSize)> onSystemSizeChanging;

    /** Summarises the link, the heartbeat and the plug-in into the connection bits. Any thread. */
    void updateConnectionState();

    /** Applies a MIX ON/OFF state: tells a live plug-in and posts the page update. */
    void mixOnOffManager (bool on);

    /** Starts the register read-back. */
    void startConfigRequestSequence();

    /** Ends the register read-back for good, before the program tells the hardware it is leaving: its steps run
        on the hardware's reports, on the link's input thread, so without this a report that arrives while the
        program leaves would send the next request after the leave notice. Once this returns, no request,
        retry or end of the read-back is sent. Any thread. */
    void stopReadBack();

    /** Appends a register write to the queue the high-resolution timer drains (message thread). It takes
        its place among the plug-in's commands as of the operator's mark: the one taken when the operator
        acted, or, for now(), the moment it is queued. */
    bool queueConfigWrite (int reg, int value, OperatorMark mark = OperatorMark::now());

    /** The operator's mark as the operator acts: how far the plug-in has written now, read or not
        (MidiController::markPluginWritten()); without a hardware link, a mark before anything the plug-in writes. */
    OperatorMark markPluginWritten() const;

    /** Hands every queued register write to the hardware link, in order, with its whole value. */
    void midiSendScan();

    /** Applies a reported or configured system type and size (message thread). */
    void applySystemInfo (juce::uint8 type, int size);

    //==============================================================================
    /** Page actions that reach the hardware (message thread), each with the operator's mark of the act that
        raised it (now() for an act carried out as it happens). */
    void pressAutomationSwitch (int channel, int switchIndex, OperatorMark mark = OperatorMark::now());
    void consoleUnity (OperatorMark mark = OperatorMark::now());
    void queueGroupEvent (int event, int groupSteps, int linkSteps, OperatorMark mark = OperatorMark::now());
    void sendDirect (int reg, int value, OperatorMark mark = OperatorMark::now());

    /** Sends one bank of a mix scene; the parts its flags apply (0x10 large-fader levels, 0x20 both cuts)
        replace what the plug-in gave for that bank before the operator acted and has not yet sent, strip by
        strip for the levels; what it gave since is newer and follows the scene (message thread). */
    void sendSceneBank (int bank, const juce::uint16* levels, const juce::uint16* switchWords, juce::uint8 flags,
                        OperatorMark mark = OperatorMark::now());

    //==============================================================================
    /** The simulator's connect and disconnect. */
    void simulateConnection (bool connected, juce::uint8 type, juce::uint8 size);

    /** Sets the connection flag from the device page's notices (2 clears, 3 sets). */
    void setMidiConnected (bool connected)              { midiConnected = connected; }

    /** The page now shown (the recall refresh runs only for page 1). */
    void setShownPage (int page)                        { shownPage = page; }

    bool isPluginAlive() const;

    ChannelStateTable channels;
    RecallDataModel recallData;
    circularBuffer configQueue;
    PendingCommandBanks pending;

    std::atomic<juce::uint8> systemType { 9 };
    std::atomic<int> systemSize { 0 };
    std::atomic<bool> midiConnected { false }, hardwareAlive { false }, pluginConnected { false };
    std::atomic<juce::uint8> connectionBits { 0 };
    std::atomic<int> mixOn { 0 };
    std::atomic<int> lastRecallChannel { 0 };

    /** The last reported low byte of registers 0..31. */
    std::array<std::atomic<juce::uint8>, 32> registerValues {};

    bool pluginResyncPending = false;
    int pluginResyncChannel = 0;

    int refreshCountdown = 0, connectionCountdown = 166, deviceListCountdown = 500, flushPhase = 0;
    int sendCountdown = 3, heartbeatCounter = 0;

private:
    void post (std::function<void()> call);
    void refreshChannels();
    void flushPendingBanks();
    void resyncPlugin();
    void recallRefresh();
    void sendPluginHeartbeat();
    void greetPlugin();
    void messageTickWorkArrived();

    /** How far the plug-in had written when the operator acted, for a mark taken then; for now(), how far
        it has written now. */
    juce::uint64 pluginWrittenBy (OperatorMark mark) const;

    /** The place in the plug-in's stream of the command now being handled; 0 for a command that did not
        come through the pipe. */
    juce::uint64 placeOfPluginCommand() const;
    juce::int64 now() const;

    std::function<juce::int64()> clock;
    HardwareLinkHandle hardwareLink;
    std::atomic<SimplifiedIPCServer*> ipcServer { nullptr };
    Pages* pages = nullptr;

    ConfigRequestSequence readBack;
    std::atomic<bool> previousUSBState { false };
    std::atomic<bool> latchSelected { true };
    std::atomic<int> shownPage { 0 };

    std::array<std::atomic<bool>, RecallDataModel::numChannels> recallChannelDirty {};
    std::atomic<bool> recallRefreshPosted { false };

    std::shared_ptr<bool> lifeToken { std::make_shared<bool> (true) };

    JUCE_DECLARE_NON_COPYABLE (ConsoleCore)
};
