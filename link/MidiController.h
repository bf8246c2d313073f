#pragma once

#include <juce_events/juce_events.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <bitset>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "link/InboundBacklog.h"
#include "link/MidiControllerListener.h"
#include "link/MidiPortSystem.h"

/**
    The link to the automation hardware.

    Finds the hardware among the MIDI ports by name, opens one input and one output, watches the link
    with a heartbeat watchdog, reopens lost ports with a growing back-off, frames outgoing system-exclusive
    messages and paces them through a queue drained by its own thread, and decodes incoming frames into
    MidiControllerListener events.

    Each frame waits in the queue of its source. The operator's and the program's own frames go first,
    so a page's command never waits behind the plug-in's; the plug-in's playback frames (fader levels and
    cuts, at most one per bank and kind) and its commands share the rest of the wire, turn about, so
    neither starves the other. Within each source frames leave in the order they were queued.

    Going first must not let an older command undo a newer one: a frame of the operator's drops every
    waiting frame of the plug-in's that sets nothing but what it sets itself (a register that holds a
    setting; a bank's fader levels or cuts of one kind; a bank's modes in a zone, which a mode for whole
    zones sets in every bank), so the console ends with the newest command for each of them, whoever gave
    it. Waiting frames of the plug-in's that also set something else are kept. A write of a register that
    acts rather than holds a setting (a press, a request, a notice) is an event like a switch press: it
    sets nothing that a newer write replaces, so every one of them reaches the console, whoever sent it.

    The plug-in's commands may also wait before they reach this link: in its pipe, not yet read, or read
    and not yet handled. Their age is their place in what the plug-in has written (InboundBacklog), not
    when they were read: an operator's command takes the mark of how far the plug-in had written when the
    operator acted, read or not, and a plug-in command at or below that mark that sets nothing the
    operator's does not is dropped wherever it waits, here or, through the operatorSent...Since()
    questions, before the core takes it in. A mode for whole zones older than the operator's mode of
    some banks goes out bank by bank for the banks the operator left alone. A plug-in command written
    after the operator acted still goes out, and an operator's command handed on late (through the
    register queue) after the plug-in's newer commands for everything it sets does not undo them.

    Threads: construction, destruction, the 1000 ms tick and listener registration run on the message
    thread; incoming messages are decoded on the input port's thread; commands may be sent from any thread.
*/
class MidiController : public MidiPortInputCallback,
                       public juce::Timer
{
public:
    /** Who a frame is sent for, which decides the queue it waits in. */
    enum class FrameSource
    {
        operatorControl,    /**< the pages, scenes, setup actions and the program's own requests */
        pluginPlayback,     /**< the plug-in's fader levels and cuts, merged per bank before they are queued */
        pluginCommand       /**< the plug-in's commands, each an event of its own: register writes, switch presses, modes, transport */
    };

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

    /** Sends every message waiting in the send queue on the calling thread, paced as the sender thread paces
        them, and returns once the queue is empty (or no output is open). For the way out: what was queued has
        then left, whatever the sender thread was doing. */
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

    /** How far the plug-in has written now, read or not (InboundBacklog::markWritten()); 0 without a pipe.
        Taken when the operator acts, for a command handed on later. */
    juce::uint64 markPluginWritten() const;

    /** Messages waiting in the send queue now. */
    int getNumQueued() const;

    /** The most messages that have waited in the send queue at once since this link was built. */
    int getQueueHighWaterMark() const                   { return queueHighWaterMark.load(); }

    /** The plug-in's commands waiting in the send queue now. */
    int getNumPluginCommandsQueued() const              { return pluginCommandCount.load(); }

    /** The most plug-in commands that have waited at once since this link was built. */
    int getPluginCommandHighWaterMark() const           { return pluginCommandHighWaterMark.load(); }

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
    static bool registerWriteActs (int registerNumber) noexcept;

    //==============================================================================
    /** Frames the type byte and payload as F0 7D ... F7 and queues it for its source. Dropped when no
        output is open or when a byte does not fit in seven bits (it would end the frame early on the wire).
        writtenPlace: for a plug-in command its place in the plug-in's stream (0 for none); for the
        operator's, markPluginWritten() as it was when the operator acted (0: now). */
    void sendRawMessage (const std::vector<juce::uint8>& message, FrameSource source = FrameSource::operatorControl,
                         juce::uint64 writtenPlace = 0);

    /** Writes a configuration register: the register's low 7 bits and the value's low 28 bits. */
    void sendConfigUpdate (juce::uint8 registerNumber, int value, FrameSource source = FrameSource::operatorControl,
                           juce::uint64 writtenPlace = 0);

    /** Sends a bank's eight fader levels (14 bits each); refused for a null array or a bank above 11. */
    void sendFaderLevels (juce::uint8 bank, juce::uint8 faderKind, const juce::uint16* levels,
                          FrameSource source = FrameSource::operatorControl);

    /** Sets one automation mode in every channel of the zones in the mask (bit z = zone z). */
    void sendZoneAutomationModeGlobal (juce::uint8 zoneMask, juce::uint8 mode, FrameSource source = FrameSource::operatorControl,
                                       juce::uint64 writtenPlace = 0);

    /** Sends a bank's eight wire objects words (28 bits each); refused for a null array. */
    void sendAutomationObjects (juce::uint8 bank, const juce::uint32* wireWords, FrameSource source = FrameSource::operatorControl);

    /** Sends a bank's eight cut states of the large or small faders; refused for a null array or a bank above 11. */
    void sendCutStates (juce::uint8 bank, const bool* cuts, bool smallFader, FrameSource source = FrameSource::operatorControl);

    /** Sends one bank of a scene: levels, snapshot switch words and the flags saying which parts apply. */
    void sendSnapshot (juce::uint8 bank, const juce::uint16* levels, const juce::uint16* switchWords, juce::uint8 flags);

    //==============================================================================
    /** Drains the send queue, one message at a time, at least sendDelayMs from the end of one send to
        the start of the next; while the queue is empty it sleeps until a message is queued. */
    class MessageSenderThread : public juce::Thread
    {
    public:
        explicit MessageSenderThread (MidiController& ownerToDrain);
        ~MessageSenderThread() override;

        void run() override;

    private:
        MidiController& owner;

        JUCE_DECLARE_NON_COPYABLE (MessageSenderThread)
    };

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

    /** Sends the front message of the queue if an output is open; true when one was sent. */
    bool sendNextQueuedMessage();

    /** Sleeps until sendDelayMs after the end of the last send, whichever thread sent it. */
    void waitForSendGap() const;

    /** True while an output is open and a message waits. */
    bool hasMessageToSend() const;

    void closeInput();
    void closeOutput();
    void stopSenderThread();

    template <typename Callback>
    void callListeners (Callback&& callback);

    static juce::uint8 systemTypeForPortName (const juce::String& inputName);

    //==============================================================================
    MidiPortSystem& portSystem;
    std::function<juce::int64()> clock;

    /** Frames that set one bank's whole state of one kind (fader levels, cuts, per-bank zone modes)
        get a key of their own, so that a sender of state can hold a newer frame back while an older
        one of the same bank and kind still waits; -1 for every other frame. */
    static int stateKeyOf (const std::vector<juce::uint8>& message);
    static constexpr int numStateKeys = 24 + 24 + 60;

    /** What a frame sets on the console, one bit per state key, then one per register. */
    static constexpr int numRegisters = 128;
    using Targets = std::bitset<(size_t) (numStateKeys + numRegisters)>;

    /** The state keys and registers whose whole value the frame sets: a register write its register,
        unless the register acts; fader levels, cuts and per-bank zone modes their key; a mode for whole
        zones every bank's key in those zones; a scene bank the large levels and both cuts of its bank, as
        far as its flags apply them. None for the other frames. */
    static Targets targetsOf (const std::vector<juce::uint8>& message);

    /** A queued frame, with the bank and kind of state it sets (see stateKeyOf), or -1, what it sets,
        its place in the plug-in's stream (a plug-in command's own; the mark of an operator's act), and
        for a plug-in command the backlog place it holds until it leaves. */
    struct QueuedFrame
    {
        juce::MidiMessage message;
        int stateKey = -1;
        Targets targets;
        InboundBacklog::Place backlogPlace;
        juce::uint64 writtenPlace = 0;
    };

    /** Frames a message (type byte and payload) as F0 7D ... F7, with what it sets. */
    static QueuedFrame makeQueuedFrame (const std::vector<juce::uint8>& message);

    /** True for a mode for whole zones (type 0x0A, form 0x51). */
    static bool isModeForWholeZones (const QueuedFrame& frame);

    /** The per-bank mode frames that set, for the zones' banks among these targets, the mode a frame for
        whole zones sets; each with that frame's place. */
    static std::vector<QueuedFrame> modesByBank (const QueuedFrame& wholeZones, const Targets& keep);

    int countWaiting (int stateKey) const;

    /** The targets among these the operator has set since the plug-in wrote its frame with this place;
        none for place 0. */
    Targets setByOperatorSince (const Targets& targets, juce::uint64 writtenPlace) const;

    /** True when the operator has set every one of these targets since; false for no targets or place 0. */
    bool operatorSetAllSince (const Targets& targets, juce::uint64 writtenPlace) const;
    void forgetQueuedFrames();
    void forgetPluginCommands();

    /** Drops the plug-in's waiting frames written at or before the mark that set nothing outside these
        targets; one for whole zones that also sets other banks is replaced by per-bank frames for those. */
    void dropPluginFramesOlderThan (const Targets& targets, juce::uint64 mark);

    /** Queues a frame for its source, under queueLock with an output open: an operator's frame first drops
        the plug-in's older frames it supersedes and records its mark for what it sets, or is dropped when
        handed on after the plug-in's newer commands for all it sets; a plug-in command the operator has
        overtaken is dropped, or for whole zones cut down to the banks the operator left alone. */
    void queueFrame (QueuedFrame&& queued, FrameSource source);

    /** Records the plug-in command's place against what it sets; under queueLock. */
    void notePluginPlace (const QueuedFrame& queued);

    /** Appends a frame to its source's queue, as it is; under queueLock. */
    void appendFrame (QueuedFrame&& queued, FrameSource source);

    /** Tells the observer the modes a zone-mode command gives each bank it covers. */
    static void tellModesOf (const std::vector<juce::uint8>& message, const OperatorModesObserver& observer);

    /** The queue the sender takes the next frame from, or null when all are empty. */
    std::deque<QueuedFrame>* nextQueueToSend();

    static constexpr int numSources = 3;
    std::array<std::deque<QueuedFrame>, numSources> sendQueues;
    bool playbackSentLast = false;
    bool pluginFramesRefused = false;
    std::shared_ptr<InboundBacklog> pluginCommandBacklog;
    OperatorModesObserver operatorModesObserver;
    juce::CriticalSection queueLock;

    // Changed under queueLock with the queue; read without it, so that a caller deciding whether to
    // queue never waits for a send in progress.
    std::array<std::atomic<int>, numStateKeys> waitingStateFrames {};
    std::atomic<int> queuedCount { 0 }, queueHighWaterMark { 0 };
    std::atomic<int> pluginCommandCount { 0 }, pluginCommandHighWaterMark { 0 };

    // For each target (see Targets), how far the plug-in had written when the operator last set it, and
    // the newest place of a plug-in command queued for it. The marks are written under queueLock and
    // read without it; the places are used under queueLock only.
    std::array<std::atomic<juce::uint64>, numStateKeys + numRegisters> operatorMarks {};
    std::array<juce::uint64, numStateKeys + numRegisters> pluginPlaces {};
    const int sendDelayMs = 1;

    /** When the last send ended, on the monotonic clock; written under queueLock. */
    std::atomic<juce::int64> lastSendEndNanos { 0 };
    std::unique_ptr<MessageSenderThread> senderThread;

    // Both handles are replaced only while deviceLock and queueLock are held, so the sender thread
    // and the input thread may read them under queueLock alone.
    std::unique_ptr<MidiPortOutput> midiOutput;
    std::unique_ptr<MidiPortInput> midiInput;
    juce::CriticalSection deviceLock;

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
