#include "link/MidiController.h"
#include "link/MonotonicClock.h"

#include <algorithm>

namespace
{
    constexpr juce::uint8 manufacturerId = 0x7D;
    constexpr juce::uint8 highestMessageType = 10;
    constexpr int banks = 12;
    constexpr int channels = 96;
    constexpr int zones = 5;

    constexpr int tickPeriodMs = 1000;
    constexpr juce::int64 silenceLimitMs = 5001;
    constexpr int firstReconnectDelayMs = 1000;
    constexpr int longestReconnectDelayMs = 30000;
    constexpr int reconnectAttemptLimit = 10;
    constexpr int senderStopTimeoutMs = 1000;
    constexpr juce::int64 nanosPerMilli = 1000000;

    bool isHardwarePortName (const juce::String& name)
    {
        return name.containsIgnoreCase ("Quorvella") || name.containsIgnoreCase ("ROVA");
    }

    const MidiPortInfo* findHardwarePort (const juce::Array<MidiPortInfo>& ports)
    {
        for (auto& port : ports)
            if (isHardwarePortName (port.name))
                return &port;

        return nullptr;
    }

    bool isListed (const juce::Array<MidiPortInfo>& ports, const juce::String& identifier)
    {
        for (auto& port : ports)
            if (port.identifier == identifier)
                return true;

        return false;
    }

    juce::uint8 channelOf (int bank, int strip)
    {
        return (juce::uint8) (bank * 8 + strip);
    }

    // The state keys: a bank's fader levels of one kind, its cuts of the large or small faders, its
    // modes in one zone.
    int levelsKey (int bank, int faderKind)       { return bank * 2 + faderKind - 1; }
    int cutsKey (int bank, bool smallFader)       { return 2 * banks + (smallFader ? banks : 0) + bank; }
    int zoneModesKey (int zone, int bank)         { return 4 * banks + zone * banks + bank; }
}

//==============================================================================
MidiController::MessageSenderThread::MessageSenderThread (MidiController& ownerToDrain)
    : juce::Thread ("MessageSenderThread"), owner (ownerToDrain)
{
}

MidiController::MessageSenderThread::~MessageSenderThread()
{
    stopThread (senderStopTimeoutMs);
}

void MidiController::MessageSenderThread::run()
{
    // The pause between two messages is the only flow control towards the hardware. It is kept from
    // the end of one send to the start of the next on the monotonic clock, so that the wire runs at
    // its full rate rather than losing the wake-up latency of a relative sleep at every message.
    MonotonicClock::useFineTimerSlack();

    while (! threadShouldExit())
    {
        if (! owner.hasMessageToSend())
        {
            // Nothing to send: sleep until sendRawMessage queues something or the thread is stopped.
            wait (-1);
            continue;
        }

        owner.waitForSendGap();

        if (threadShouldExit())
            break;

        owner.sendNextQueuedMessage();
    }
}

//==============================================================================
MidiController::MidiController (MidiPortSystem& ports, std::function<juce::int64()> clockToUse)
    : portSystem (ports),
      clock (clockToUse ? std::move (clockToUse) : [] { return juce::Time::currentTimeMillis(); })
{
    senderThread = std::make_unique<MessageSenderThread> (*this);
    startTimer (tickPeriodMs);
}

MidiController::~MidiController()
{
    stopTimer();

    const juce::ScopedLock sl (deviceLock);
    closeInput();
    stopSenderThread();
    closeOutput();
}

juce::int64 MidiController::now() const
{
    return clock();
}

void MidiController::markAlive()
{
    lastMessageTime = now();
}

//==============================================================================
void MidiController::addListener (MidiControllerListener* listener)
{
    if (listener == nullptr)
        return;

    const juce::ScopedLock sl (listenerLock);
    listeners.addIfNotAlreadyThere (listener);
}

void MidiController::removeListener (MidiControllerListener* listener)
{
    const juce::ScopedLock sl (listenerLock);
    const auto index = listeners.indexOf (listener);

    if (index < 0 || listener == nullptr)
        return;

    if (deliveryDepth > 0)
        listeners.set (index, nullptr);
    else
        listeners.remove (index);
}

template <typename Callback>
void MidiController::callListeners (Callback&& callback)
{
    const juce::ScopedLock sl (listenerLock);
    ++deliveryDepth;

    for (int i = 0; i < listeners.size(); ++i)
        if (auto* listener = listeners.getUnchecked (i))
            callback (*listener);

    if (--deliveryDepth == 0)
        listeners.removeAllInstancesOf (nullptr);
}

//==============================================================================
juce::uint8 MidiController::systemTypeForPortName (const juce::String& inputName)
{
    if (inputName.containsIgnoreCase ("ROVA"))      return 8;
    if (inputName.containsIgnoreCase ("Slidebank")) return 9;
    if (inputName.containsIgnoreCase ("9k"))        return 7;
    return 9;
}

