/*
 * Keeps a link to the hardware over one MIDI input and one output. A one-second timer, under
 * deviceLock, runs a silence watchdog that drops the link, retries the last ports with growing
 * delays, drops ports that left the device lists, and otherwise finds ports whose names match and
 * opens them. Incoming SysEx frames are checked and handed by type to handlers that decode 7-bit
 * payloads and tell listeners; most handlers refresh the last-heard time. Outgoing commands are
 * packed into 7-bit bytes and queued on sendQueue, which owns the output and the waiting frames.
 * Listener calls go through callListeners, which lets a listener be removed during delivery.
 */
#include "link/MidiController.h"

namespace
{
    constexpr juce::uint8 manufacturerId = 0x7D;
    constexpr juce::uint8 highestMessageType = 10;
    constexpr int banks = 12;
    constexpr int channels = 96;
    constexpr int zones = 5;

    constexpr int tickPeriodMs = 1000;
    // Compared with >=, so with the last message at 0 a tick at 5000 keeps the link and a tick at
    // 5001 or later drops it.
    constexpr juce::int64 silenceLimitMs = 5001;
    constexpr int firstReconnectDelayMs = 1000;
    // After failed attempt k the next delay is 1000 << k capped here: 2000, 4000, 8000, 16000,
    // then 30000 for the rest, until reconnectAttemptLimit attempts have failed.
    constexpr int longestReconnectDelayMs = 30000;
    constexpr int reconnectAttemptLimit = 10;

    // Substring match ignoring case; findHardwarePort returns the first listed match, so when
    // several ports match, the earliest in the list wins.
    bool isHardwarePortName (const juce::String& name)
    {
        return name.containsIgnoreCase ("Quorvella") || name.containsIgnoreCase ("ROVA");
    }

    // The returned pointer points into ports, so it is valid only while that array lives
    // unchanged.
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
        // Eight strips per bank: bank 2 strip 3 gives channel 19, and banks 0 to 11 give channels
        // 0 to 95.
        return (juce::uint8) (bank * 8 + strip);
    }
}

//==============================================================================
MidiController::MidiController (MidiPortSystem& ports, std::function<juce::int64()> clockToUse)
    : portSystem (ports),
      clock (clockToUse ? std::move (clockToUse) : [] { return juce::Time::currentTimeMillis(); })
{
    // The timer starts here, so ticks and port discovery begin before any listener is added.
    startTimer (tickPeriodMs);
}

MidiController::~MidiController()
{
    // Stopped first so that no later tick reopens ports while they are being closed.
    stopTimer();

    const juce::ScopedLock sl (deviceLock);
    closeInput();
    sendQueue.stopSender();
    closeOutput();
}

juce::int64 MidiController::now() const
{
    return clock();
}

void MidiController::markAlive()
{
    // Called from the input's callback thread while the timer reads lastMessageTime on its own.
    lastMessageTime = now();
}

//==============================================================================
void MidiController::addListener (MidiControllerListener* listener)
{
    // A null listener is ignored, and addIfNotAlreadyThere keeps each listener once, so it is
    // called once per delivery.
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

    // During a delivery, removing the entry would shift the indices under callListeners' loop, so
    // the slot is nulled and swept when the outermost delivery ends. A listener may remove itself
    // from inside a callback because juce::CriticalSection is re-entrant; other threads wait for
    // the lock.
    if (deliveryDepth > 0)
        listeners.set (index, nullptr);
    else
        listeners.remove (index);
}

template <typename Callback>
void MidiController::callListeners (Callback&& callback)
{
    // The lock is held for the whole delivery, so listener callbacks run with it held.
    // deliveryDepth counts nested deliveries on the same thread. The size is read again each pass,
    // so a listener added during a delivery is called in that same pass.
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
    // Checked in this order, so a name holding several of these substrings gets the first one's
    // type, and a name matching none gets 9.
    if (inputName.containsIgnoreCase ("ROVA"))      return 8;
    if (inputName.containsIgnoreCase ("Slidebank")) return 9;
    if (inputName.containsIgnoreCase ("9k"))        return 7;
    return 9;
}

