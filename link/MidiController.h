#pragma once

#include <juce_events/juce_events.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "link/HardwareSendQueue.h"
#include "link/InboundBacklog.h"
#include "link/MidiControllerListener.h"
#include "link/MidiPortSystem.h"

/**
    The link to the automation hardware.

    Finds the hardware among the MIDI ports by name, opens one input and one output, watches the link
    with a heartbeat watchdog, reopens lost ports with a growing back-off, frames outgoing system-exclusive
    messages and hands them to its send queue (HardwareSendQueue), whose own thread paces them onto the
    wire, and decodes incoming frames into MidiControllerListener events.

    The operator's frames go ahead of the plug-in's, and an older command never undoes a newer one, whoever
    gave it (HardwareSendQueue, CommandAgeing). The plug-in's commands may wait before they reach this link:
    in its pipe, not yet read, or read and not yet handled. Their age is their place in what the plug-in has
    written (InboundBacklog), not when they were read; an operator's command takes its mark (OperatorMark) of
    how far the plug-in had written when the operator acted, so a plug-in command at or below that mark that
    sets nothing the operator's does not (or, showing the RECALL page, sets the page's mode or channel that
    the operator's sets) is dropped wherever it waits: here, or, through the operatorSent...Since() questions,
    before the core takes it in.

    Threads: construction, destruction, the 1000 ms tick and listener registration run on the message
    thread; incoming messages are decoded on the input port's thread; commands may be sent from any thread.
*/
class MidiController : public MidiPortInputCallback,
                       public juce::Timer
{
public:
    /** Who a frame is sent for, which decides the queue it waits in. */
    using FrameSource = HardwareSendQueue::FrameSource;

    /** Who sends a frame: the operator, with the mark of the act, or the plug-in, with the place of its command. */
    using Sender = HardwareSendQueue::Sender;

    /** Builds an unconnected link over the given ports and starts the 1000 ms tick.
        The clock gives "now" in milliseconds; by default juce::Time::currentTimeMillis. */
    explicit MidiController (MidiPortSystem& ports = MidiPortSystem::getDefault(),
                             std::function<juce::int64()> clock = {});

    /** Stops the tick and the sender thread and closes both ports; no listener is told. */
    ~MidiController() override;

    //==============================================================================
    /** Decodes one message from the hardware's input port and tells the listeners. */
    void handleIncomingMidiMessage (MidiPortInput* source, const juce::MidiMessage& message) override;

    /** The 1000 ms tick: watchdog, reconnection, vanish test and discovery. Public so that tests can drive it. */
    void timerCallback() override;

    //==============================================================================
    /** Registers a listener; a null pointer or one already registered is ignored. */
    void addListener (MidiControllerListener* listener);

    /** Unregisters a listener. Once this returns, no delivery to it is running or will start;
        it may be called from inside a delivery, which then skips the removed listener. */
    void removeListener (MidiControllerListener* listener);

    /** Opens the input port with this identifier in place of the open one, and starts it. */
    void openMidiInputDevice (const juce::String& identifier);

    /** Opens the output port with this identifier in place of the open one; on success the send
        queue is emptied and a new sender thread drains it. */
    void openMidiOutputDevice (const juce::String& identifier);

    /** True while an output port is open. */
    bool isOutputOpen() const;

    /** Discards every message waiting in the send queue. */
    void resetState();

    /** Sends every message waiting in the send queue on the calling thread, beside the sender thread and with
        the same pause between any two frames whichever thread sends them, and returns once the queue is empty (or
        no output is open). For the way out: what was queued has then left, whatever the sender thread was doing. */
    void sendWaitingFramesNow();

    /** For the way out: refuses every frame the plug-in sends from now on (its playback and its commands); those
        already waiting stay queued. Once the waiting ones have gone, the operator's frames are the console's last. */
    void refusePluginFrames();

    //==============================================================================
    /** Fader-levels frames of this bank and kind (1 large, 2 small) waiting in the send queue. */
    int countWaitingFaderLevels (int bank, int faderKind) const;

    /** Cut-state frames of this bank, large or small faders, waiting in the send queue. */
    int countWaitingCutStates (int bank, bool smallFader) const;

    /** Per-bank zone-mode frames of this zone and bank waiting in the send queue. */
    int countWaitingZoneModes (int zone, int bank) const;

    /** True when the operator has sent this zone's (0..4) modes for this bank since the plug-in wrote its
        command with this place in its stream, so that command is older and must not follow; false for 0. */
    bool operatorSentZoneModesSince (int zone, int bank, juce::uint64 writtenPlace) const;

    /** The same for a bank's fader levels of one kind (1 large, 2 small). */
    bool operatorSentFaderLevelsSince (int bank, int faderKind, juce::uint64 writtenPlace) const;

    /** The same for a bank's cuts of the large or small faders. */
    bool operatorSentCutStatesSince (int bank, bool smallFader, juce::uint64 writtenPlace) const;

    /** The operator's mark as the operator acts: how far the plug-in has written now, read or not
        (InboundBacklog::markWritten()). Taken at the click or key, for a command carried out later. */
    OperatorMark markPluginWritten() const;

    /** Messages waiting in the send queue now. */
    int getNumQueued() const                            { return sendQueue.getNumQueued(); }

    /** The most messages that have waited in the send queue at once since this link was built. */
    int getQueueHighWaterMark() const                   { return sendQueue.getQueueHighWaterMark(); }

    /** The plug-in's commands waiting in the send queue now. */
    int getNumPluginCommandsQueued() const              { return sendQueue.getNumPluginCommandsQueued(); }

    /** The most plug-in commands that have waited at once since this link was built. */
    int getPluginCommandHighWaterMark() const           { return sendQueue.getPluginCommandHighWaterMark(); }

    /** The backlog in which each plug-in command holds a place while it waits for the wire, so that the
        pipe it came from is read no faster than the wire takes its commands; null for none. */
    void setPluginCommandBacklog (std::shared_ptr<InboundBacklog> backlog);

    /** Told of every zone-mode command of the operator's just before it is queued, on the thread that
        sends it, bank by bank: the zone, the bank and the modes (low four bits) the command gives the
        bank's eight strips. A mode for whole zones tells every bank of each of its zones. */
    using OperatorModesObserver = std::function<void (int zone, int bank, const std::array<juce::uint8, 8>& modes)>;

    /** Sets the one observer of the operator's zone-mode commands; an empty function for none. It is
        called with the send queue locked, so it must be quick and must not send through this link. */
    void setOperatorModesObserver (OperatorModesObserver observer);

    /** True for a register whose write acts (a press, a request or a notice) rather than holding a
        setting that a newer write of the register replaces. */
    static bool registerWriteActs (int registerNumber) noexcept  { return HardwareFrame::registerWriteActs (registerNumber); }

    //==============================================================================
    /** Frames the type byte and payload as F0 7D ... F7 and queues it for its sender: the operator's (the
        default, marked now), or the plug-in's with the place of its command. Dropped when no output is open or
        when a byte does not fit in seven bits (it would end the frame early on the wire). */
    void sendRawMessage (const std::vector<juce::uint8>& message, Sender sender = {});

    /** Writes a configuration register: the register's low 7 bits and the value's low 28 bits. */
    void sendConfigUpdate (juce::uint8 registerNumber, int value, Sender sender = {});

    /** Sends a bank's eight fader levels (14 bits each); refused for a null array or a bank above 11. */
    void sendFaderLevels (juce::uint8 bank, juce::uint8 faderKind, const juce::uint16* levels, Sender sender = {});

    /** Sets one automation mode in every channel of the zones in the mask (bit z = zone z). */
    void sendZoneAutomationModeGlobal (juce::uint8 zoneMask, juce::uint8 mode, Sender sender = {});

    /** Sends a bank's eight wire objects words (28 bits each); refused for a null array. */
    void sendAutomationObjects (juce::uint8 bank, const juce::uint32* wireWords, Sender sender = {});

    /** Sends a bank's eight cut states of the large or small faders; refused for a null array or a bank above 11. */
    void sendCutStates (juce::uint8 bank, const bool* cuts, bool smallFader, Sender sender = {});

    /** Sends one bank of a scene: levels, snapshot switch words and the flags saying which parts apply; the
        operator's, marked when the operator acted. */
    void sendSnapshot (juce::uint8 bank, const juce::uint16* levels, const juce::uint16* switchWords, juce::uint8 flags,
                       OperatorMark mark = OperatorMark::now());

    //==============================================================================
    /** The link is up. */
    std::atomic<bool> connected { false };

    /** System type derived from the input port's name; 0 until known. */
    std::atomic<juce::uint8> systemType { 0 };

    /** Largest channel count heartbeats have reported since the last watchdog loss. */
    std::atomic<juce::uint8> channelCount { 0 };

    /** While set, silence never closes the link (used while flashing firmware). */
    std::atomic<bool> watchdogSuppressed { false };

    /** When the hardware was last heard, in the clock's milliseconds. */
    std::atomic<juce::int64> lastMessageTime { 0 };

private:
    //==============================================================================
    void handleSysExFrame (const juce::uint8* data, int size);

    void handle_heartbeat_message (const juce::uint8* p, int n);
    void handle_fader_levels_message (const juce::uint8* p, int n);
    void handle_automation_objects_message (const juce::uint8* p, int n);
    void handle_config_message (const juce::uint8* p, int n);
    void handle_fw_update_message (const juce::uint8* p, int n);
    void handle_recall_objects_message (const juce::uint8* p, int n);
    void handle_cut_message (const juce::uint8* p, int n);
    void handle_zone_automode_message (const juce::uint8* p, int n);

    void markAlive();
    juce::int64 now() const;

    void closeInput();
    void closeOutput();

    template <typename Callback>
    void callListeners (Callback&& callback);

    static juce::uint8 systemTypeForPortName (const juce::String& inputName);

    //==============================================================================
    MidiPortSystem& portSystem;
    std::function<juce::int64()> clock;

    HardwareSendQueue sendQueue;

    // The input is replaced only while deviceLock and inputLock are held, so the input thread may read it
    // under inputLock alone.
    std::unique_ptr<MidiPortInput> midiInput;
    juce::CriticalSection deviceLock, inputLock;

    juce::String inputIdentifier;
    juce::String outputIdentifier;

    std::atomic<bool> reconnecting { false };
    int reconnectAttempts = 0;
    juce::int64 nextReconnectTime = 0;

    // Registration and delivery are serialised by listenerLock; a listener removed while a delivery
    // runs on the same thread is nulled and swept out when the outermost delivery ends.
    juce::Array<MidiControllerListener*> listeners;
    juce::CriticalSection listenerLock;
    int deliveryDepth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiController)
};