void MidiController::timerCallback()
{
    const juce::ScopedLock sl (deviceLock);
    const auto tickTime = now();

    if (connected && ! watchdogSuppressed && tickTime - lastMessageTime >= silenceLimitMs)
    {
        closeInput();
        closeOutput();
        connected = false;
        systemType = 0;
        channelCount = 0;
        reconnecting = true;
        reconnectAttempts = 0;
        nextReconnectTime = tickTime + firstReconnectDelayMs;
        callListeners ([] (MidiControllerListener& l) { l.midiConnectionStatusChanged (false, {}, {}); });
    }

    if (reconnecting && ! connected)
    {
        if (reconnectAttempts >= reconnectAttemptLimit)
        {
            reconnecting = false;
        }
        else if (tickTime >= nextReconnectTime)
        {
            if (inputIdentifier.isEmpty() || outputIdentifier.isEmpty())
            {
                reconnecting = false;
            }
            else
            {
                openMidiInputDevice (inputIdentifier);
                openMidiOutputDevice (outputIdentifier);

                // Only a heartbeat on the reopened ports brings the link up here; discovery below may also.
                if (connected)
                {
                    reconnecting = false;
                    reconnectAttempts = 0;
                    lastMessageTime = tickTime;
                }
                else
                {
                    ++reconnectAttempts;
                    nextReconnectTime = tickTime + juce::jmin (firstReconnectDelayMs << reconnectAttempts,
                                                               longestReconnectDelayMs);
                }
            }
        }
    }

    const auto inputs = portSystem.getAvailableInputs();
    const auto outputs = portSystem.getAvailableOutputs();

    if (connected && ! (isListed (inputs, inputIdentifier) && isListed (outputs, outputIdentifier)))
    {
        closeInput();
        closeOutput();
        connected = false;
        callListeners ([] (MidiControllerListener& l) { l.midiConnectionStatusChanged (false, {}, {}); });
    }

    if (connected)
        return;

    const auto* input = findHardwarePort (inputs);
    const auto* output = findHardwarePort (outputs);

    if (input == nullptr || output == nullptr)
        return;

    openMidiInputDevice (input->identifier);
    openMidiOutputDevice (output->identifier);

    if (midiInput == nullptr || midiOutput == nullptr)
    {
        closeInput();
        closeOutput();
        connected = false;
        return;
    }

    // A link just found counts as heard now; otherwise the watchdog would drop it at the next tick
    // whenever the hardware was last heard long ago, and the listeners would see it flap every second.
    lastMessageTime = tickTime;
    connected = true;
    inputIdentifier = input->identifier;
    outputIdentifier = output->identifier;

    const auto type = systemTypeForPortName (input->name);

    if (type != systemType)
    {
        systemType = type;
        callListeners ([type] (MidiControllerListener& l) { l.systemInfoUpdated (type, 0); });
    }

    const auto inputName = input->name;
    const auto outputName = output->name;
    callListeners ([&] (MidiControllerListener& l) { l.midiConnectionStatusChanged (true, inputName, outputName); });
}

//==============================================================================
void MidiController::openMidiInputDevice (const juce::String& identifier)
{
    const juce::ScopedLock sl (deviceLock);
    closeInput();

    if (auto input = portSystem.openInput (identifier, this))
    {
        {
            const juce::ScopedLock ql (queueLock);
            midiInput = std::move (input);
        }

        midiInput->start();
    }
}

void MidiController::openMidiOutputDevice (const juce::String& identifier)
{
    const juce::ScopedLock sl (deviceLock);
    closeOutput();

    auto output = portSystem.openOutput (identifier);

    if (output == nullptr)
        return;

    stopSenderThread();

    {
        const juce::ScopedLock ql (queueLock);
        midiOutput = std::move (output);
        forgetQueuedFrames();
        senderThread = std::make_unique<MessageSenderThread> (*this);
    }

    senderThread->startThread();
}

void MidiController::closeInput()
{
    if (midiInput == nullptr)
        return;

    // Stopped outside queueLock: a callback still running may need that lock to finish.
    midiInput->stop();

    std::unique_ptr<MidiPortInput> closed;
    {
        const juce::ScopedLock ql (queueLock);
        closed = std::move (midiInput);
    }
}

void MidiController::closeOutput()
{
    // The sender sends under queueLock, so once it is held no send on this port is under way.
    std::unique_ptr<MidiPortOutput> closed;
    {
        const juce::ScopedLock ql (queueLock);
        closed = std::move (midiOutput);

        // What waits now is never sent: the next output to open starts with an empty queue. The plug-in's
        // commands give their places back at once, so that its pipe is read again meanwhile.
        forgetPluginCommands();
    }
}

void MidiController::stopSenderThread()
{
    // Taken out under queueLock, which sendRawMessage holds while it wakes the thread, and stopped
    // outside it, since the thread needs that lock to finish its pass.
    std::unique_ptr<MessageSenderThread> stopping;
    {
        const juce::ScopedLock ql (queueLock);
        stopping = std::move (senderThread);
    }

    if (stopping != nullptr)
        stopping->stopThread (senderStopTimeoutMs);
}