void MidiController::timerCallback()
{
    const juce::ScopedLock sl (deviceLock);
    const auto tickTime = now();

    // Watchdog: once silence reaches silenceLimitMs the link is dropped and reconnecting starts,
    // unless watchdogSuppressed is set. systemType and channelCount are cleared, so the next
    // heartbeat's count is larger and gets reported again.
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
        // After reconnectAttemptLimit failed attempts, retrying stops and only discovery below can
        // bring the link back.
        if (reconnectAttempts >= reconnectAttemptLimit)
        {
            reconnecting = false;
        }
        else if (tickTime >= nextReconnectTime)
        {
            // With no remembered port there is nothing to retry.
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
                    // Incremented before the shift, so the first failure waits 2000 ms and the
                    // fourth waits 16000 ms.
                    ++reconnectAttempts;
                    nextReconnectTime = tickTime + juce::jmin (firstReconnectDelayMs << reconnectAttempts,
                                                               longestReconnectDelayMs);
                }
            }
        }
    }

    const auto inputs = portSystem.getAvailableInputs();
    const auto outputs = portSystem.getAvailableOutputs();

    // A remembered port that left either list drops the link; unlike the watchdog, this starts no
    // reconnect and keeps systemType.
    if (connected && ! (isListed (inputs, inputIdentifier) && isListed (outputs, outputIdentifier)))
    {
        closeInput();
        closeOutput();
        connected = false;
        callListeners ([] (MidiControllerListener& l) { l.midiConnectionStatusChanged (false, {}, {}); });
    }

    if (connected)
        return;

    // Input and output are picked independently, each as the first matching name in its own list.
    const auto* input = findHardwarePort (inputs);
    const auto* output = findHardwarePort (outputs);

    if (input == nullptr || output == nullptr)
        return;

    openMidiInputDevice (input->identifier);
    openMidiOutputDevice (output->identifier);

    // Both must open; otherwise the half that did open is closed again, so no port stays open
    // without a link.
    if (midiInput == nullptr || ! sendQueue.hasOutput())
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

    // systemType is reported only when it changes, with a channel count of 0; a later heartbeat
    // reports the real count.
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
    // deviceLock is re-entrant, which timerCallback needs since it calls this while holding it.
    // Closing first keeps at most one input open.
    closeInput();

    if (auto input = portSystem.openInput (identifier, this))
    {
        {
            // Set under inputLock because handle_heartbeat_message reads midiInput under that lock
            // on the input's thread. start() comes after, so any callback finds the port already
            // set.
            const juce::ScopedLock il (inputLock);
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

    sendQueue.attachOutput (std::move (output));
}

void MidiController::closeInput()
{
    // Callers hold deviceLock, so midiInput cannot change between this check and the move.
    if (midiInput == nullptr)
        return;

    // Stopped outside inputLock: a callback still running may need that lock to finish.
    midiInput->stop();

    // The port is destroyed when closed leaves scope at the function's end, after inputLock has
    // been released.
    std::unique_ptr<MidiPortInput> closed;
    {
        const juce::ScopedLock il (inputLock);
        closed = std::move (midiInput);
    }
}

void MidiController::closeOutput()
{
    // What waits now is never sent: the next output to open starts with an empty queue. The plug-in's
    // commands give their places back at once, so that its pipe is read again meanwhile.
    sendQueue.detachOutput();
}

bool MidiController::isOutputOpen() const
{
    return sendQueue.hasOutput();
}

void MidiController::resetState()
{
    // Forwards to sendQueue, which holds every frame waiting to be sent.
    sendQueue.forgetWaitingFrames();
}

void MidiController::sendWaitingFramesNow()
{
    sendQueue.sendWaitingFramesNow();
}

void MidiController::refusePluginFrames()
{
    sendQueue.refusePluginFrames();
}

//==============================================================================
int MidiController::countWaitingFaderLevels (int bank, int faderKind) const
{
    // An out-of-range bank, or a fader kind other than 1 or 2, counts 0, so the key helpers only
    // ever get in-range values.
    if (bank < 0 || bank >= banks || (faderKind != 1 && faderKind != 2))
        return 0;

    return sendQueue.countWaiting (HardwareFrame::levelsKey (bank, faderKind));
}

int MidiController::countWaitingCutStates (int bank, bool smallFader) const
{
    if (bank < 0 || bank >= banks)
        return 0;

    return sendQueue.countWaiting (HardwareFrame::cutsKey (bank, smallFader));
}

int MidiController::countWaitingZoneModes (int zone, int bank) const
{
    if (zone < 0 || zone >= zones || bank < 0 || bank >= banks)
        return 0;

    return sendQueue.countWaiting (HardwareFrame::zoneModesKey (zone, bank));
}

bool MidiController::operatorSentZoneModesSince (int zone, int bank, juce::uint64 writtenPlace) const
{
    // Builds a target set holding just this one key; out-of-range arguments give false without
    // asking the queue. writtenPlace is a mark such as markPluginWritten() gives.
    return zone >= 0 && zone < zones && bank >= 0 && bank < banks
            && sendQueue.operatorSetAllSince (HardwareFrame::Targets().set ((size_t) HardwareFrame::zoneModesKey (zone, bank)), writtenPlace);
}

bool MidiController::operatorSentFaderLevelsSince (int bank, int faderKind, juce::uint64 writtenPlace) const
{
    return bank >= 0 && bank < banks && (faderKind == 1 || faderKind == 2)
            && sendQueue.operatorSetAllSince (HardwareFrame::Targets().set ((size_t) HardwareFrame::levelsKey (bank, faderKind)), writtenPlace);
}

bool MidiController::operatorSentCutStatesSince (int bank, bool smallFader, juce::uint64 writtenPlace) const
{
    return bank >= 0 && bank < banks
            && sendQueue.operatorSetAllSince (HardwareFrame::Targets().set ((size_t) HardwareFrame::cutsKey (bank, smallFader)), writtenPlace);
}

OperatorMark MidiController::markPluginWritten() const
{
    return OperatorMark::takenAt (sendQueue.markPluginWritten());
}

void MidiController::setPluginCommandBacklog (std::shared_ptr<InboundBacklog> backlog)
{
    sendQueue.setPluginCommandBacklog (std::move (backlog));
}

void MidiController::setOperatorModesObserver (OperatorModesObserver observer)
{
    // An empty observer clears the queue's observer; otherwise the queue hands each operator frame
    // over and the frame reports its modes through tellModes.
    if (! observer)
    {
        sendQueue.setOperatorFrameObserver ({});
        return;
    }

    sendQueue.setOperatorFrameObserver ([observer = std::move (observer)] (const HardwareFrame& frame)
    {
        frame.tellModes (observer);
    });
}

//==============================================================================
void MidiController::sendRawMessage (const std::vector<juce::uint8>& message, Sender sender)
{
    // SysEx data bytes carry only 7 bits, so a message with any byte of 0x80 or more is dropped
    // whole, without a sign to the caller.
    for (auto byte : message)
        if (byte >= 0x80)
            return;

    sendQueue.queue (HardwareFrame (message), sender);
}

void MidiController::sendConfigUpdate (juce::uint8 registerNumber, int value, Sender sender)
{
    // 28 bits in four 7-bit bytes, highest first; higher bits are lost. Value 300 gives 0, 0, 2,
    // 44, since 300 = 2 × 128 + 44. A negative value keeps its low 28 bits.
    const auto v = (juce::uint32) value;
    sendRawMessage ({ 0x04,
                      (juce::uint8) (registerNumber & 0x7F),
                      (juce::uint8) ((v >> 21) & 0x7F),
                      (juce::uint8) ((v >> 14) & 0x7F),
                      (juce::uint8) ((v >> 7) & 0x7F),
                      (juce::uint8) (v & 0x7F) },
                    sender);
}

void MidiController::sendFaderLevels (juce::uint8 bank, juce::uint8 faderKind, const juce::uint16* levels, Sender sender)
{
    if (levels == nullptr || bank >= banks)
        return;

    // Reads exactly eight levels. Each level goes out as its high then low 7 bits, so 1000 gives
    // 7, 104, and bits above the 14th are lost. faderKind is sent as given.
    std::vector<juce::uint8> message { 0x01, bank, faderKind };

    for (int i = 0; i < 8; ++i)
    {
        message.push_back ((juce::uint8) ((levels[i] >> 7) & 0x7F));
        message.push_back ((juce::uint8) (levels[i] & 0x7F));
    }

    sendRawMessage (message, sender);
}

void MidiController::sendZoneAutomationModeGlobal (juce::uint8 zoneMask, juce::uint8 mode, Sender sender)
{
    // The mask keeps 5 bits, one per zone, and the mode keeps 4.
    sendRawMessage ({ 0x0A, 0x51, (juce::uint8) (zoneMask & 0x1F), (juce::uint8) (mode & 0x0F) }, sender);
}

void MidiController::sendAutomationObjects (juce::uint8 bank, const juce::uint32* wireWords, Sender sender)
{
    if (wireWords == nullptr)
        return;

    std::vector<juce::uint8> message { 0x02, bank };

    // Each of the eight words goes out as four 7-bit groups, lowest first: 0x81 gives 1, 1, 0, 0.
    // Bits above 27 are lost.
    for (int i = 0; i < 8; ++i)
        for (int shift = 0; shift < 28; shift += 7)
            message.push_back ((juce::uint8) ((wireWords[i] >> shift) & 0x7F));

    sendRawMessage (message, sender);
}

void MidiController::sendCutStates (juce::uint8 bank, const bool* cuts, bool smallFader, Sender sender)
{
    if (cuts == nullptr || bank >= banks)
        return;

    // Only seven flags fit in a 7-bit byte, so the eighth strip's cut goes in bit 0 of the next
    // byte. The small-fader flag is bit 4 of the bank byte; banks below 12 fit in the low 4 bits.
    juce::uint8 firstSeven = 0;

    for (int i = 0; i < 7; ++i)
        if (cuts[i])
            firstSeven |= (juce::uint8) (1 << i);

    sendRawMessage ({ 0x08,
                      (juce::uint8) ((smallFader ? 0x10 : 0x00) | bank),
                      firstSeven,
                      (juce::uint8) (cuts[7] ? 1 : 0) },
                    sender);
}

void MidiController::sendSnapshot (juce::uint8 bank, const juce::uint16* levels,
                                   const juce::uint16* switchWords, juce::uint8 flags, OperatorMark mark)
{
    if (bank >= banks || levels == nullptr || switchWords == nullptr)
        return;

    // flags keeps only bits 4 to 6, which sit above the bank in the same byte. Levels and switch
    // words each go out as high then low 7-bit pairs.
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

    sendRawMessage (message, mark);
}

//==============================================================================
void MidiController::handleIncomingMidiMessage (MidiPortInput*, const juce::MidiMessage& message)
{
    if (! message.isSysEx())
    {
        // A message that is not SysEx goes to the listeners unchanged and does not refresh the
        // watchdog.
        callListeners ([&] (MidiControllerListener& l) { l.midiMessageReceived (message); });
        return;
    }

    const auto* raw = message.getRawData();
    const auto rawSize = message.getRawDataSize();

    // A frame not ending in 0xF7 is dropped; the leading byte and that final byte are stripped
    // before handling.
    if (rawSize < 2 || raw[rawSize - 1] != 0xF7)
        return;

    handleSysExFrame (raw + 1, rawSize - 2);
}

void MidiController::handleSysExFrame (const juce::uint8* data, int size)
{
    // The body holds the manufacturer byte, the type, one byte not used, then the payload, so 4
    // bytes leave at least one payload byte. Types 3, 7 and 9 pass this check and then fall to the
    // default.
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

    // p[1] holds the channel count, capped at 96; p[0] is not read.
    const auto count = (juce::uint8) juce::jmin (p[1] & 0x7F, channels);
    markAlive();

    const auto previous = channelCount.load();

    // channelCount only grows, so a smaller count is ignored until the watchdog clears it to 0.
    if (count > previous)
        channelCount = count;

    // The first heartbeat after the link is down sets connected. This is also how a reconnect
    // attempt in timerCallback sees its ports come up.
    if (! connected.exchange (true))
    {
        juce::String inputName;
        {
            const juce::ScopedLock il (inputLock);

            if (midiInput != nullptr)
                inputName = midiInput->getName();
        }

        const auto outputName = sendQueue.getOutputName();

        callListeners ([&] (MidiControllerListener& l) { l.midiConnectionStatusChanged (true, inputName, outputName); });
    }

    if (count > previous)
    {
        const auto type = systemType.load();
        callListeners ([&] (MidiControllerListener& l) { l.systemInfoUpdated (type, count); });
    }

    // An optional third byte is reported as the value of config register 10.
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
    // Refreshes the watchdog before any check, so a short or out-of-range frame still counts as
    // heard.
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
            // The first byte of each pair holds the low 7 bits: 0x10 then 0x02 give 16 + 256 =
            // 272. The order is the reverse of sendFaderLevels.
            const auto level = (juce::uint16) (p[2 + 2 * i] | (p[3 + 2 * i] << 7));
            callListeners ([&] (MidiControllerListener& l) { l.faderValueChanged (channel, kind, level); });
        }
    }

    // faderBankUpdated goes out for any kind, even when no levels were reported.
    callListeners ([&] (MidiControllerListener& l) { l.faderBankUpdated (bank, kind); });
}