bool MidiController::isOutputOpen() const
{
    const juce::ScopedLock ql (queueLock);
    return midiOutput != nullptr;
}

void MidiController::resetState()
{
    const juce::ScopedLock ql (queueLock);
    forgetQueuedFrames();
}

void MidiController::forgetQueuedFrames()
{
    for (auto& queue : sendQueues)
        queue.clear();

    queuedCount = 0;
    pluginCommandCount = 0;

    for (auto& count : waitingStateFrames)
        count = 0;
}

void MidiController::forgetPluginCommands()
{
    auto& commands = sendQueues[(size_t) FrameSource::pluginCommand];

    for (auto& frame : commands)
        if (frame.stateKey >= 0)
            --waitingStateFrames[(size_t) frame.stateKey];

    queuedCount -= (int) commands.size();
    pluginCommandCount = 0;
    commands.clear();
}

void MidiController::dropPluginFramesOlderThan (const Targets& targets, juce::uint64 mark)
{
    if (targets.none())
        return;

    // A frame the plug-in wrote after the operator acted is newer and stays; one with no place (a
    // pending bank's, handled before this) is older.
    auto older = [mark] (const QueuedFrame& frame) { return frame.writtenPlace == 0 || frame.writtenPlace <= mark; };
    auto covered = [&] (const QueuedFrame& frame)  { return older (frame) && (frame.targets & targets).any(); };

    for (auto source : { FrameSource::pluginPlayback, FrameSource::pluginCommand })
    {
        auto& queue = sendQueues[(size_t) source];

        if (std::none_of (queue.begin(), queue.end(), covered))
            continue;

        // The frames kept are moved into a new queue rather than shifted within this one: JUCE 7.0.5's
        // MidiMessage move assignment loses the heap bytes of the message it overwrites.
        std::deque<QueuedFrame> kept;

        for (auto& frame : queue)
        {
            if (! covered (frame))
            {
                kept.push_back (std::move (frame));
                continue;
            }

            const auto rest = frame.targets & ~targets;
            std::vector<QueuedFrame> parts;

            // A mode for whole zones that also sets banks the operator left alone still sets those, bank
            // by bank; what else sets more than the operator's frame is kept whole.
            if (rest.any())
            {
                if (! isModeForWholeZones (frame))
                {
                    kept.push_back (std::move (frame));
                    continue;
                }

                parts = modesByBank (frame, rest);
            }

            if (frame.stateKey >= 0)
                --waitingStateFrames[(size_t) frame.stateKey];

            --queuedCount;

            if (source == FrameSource::pluginCommand)
                --pluginCommandCount;

            for (auto& part : parts)
            {
                if (part.stateKey >= 0)
                    ++waitingStateFrames[(size_t) part.stateKey];

                ++queuedCount;

                if (source == FrameSource::pluginCommand)
                    ++pluginCommandCount;

                kept.push_back (std::move (part));
            }

            // The first part holds the frame's backlog place; a frame dropped whole gives it back as it goes.
            if (! kept.empty() && ! parts.empty())
                kept[kept.size() - parts.size()].backlogPlace = std::move (frame.backlogPlace);
        }

        queue.swap (kept);
    }
}

bool MidiController::isModeForWholeZones (const QueuedFrame& frame)
{
    const auto* data = frame.message.getRawData();
    return frame.message.getRawDataSize() >= 7 && data[2] == 0x0A && data[3] == 0x51;
}

std::vector<MidiController::QueuedFrame> MidiController::modesByBank (const QueuedFrame& wholeZones, const Targets& keep)
{
    const auto mode = (juce::uint8) (wholeZones.message.getRawData()[5] & 0x0F);

    // The per-bank layout: strips 2j and 2j+1 share a byte, the fourth bit of the odd strip's mode in the last.
    const auto pair = (juce::uint8) ((mode & 0x0F) | ((mode & 0x07) << 4));
    const auto fourthBits = (juce::uint8) ((mode & 0x08) != 0 ? 0x0F : 0);
    std::vector<QueuedFrame> parts;

    for (int zone = 0; zone < zones; ++zone)
    {
        for (int bank = 0; bank < banks; ++bank)
        {
            if (! keep[(size_t) zoneModesKey (zone, bank)])
                continue;

            auto part = makeQueuedFrame ({ 0x0A, (juce::uint8) (zone * banks + bank), pair, pair, pair, pair, fourthBits });
            part.writtenPlace = wholeZones.writtenPlace;
            parts.push_back (std::move (part));
        }
    }

    return parts;
}

std::deque<MidiController::QueuedFrame>* MidiController::nextQueueToSend()
{
    auto& own = sendQueues[(size_t) FrameSource::operatorControl];
    auto& playback = sendQueues[(size_t) FrameSource::pluginPlayback];
    auto& commands = sendQueues[(size_t) FrameSource::pluginCommand];

    if (! own.empty())
        return &own;

    if (playback.empty())
        return commands.empty() ? nullptr : &commands;

    return commands.empty() || ! playbackSentLast ? &playback : &commands;
}

bool MidiController::hasMessageToSend() const
{
    const juce::ScopedLock ql (queueLock);
    return midiOutput != nullptr && queuedCount.load() > 0;
}

void MidiController::waitForSendGap() const
{
    MonotonicClock::sleepUntilNanos (lastSendEndNanos.load() + sendDelayMs * nanosPerMilli);
}

void MidiController::sendWaitingFramesNow()
{
    do
        waitForSendGap();
    while (sendNextQueuedMessage());
}

void MidiController::refusePluginFrames()
{
    const juce::ScopedLock ql (queueLock);
    pluginFramesRefused = true;
}

bool MidiController::sendNextQueuedMessage()
{
    const juce::ScopedLock ql (queueLock);
    auto* queue = nextQueueToSend();

    if (midiOutput == nullptr || queue == nullptr)
        return false;

    if (queue != &sendQueues[(size_t) FrameSource::operatorControl])
        playbackSentLast = queue == &sendQueues[(size_t) FrameSource::pluginPlayback];

    auto frame = std::move (queue->front());
    queue->pop_front();
    --queuedCount;

    if (queue == &sendQueues[(size_t) FrameSource::pluginCommand])
        --pluginCommandCount;

    if (frame.stateKey >= 0)
        --waitingStateFrames[(size_t) frame.stateKey];

    midiOutput->sendMessageNow (frame.message);

    // The command has left: its place lets the plug-in's pipe be read once more.
    frame.backlogPlace.release();

    // Stamped once the send is over, still under the lock, so that neither a wait for the lock nor a
    // pause of this thread in the middle of a send ever shortens the gap before the next message.
    lastSendEndNanos = MonotonicClock::nowNanos();
    return true;
}

//==============================================================================
int MidiController::stateKeyOf (const std::vector<juce::uint8>& message)
{
    if (message.size() < 3)
        return -1;

    const auto type = message[0];
    const auto form = message[1];

    if (type == 0x01 && form < banks && (message[2] == 1 || message[2] == 2))
        return levelsKey (form, message[2]);

    if (type == 0x08 && (form & 0x0F) < banks)
        return cutsKey (form & 0x0F, (form & 0x10) != 0);

    if (type == 0x0A && form < zones * banks)
        return zoneModesKey (form / banks, form % banks);

    return -1;
}

MidiController::Targets MidiController::targetsOf (const std::vector<juce::uint8>& message)
{
    Targets targets;

    if (const auto key = stateKeyOf (message); key >= 0)
    {
        targets.set ((size_t) key);
        return targets;
    }

    if (message.size() < 3)
        return targets;

    const auto type = message[0];
    const auto form = message[1];

    // A register that acts keeps no value for a newer write to replace: every write of it counts.
    if (type == 0x04 && message.size() >= 6 && ! registerWriteActs (form & 0x7F))
        targets.set ((size_t) (numStateKeys + (form & 0x7F)));

    if (type == 0x0A && form == 0x51)
        for (int zone = 0; zone < zones; ++zone)
            if ((message[2] >> zone) & 1)
                for (int bank = 0; bank < banks; ++bank)
                    targets.set ((size_t) zoneModesKey (zone, bank));

    // A scene bank carries the large faders' levels and both cuts of each strip.
    if (type == 0x07 && (form & 0x0F) < banks)
    {
        const auto bank = form & 0x0F;

        if ((form & 0x10) != 0)
            targets.set ((size_t) levelsKey (bank, 1));

        if ((form & 0x20) != 0)
        {
            targets.set ((size_t) cutsKey (bank, false));
            targets.set ((size_t) cutsKey (bank, true));
        }
    }

    return targets;
}

bool MidiController::registerWriteActs (int registerNumber) noexcept
{
    switch (registerNumber)
    {
        case 33:    // MIX ON/OFF pressed
        case 38:    // a group or link command, one step of a sequence
        case 48:    // a scene has been applied
        case 70:    // start of the read-back, also "leave"
        case 71:    // RECALL shown in strip mode
        case 72:    // RECALL shown in bank mode
        case 73:    // take a recall snapshot
        case 74:    // show a test pattern, or leave the test mode
        case 123:   // end of the read-back
        case 124:   // report the register named by the value
        case 126:   // calibrate the faders of a bank, or of all banks
        case 127:   // reset the console
            return true;

        default:
            return false;
    }
}

void MidiController::tellModesOf (const std::vector<juce::uint8>& message, const OperatorModesObserver& observer)
{
    if (message.size() < 4 || message[0] != 0x0A)
        return;

    const auto form = message[1];
    std::array<juce::uint8, 8> modes {};

    if (form == 0x51)
    {
        modes.fill ((juce::uint8) (message[3] & 0x0F));

        for (int zone = 0; zone < zones; ++zone)
            if ((message[2] >> zone) & 1)
                for (int bank = 0; bank < banks; ++bank)
                    observer (zone, bank, modes);

        return;
    }

    if (form >= zones * banks || message.size() < 7)
        return;

    // The layout of the per-bank report: strips 2j and 2j+1 share a byte, whose bit 7 travels in the last.
    for (int strip = 0; strip < 8; ++strip)
    {
        const auto j = strip / 2;
        const auto pair = (message[(size_t) (2 + j)] & 0x7F) | (((message[6] >> j) & 1) << 7);
        modes[(size_t) strip] = (juce::uint8) ((strip % 2 == 0 ? pair : pair >> 4) & 0x0F);
    }

    observer (form / banks, form % banks, modes);
}