void MidiController::handle_automation_objects_message (const juce::uint8* p, int n)
{
    // 33 bytes hold the bank and eight groups of four 7-bit bytes.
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
        // Bits 2 to 10 of the rebuilt word: word 0x7FC gives objects 0x1FF.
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
    // 28 bits, first byte highest, the reverse of the fader order and the same as
    // sendConfigUpdate.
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

    // The value is decoded only for sub-kind 5 with at least five bytes: 7-bit groups lowest
    // first, with a sixth byte adding bits 28 to 31. Any other frame reports 0.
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
    // p points into the incoming message, so listeners may use it only during this call.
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

    // Layout: channel, count, count object numbers, count values, checksum; so the length must be
    // 2 × count + 3, and a count of 2 needs 7 bytes.
    if (n != ((2 * p[1]) & 0xFF) + 3)
        return;

    juce::uint8 check = 0;

    // The last byte must equal the XOR of every byte before it.
    for (int i = 0; i < n - 1; ++i)
        check ^= p[i];

    if (check != p[n - 1])
        return;

    const auto count = (juce::uint8) (p[1] & 0x7F);
    const auto* objectNumbers = p + 2;
    // Both pointers point into the incoming message and are valid only during the listener call.
    const auto* values = p + 2 + count;
    callListeners ([&] (MidiControllerListener& l) { l.recallObjectsReceived (channel, count, objectNumbers, values); });
}