int MidiController::countWaiting (int stateKey) const
{
    return stateKey >= 0 && stateKey < numStateKeys ? waitingStateFrames[(size_t) stateKey].load() : 0;
}

int MidiController::countWaitingFaderLevels (int bank, int faderKind) const
{
    if (bank < 0 || bank >= banks || (faderKind != 1 && faderKind != 2))
        return 0;

    return countWaiting (levelsKey (bank, faderKind));
}

int MidiController::countWaitingCutStates (int bank, bool smallFader) const
{
    if (bank < 0 || bank >= banks)
        return 0;

    return countWaiting (cutsKey (bank, smallFader));
}

int MidiController::countWaitingZoneModes (int zone, int bank) const
{
    if (zone < 0 || zone >= zones || bank < 0 || bank >= banks)
        return 0;

    return countWaiting (zoneModesKey (zone, bank));
}

MidiController::Targets MidiController::setByOperatorSince (const Targets& targets, juce::uint64 writtenPlace) const
{
    Targets overtaken;

    if (writtenPlace != 0)
        for (size_t target = 0; target < targets.size(); ++target)
            if (targets[target] && operatorMarks[target].load() >= writtenPlace)
                overtaken.set (target);

    return overtaken;
}

bool MidiController::operatorSetAllSince (const Targets& targets, juce::uint64 writtenPlace) const
{
    return targets.any() && setByOperatorSince (targets, writtenPlace) == targets;
}

bool MidiController::operatorSentZoneModesSince (int zone, int bank, juce::uint64 writtenPlace) const
{
    return zone >= 0 && zone < zones && bank >= 0 && bank < banks
            && operatorSetAllSince (Targets().set ((size_t) zoneModesKey (zone, bank)), writtenPlace);
}

bool MidiController::operatorSentFaderLevelsSince (int bank, int faderKind, juce::uint64 writtenPlace) const
{
    return bank >= 0 && bank < banks && (faderKind == 1 || faderKind == 2)
            && operatorSetAllSince (Targets().set ((size_t) levelsKey (bank, faderKind)), writtenPlace);
}

bool MidiController::operatorSentCutStatesSince (int bank, bool smallFader, juce::uint64 writtenPlace) const
{
    return bank >= 0 && bank < banks && operatorSetAllSince (Targets().set ((size_t) cutsKey (bank, smallFader)), writtenPlace);
}

juce::uint64 MidiController::markPluginWritten() const
{
    const juce::ScopedLock ql (queueLock);
    return pluginCommandBacklog != nullptr ? pluginCommandBacklog->markWritten() : 0;
}

int MidiController::getNumQueued() const
{
    return queuedCount.load();
}

//==============================================================================
void MidiController::setPluginCommandBacklog (std::shared_ptr<InboundBacklog> backlog)
{
    const juce::ScopedLock ql (queueLock);

    // Another pipe's places start again from 1: the marks recorded against this one's mean nothing to them.
    if (backlog != pluginCommandBacklog)
    {
        for (auto& mark : operatorMarks)
            mark = 0;

        pluginPlaces.fill (0);
    }

    pluginCommandBacklog = std::move (backlog);
}

void MidiController::setOperatorModesObserver (OperatorModesObserver observer)
{
    const juce::ScopedLock ql (queueLock);
    operatorModesObserver = std::move (observer);
}

MidiController::QueuedFrame MidiController::makeQueuedFrame (const std::vector<juce::uint8>& message)
{
    std::vector<juce::uint8> frame;
    frame.reserve (message.size() + 3);
    frame.push_back (0xF0);
    frame.push_back (manufacturerId);
    frame.insert (frame.end(), message.begin(), message.end());
    frame.push_back (0xF7);

    return { juce::MidiMessage (frame.data(), (int) frame.size(), 0.0), stateKeyOf (message), targetsOf (message) };
}

void MidiController::sendRawMessage (const std::vector<juce::uint8>& message, FrameSource source, juce::uint64 writtenPlace)
{
    for (auto byte : message)
        if (byte >= 0x80)
            return;

    auto queued = makeQueuedFrame (message);

    const juce::ScopedLock ql (queueLock);

    if (midiOutput == nullptr || (pluginFramesRefused && source != FrameSource::operatorControl))
        return;

    // Told before the frame can leave, so that the console's report of these modes always comes after.
    if (source == FrameSource::operatorControl && operatorModesObserver)
        tellModesOf (message, operatorModesObserver);

    queued.writtenPlace = writtenPlace;
    queueFrame (std::move (queued), source);
}

void MidiController::queueFrame (QueuedFrame&& queued, FrameSource source)
{
    const auto& targets = queued.targets;

    if (source == FrameSource::operatorControl)
    {
        // The operator's command takes its place among the plug-in's when the operator acted: what the
        // plug-in had written by then is older, wherever it waits; what it wrote since is newer.
        const bool actedEarlier = queued.writtenPlace != 0;
        const auto mark = actedEarlier ? queued.writtenPlace
                                       : (pluginCommandBacklog != nullptr ? pluginCommandBacklog->markWritten() : 0);

        // An operator's command handed on after the plug-in's newer commands for all it sets would undo them.
        if (actedEarlier && targets.any())
        {
            bool overtakenByPlugin = true;

            for (size_t target = 0; target < targets.size() && overtakenByPlugin; ++target)
                if (targets[target] && pluginPlaces[target] <= mark)
                    overtakenByPlugin = false;

            if (overtakenByPlugin)
                return;
        }

        // The operator's frame leaves before the plug-in's waiting ones, which would then undo it.
        dropPluginFramesOlderThan (targets, mark);

        for (size_t target = 0; target < targets.size(); ++target)
            if (targets[target] && operatorMarks[target].load() < mark)
                operatorMarks[target] = mark;

        appendFrame (std::move (queued), source);
        return;
    }

    // A plug-in command written before the operator's command for what it sets has been overtaken; one
    // for whole zones still sets the banks the operator left alone, as the plug-in asked.
    if (const auto overtaken = setByOperatorSince (targets, queued.writtenPlace); overtaken.any())
    {
        if (overtaken == targets)
            return;

        if (isModeForWholeZones (queued))
        {
            for (auto& part : modesByBank (queued, targets & ~overtaken))
            {
                notePluginPlace (part);
                appendFrame (std::move (part), source);
            }

            return;
        }
    }

    notePluginPlace (queued);
    appendFrame (std::move (queued), source);
}

void MidiController::notePluginPlace (const QueuedFrame& queued)
{
    for (size_t target = 0; target < queued.targets.size(); ++target)
        if (queued.targets[target] && pluginPlaces[target] < queued.writtenPlace)
            pluginPlaces[target] = queued.writtenPlace;
}

void MidiController::appendFrame (QueuedFrame&& queued, FrameSource source)
{
    if (queued.stateKey >= 0)
        ++waitingStateFrames[(size_t) queued.stateKey];

    if (source == FrameSource::pluginCommand)
    {
        if (pluginCommandBacklog != nullptr)
            queued.backlogPlace = pluginCommandBacklog->take();

        const auto commands = ++pluginCommandCount;

        if (commands > pluginCommandHighWaterMark.load())
            pluginCommandHighWaterMark = commands;
    }

    sendQueues[(size_t) source].push_back (std::move (queued));

    const auto size = ++queuedCount;

    if (size > queueHighWaterMark.load())
        queueHighWaterMark = size;

    if (senderThread != nullptr)
        senderThread->notify();
}

void MidiController::sendConfigUpdate (juce::uint8 registerNumber, int value, FrameSource source, juce::uint64 writtenPlace)
{
    const auto v = (juce::uint32) value;
    sendRawMessage ({ 0x04,
                      (juce::uint8) (registerNumber & 0x7F),
                      (juce::uint8) ((v >> 21) & 0x7F),
                      (juce::uint8) ((v >> 14) & 0x7F),
                      (juce::uint8) ((v >> 7) & 0x7F),
                      (juce::uint8) (v & 0x7F) },
                    source, writtenPlace);
}

void MidiController::sendFaderLevels (juce::uint8 bank, juce::uint8 faderKind, const juce::uint16* levels, FrameSource source)
{
    if (levels == nullptr || bank >= banks)
        return;

    std::vector<juce::uint8> message { 0x01, bank, faderKind };

    for (int i = 0; i < 8; ++i)
    {
        message.push_back ((juce::uint8) ((levels[i] >> 7) & 0x7F));
        message.push_back ((juce::uint8) (levels[i] & 0x7F));
    }

    sendRawMessage (message, source);
}

void MidiController::sendZoneAutomationModeGlobal (juce::uint8 zoneMask, juce::uint8 mode, FrameSource source, juce::uint64 writtenPlace)
{
    sendRawMessage ({ 0x0A, 0x51, (juce::uint8) (zoneMask & 0x1F), (juce::uint8) (mode & 0x0F) }, source, writtenPlace);
}

void MidiController::sendAutomationObjects (juce::uint8 bank, const juce::uint32* wireWords, FrameSource source)
{
    if (wireWords == nullptr)
        return;

    std::vector<juce::uint8> message { 0x02, bank };

    for (int i = 0; i < 8; ++i)
        for (int shift = 0; shift < 28; shift += 7)
            message.push_back ((juce::uint8) ((wireWords[i] >> shift) & 0x7F));

    sendRawMessage (message, source);
}