void MidiController::handle_cut_message (const juce::uint8* p, int n)
{
    if (n < 3)
        return;

    markAlive();

    // Mirrors sendCutStates: bank in the low 4 bits, small-fader flag in bit 4, with banks of 12
    // or more dropped.
    const auto bank = p[0] & 0x0F;

    if (bank >= banks)
        return;

    const bool smallFader = (p[0] & 0x10) != 0;

    for (int i = 0; i < 8; ++i)
    {
        const auto channel = channelOf (bank, i);
        // Strips 0 to 6 come from bits of p[1], and strip 7 from bit 0 of p[2].
        const bool cutOn = i < 7 ? ((p[1] >> i) & 1) != 0 : (p[2] & 1) != 0;
        callListeners ([&] (MidiControllerListener& l) { l.cutStateChanged (channel, cutOn, smallFader); });
    }
}

void MidiController::handle_zone_automode_message (const juce::uint8* p, int n)
{
    // Three bytes cover the form, mask or zone, and mode read by the shorter forms; longer forms
    // check again.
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

    // Forms 0 to 59 encode zone × 12 + bank, so form 29 means zone 2, bank 5.
    if (form <= 59)
    {
        if (n < 6)
            return;

        const auto zone = form / 12;
        const auto bank = form % 12;

        for (int strip = 0; strip < 8; ++strip)
        {
            const auto j = strip / 2;
            // Each of four bytes holds two strips' 4-bit codes; the byte's eighth bit, which a
            // data byte cannot carry, is bit j of p[5].
            const auto pair = (p[1 + j] & 0x7F) | (((p[5] >> j) & 1) << 7);
            // Even strips take the low nibble and odd strips the high one.
            const auto code = (juce::uint8) ((strip % 2 == 0 ? pair : pair >> 4) & 0x0F);
            // Codes above 8 are reported as 0.
            tell (bank * 8 + strip, code > 8 ? 0 : code, zone);
        }
    }
    else if (form == 0x51)
    {
        // Each set bit names a zone, and every channel in that zone is reported.
        const auto mask = p[1] & 0x1F;
        const auto mode = (juce::uint8) (p[2] & 0x0F);

        for (int zone = 0; zone < zones; ++zone)
            if ((mask & (1 << zone)) != 0)
                for (int channel = 0; channel < channels; ++channel)
                    tell (channel, mode, zone);
    }
    else if (form == 0x50)
    {
        // Three bits give zones 0 to 7; zones 5 to 7 are dropped.
        const auto zone = p[1] & 0x07;

        if (zone >= zones)
            return;

        const auto mode = (juce::uint8) (p[2] & 0x0F);

        for (int channel = 0; channel < channels; ++channel)
            tell (channel, mode, zone);
    }
    else if (form == 0x40)
    {
        // This form names one channel and one zone; all other forms are ignored.
        if (n < 4)
            return;

        const auto channel = p[1] & 0x7F;
        const auto zone = p[2] & 0x07;

        if (channel < channels && zone < zones)
            tell (channel, (juce::uint8) (p[3] & 0x0F), zone);
    }
}