void MidiController::sendCutStates (juce::uint8 bank, const bool* cuts, bool smallFader, FrameSource source)
{
    if (cuts == nullptr || bank >= banks)
        return;

    juce::uint8 firstSeven = 0;

    for (int i = 0; i < 7; ++i)
        if (cuts[i])
            firstSeven |= (juce::uint8) (1 << i);

    sendRawMessage ({ 0x08,
                      (juce::uint8) ((smallFader ? 0x10 : 0x00) | bank),
                      firstSeven,
                      (juce::uint8) (cuts[7] ? 1 : 0) },
                    source);
}

void MidiController::sendSnapshot (juce::uint8 bank, const juce::uint16* levels,
                                   const juce::uint16* switchWords, juce::uint8 flags)
{
    if (bank >= banks || levels == nullptr || switchWords == nullptr)
        return;

    std::vector<juce::uint8> message { 0x07, (juce::uint8) ((flags & 0x70) | bank) };

    for (int i = 0; i < 8; ++i)
    {
        message.push_back ((juce::uint8) ((levels[i] >> 7) & 0x7F));
        message.push_back ((juce::uint8) (levels[i] & 0x7F));
    }

    for (int i = 0; i < 8; ++i)
    {
        message.push_back ((juce::uint8) ((switchWords[i] >> 7) & 0x7F));
        message.push_back ((juce::uint8) (switchWords[i] & 0x7F));
    }

    sendRawMessage (message);
}

//==============================================================================
void MidiController::handleIncomingMidiMessage (MidiPortInput*, const juce::MidiMessage& message)
{
    if (! message.isSysEx())
    {
        callListeners ([&] (MidiControllerListener& l) { l.midiMessageReceived (message); });
        return;
    }

    const auto* raw = message.getRawData();
    const auto rawSize = message.getRawDataSize();

    if (rawSize < 2 || raw[rawSize - 1] != 0xF7)
        return;

    handleSysExFrame (raw + 1, rawSize - 2);
}

void MidiController::handleSysExFrame (const juce::uint8* data, int size)
{
    if (size < 4 || data[0] != manufacturerId || data[1] > highestMessageType)
        return;

    // The hardware puts one byte between the type and the payload that carries nothing for us.
    const auto* payload = data + 3;
    const auto n = size - 3;

    switch (data[1])
    {
        case 0:  handle_heartbeat_message (payload, n); break;
        case 1:  handle_fader_levels_message (payload, n); break;
        case 2:  handle_automation_objects_message (payload, n); break;
        case 4:  handle_config_message (payload, n); break;
        case 5:  handle_fw_update_message (payload, n); break;
        case 6:  handle_recall_objects_message (payload, n); break;
        case 8:  handle_cut_message (payload, n); break;
        case 10: handle_zone_automode_message (payload, n); break;
        default: break;
    }
}

void MidiController::handle_heartbeat_message (const juce::uint8* p, int n)
{
    if (n < 2)
        return;

    const auto count = (juce::uint8) juce::jmin (p[1] & 0x7F, channels);
    markAlive();

    const auto previous = channelCount.load();

    if (count > previous)
        channelCount = count;

    if (! connected.exchange (true))
    {
        juce::String inputName, outputName;
        {
            const juce::ScopedLock ql (queueLock);

            if (midiInput != nullptr)  inputName = midiInput->getName();
            if (midiOutput != nullptr) outputName = midiOutput->getName();
        }

        callListeners ([&] (MidiControllerListener& l) { l.midiConnectionStatusChanged (true, inputName, outputName); });
    }

    if (count > previous)
    {
        const auto type = systemType.load();
        callListeners ([&] (MidiControllerListener& l) { l.systemInfoUpdated (type, count); });
    }

    if (n >= 3)
    {
        markAlive();
        const auto mixOn = (juce::uint32) (p[2] & 0x7F);
        callListeners ([&] (MidiControllerListener& l) { l.configRegisterUpdated (10, mixOn); });
    }

    callListeners ([] (MidiControllerListener& l) { l.heartbeatReceived(); });
}

void MidiController::handle_fader_levels_message (const juce::uint8* p, int n)
{
    markAlive();

    if (n < 18 || p[0] >= banks)
        return;

    const auto bank = p[0];
    const auto kind = p[1];

    if (kind == 1 || kind == 2)
    {
        for (int i = 0; i < 8; ++i)
        {
            const auto channel = channelOf (bank, i);
            const auto level = (juce::uint16) (p[2 + 2 * i] | (p[3 + 2 * i] << 7));
            callListeners ([&] (MidiControllerListener& l) { l.faderValueChanged (channel, kind, level); });
        }
    }

    callListeners ([&] (MidiControllerListener& l) { l.faderBankUpdated (bank, kind); });
}

void MidiController::handle_automation_objects_message (const juce::uint8* p, int n)
{
    if (n < 33)
        return;

    markAlive();

    if (p[0] >= banks)
        return;

    const auto bank = p[0];

    for (int i = 0; i < 8; ++i)
    {
        const auto* group = p + 1 + 4 * i;
        const auto wireWord = (juce::uint32) group[0]
                            | ((juce::uint32) group[1] << 7)
                            | ((juce::uint32) group[2] << 14)
                            | ((juce::uint32) group[3] << 21);
        const auto channel = channelOf (bank, i);
        const auto objects = (juce::uint16) ((wireWord >> 2) & 0x1FF);
        callListeners ([&] (MidiControllerListener& l) { l.automationObjectsChanged (channel, objects); });
    }
}

void MidiController::handle_config_message (const juce::uint8* p, int n)
{
    markAlive();

    if (n < 5)
        return;

    const auto registerNumber = (juce::uint8) (p[0] & 0x7F);
    const auto value = ((juce::uint32) p[1] << 21)
                     | ((juce::uint32) p[2] << 14)
                     | ((juce::uint32) p[3] << 7)
                     | (juce::uint32) p[4];
    callListeners ([&] (MidiControllerListener& l) { l.configRegisterUpdated (registerNumber, value); });
}

void MidiController::handle_fw_update_message (const juce::uint8* p, int n)
{
    markAlive();

    juce::uint32 value = 0;

    if (n >= 5 && p[0] == 5)
    {
        value = (juce::uint32) (p[1] & 0x7F)
              | ((juce::uint32) (p[2] & 0x7F) << 7)
              | ((juce::uint32) (p[3] & 0x7F) << 14)
              | ((juce::uint32) (p[4] & 0x7F) << 21);

        if (n >= 6)
            value |= (juce::uint32) (p[5] & 0x0F) << 28;
    }

    const auto length = (size_t) n;
    callListeners ([&] (MidiControllerListener& l) { l.firmwareUpdateMessageReceived (p, length, value); });
}

void MidiController::handle_recall_objects_message (const juce::uint8* p, int n)
{
    if (n < 4)
        return;

    markAlive();

    const auto channel = (juce::uint8) (p[0] & 0x7F);

    if (channel >= channels)
        return;

    if (n != ((2 * p[1]) & 0xFF) + 3)
        return;

    juce::uint8 check = 0;

    for (int i = 0; i < n - 1; ++i)
        check ^= p[i];

    if (check != p[n - 1])
        return;

    const auto count = (juce::uint8) (p[1] & 0x7F);
    const auto* objectNumbers = p + 2;
    const auto* values = p + 2 + count;
    callListeners ([&] (MidiControllerListener& l) { l.recallObjectsReceived (channel, count, objectNumbers, values); });
}

void MidiController::handle_cut_message (const juce::uint8* p, int n)
{
    if (n < 3)
        return;

    markAlive();

    const auto bank = p[0] & 0x0F;

    if (bank >= banks)
        return;

    const bool smallFader = (p[0] & 0x10) != 0;

    for (int i = 0; i < 8; ++i)
    {
        const auto channel = channelOf (bank, i);
        const bool cutOn = i < 7 ? ((p[1] >> i) & 1) != 0 : (p[2] & 1) != 0;
        callListeners ([&] (MidiControllerListener& l) { l.cutStateChanged (channel, cutOn, smallFader); });
    }
}

void MidiController::handle_zone_automode_message (const juce::uint8* p, int n)
{
    if (n < 3)
        return;

    markAlive();

    const auto form = p[0];

    auto tell = [this] (int channel, juce::uint8 mode, int zone)
    {
        const auto c = (juce::uint8) channel;
        const auto z = (juce::uint8) zone;
        callListeners ([&] (MidiControllerListener& l) { l.automationModeChanged (c, mode, z); });
    };

    if (form <= 59)
    {
        if (n < 6)
            return;

        const auto zone = form / 12;
        const auto bank = form % 12;

        for (int strip = 0; strip < 8; ++strip)
        {
            const auto j = strip / 2;
            const auto pair = (p[1 + j] & 0x7F) | (((p[5] >> j) & 1) << 7);
            const auto code = (juce::uint8) ((strip % 2 == 0 ? pair : pair >> 4) & 0x0F);
            tell (bank * 8 + strip, code > 8 ? 0 : code, zone);
        }
    }
    else if (form == 0x51)
    {
        const auto mask = p[1] & 0x1F;
        const auto mode = (juce::uint8) (p[2] & 0x0F);

        for (int zone = 0; zone < zones; ++zone)
            if ((mask & (1 << zone)) != 0)
                for (int channel = 0; channel < channels; ++channel)
                    tell (channel, mode, zone);
    }
    else if (form == 0x50)
    {
        const auto zone = p[1] & 0x07;

        if (zone >= zones)
            return;

        const auto mode = (juce::uint8) (p[2] & 0x0F);

        for (int channel = 0; channel < channels; ++channel)
            tell (channel, mode, zone);
    }
    else if (form == 0x40)
    {
        if (n < 4)
            return;

        const auto channel = p[1] & 0x7F;
        const auto zone = p[2] & 0x07;

        if (channel < channels && zone < zones)
            tell (channel, (juce::uint8) (p[3] & 0x0F), zone);
    }
}
