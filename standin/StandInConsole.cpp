/*
 * Simulates the device end of the automation console's MIDI protocol. Host frames arrive through
 * handleHostMessage and are queued in an inbox; a worker thread answers them and also paces the
 * heartbeats, while tests drive the console directly through the send, move and set methods. Each
 * answer updates the console's state under stateLock and then sends a report built from that
 * state; wherever both locks are held, reportLock is taken before stateLock. Every outgoing
 * message passes through transmit, which hands it to each attached host side under hostSideLock
 * unless the console is silent or absent. The worker starts only after the registers and recall
 * values are set, and is joined only after the host sides have been told to forget the console.
 */
#include "standin/StandInConsole.h"

#include <algorithm>
#include <utility>

namespace
{
    // Host frames are answered only when their first data byte is this id, and every device frame
    // begins with it.
    constexpr juce::uint8 manufacturerId = 0x7D;
    // Writing this register asks for a report of the register named by the written value; nothing
    // is stored in it.
    constexpr int readBackRegister = 124;

    // Any write to 33 toggles register 10 between 0 and 1, whatever value was written, and then
    // reports 10.
    constexpr int mixOnRegister = 10, mixOnPressRegister = 33;
    // A write of 0, 1 or 2 to 38 is copied to 6 and reported as 6; any other value is stored in 38
    // and gets no report.
    constexpr int groupLinkModeRegister = 6, groupLinkCommandRegister = 38;

    /** A setting written to one register and reported through another. */
    struct SettingEcho
    {
        int written, reported;
    };

    // Searched by answerRegisterWrite: the written value is stored in both registers, but only the
    // reported one is sent back, so writing 3 to 34 yields a report of register 2 = 3.
    const SettingEcho settingEchoes[] =
    {
        { 34, 2 },      // large-fader status mode
        { 35, 3 },      // small-fader status mode
        { 36, 4 },      // large fader linked with its cut
        { 37, 5 },      // small fader linked with its cut
        { 83, 7 },      // "On STOP after WRITE switch to:"
        { 109, 23 },    // motor on
        { 119, 13 },    // fader noise threshold
    };

    /** What a console holds when it is switched on: its status modes, zone links and setup choices,
        each in the register it is written to and the one it is reported through. */
    const std::pair<int, juce::uint32> powerOnRegisters[] =
    {
        { 34, 3 }, { 2, 3 },        // READ <-> WRITE, ABS
        { 35, 3 }, { 3, 3 },
        { 36, 1 }, { 4, 1 },        // both zone links on
        { 37, 1 }, { 5, 1 },
        { 83, 3 }, { 7, 3 },        // READ after a WRITE pass
        { 109, 1 }, { 23, 1 },      // motor on
        { 119, 5 }, { 13, 5 },      // noise threshold 5
    };

    // Device and host frames share these type bytes: a host switch press uses the
    // automation-objects type, and type 7 is only ever received, never sent.
    constexpr juce::uint8 typeHeartbeat = 0;
    constexpr juce::uint8 typeFaderLevels = 1;
    constexpr juce::uint8 typeAutomationObjects = 2;
    constexpr juce::uint8 typeRegister = 4;
    constexpr juce::uint8 typeFirmware = 5;
    constexpr juce::uint8 typeSnapshot = 7;
    constexpr juce::uint8 typeCuts = 8;
    constexpr juce::uint8 typeZoneModes = 10;

    // A zone-mode command with this selector byte sets whole zones; it lies above every per-bank
    // selector, which run from 0 to numZones × numBanks − 1 = 59.
    constexpr juce::uint8 zoneModesGlobalForm = 0x51;
    constexpr int lastPerBankZoneModeSelector = 59;

    /** The wire word bits that carry the nine switches (switch k = bit k + 2). */
    constexpr juce::uint32 switchBitsMask = 0x1FFu << 2;

    // A register holds four 7-bit groups (28 bits) and a level two (14 bits), so a level of 20000
    // is stored as 20000 & 16383 = 3616.
    constexpr juce::uint32 valueMask28 = (1u << 28) - 1;
    constexpr juce::uint16 levelMask14 = (1u << 14) - 1;

    /** The flag of a scene's bank that says its levels are to be applied. */
    constexpr juce::uint8 snapshotAppliesLevels = 0x10;

    /** A level as the host sends it: two 7-bit groups, most significant first. */
    juce::uint16 hostLevel (const juce::uint8* groups) noexcept
    {
        // Masking each group keeps a stray high bit from reaching the other group; groups [2, 44]
        // give 2 × 128 + 44 = 300.
        return (juce::uint16) ((groups[0] & 0x7F) << 7 | (groups[1] & 0x7F));
    }

    // Keeps the low seven bits, the most a MIDI data byte may carry; callers shift first to pick
    // the group they want.
    juce::uint8 data7 (juce::uint32 value) noexcept   { return (juce::uint8) (value & 0x7F); }

    // Checks against the array size numChannels, not channelCount, so the getters and setters
    // accept all 96 slots even on a smaller console.
    bool isValidChannel (int channel) noexcept   { return juce::isPositiveAndBelow (channel, StandInConsole::numChannels); }

    // Kind 2 selects the small faders' row; every other kind, valid or not, falls on the large
    // faders' row.
    int kindIndex (int kind) noexcept             { return kind == 2 ? 1 : 0; }
}

StandInConsole::StandInConsole (juce::String name, int numChannelsOfConsole)
    : portName (std::move (name)), channelCount (numChannelsOfConsole)
{
    // Writes both halves of each written/reported pair, so the two registers agree before any
    // read-back can be answered.
    for (const auto& [reg, value] : powerOnRegisters)
        registers[(size_t) reg] = value;

    initialiseRecallValues();
    // Started after all state is set, so no answer or heartbeat can read that state half
    // initialised.
    worker = std::thread ([this] { runWorker(); });
}

StandInConsole::~StandInConsole()
{
    {
        // Host sides are told to forget the console under the delivery lock, so no delivery is in
        // progress meanwhile; once the list is cleared, anything the worker still sends reaches
        // nobody.
        const std::lock_guard<std::mutex> sl (hostSideLock);

        for (auto* hostSide : hostSides)
            hostSide->consoleDestroyed (*this);

        hostSides.clear();
    }

    {
        const std::lock_guard<std::mutex> wl (workerLock);
        // Set under workerLock, so the worker cannot miss the flag between checking it and
        // starting to wait.
        workerShouldExit = true;
    }

    workerWake.notify_all();
    // Joining waits for any answer in progress to finish before the members it uses are destroyed.
    worker.join();
}

juce::String StandInConsole::getPortName() const    { return portName; }
int StandInConsole::getChannelCount() const          { return channelCount; }

void StandInConsole::setPresent (bool shouldBePresent)
{
    // Taken with the delivery lock, so nothing sent after a vanish is still on its way to an input.
    const std::lock_guard<std::mutex> sl (hostSideLock);
    present = shouldBePresent;
}

bool StandInConsole::isPresent() const              { return present; }
// transmit reads this flag without a lock, so setting it does not wait for a send that has already
// passed the check.
void StandInConsole::setSilent (bool shouldBeSilent) { silent = shouldBeSilent; }

void StandInConsole::setHeartbeatPeriodMs (int periodMs)
{
    {
        const std::lock_guard<std::mutex> wl (workerLock);
        // Negative periods become 0, which stops heartbeats. The next heartbeat is due a full
        // period from now, and the notify makes a waiting worker recompute its deadline.
        heartbeatPeriodMs = juce::jmax (0, periodMs);
        nextHeartbeat = std::chrono::steady_clock::now() + std::chrono::milliseconds (heartbeatPeriodMs);
    }

    workerWake.notify_all();
}

//==============================================================================
void StandInConsole::sendHeartbeat()
{
    const std::lock_guard<std::recursive_mutex> rl (reportLock);
    // Register 10 holds MIX ON; reportLock keeps a heartbeat from slipping between another
    // report's read of the state and its send.
    transmitDeviceFrame (typeHeartbeat, { 0, data7 ((juce::uint32) channelCount), data7 (getRegister (10)) });
}

void StandInConsole::sendFaderLevels (int bank, int kind, const std::array<juce::uint16, 8>& levels)
{
    // Unlike register reports, levels go least significant group first, so 300 is sent as [44, 2].
    // This method takes no lock; callers that report the console's state hold reportLock
    // themselves.
    std::vector<juce::uint8> payload { data7 ((juce::uint32) bank), data7 ((juce::uint32) kind) };

    for (auto level : levels)
    {
        payload.push_back (data7 (level));
        payload.push_back (data7 ((juce::uint32) level >> 7));
    }

    transmitDeviceFrame (typeFaderLevels, payload);
}

void StandInConsole::sendAutomationObjects (int bank)
{
    const std::lock_guard<std::recursive_mutex> rl (reportLock);
    transmitDeviceFrame (typeAutomationObjects, buildAutomationObjects (bank));
}

void StandInConsole::sendRegisterReport (int reg)
{
    const std::lock_guard<std::recursive_mutex> rl (reportLock);
    transmitDeviceFrame (typeRegister, buildRegisterReport (reg));
}

void StandInConsole::sendCuts (int bank, bool smallFader, const std::array<bool, 8>& cuts)
{
    // Seven strips fill the seven data bits of one byte, so strip 7 needs a byte of its own. Bank
    // 3 of the small faders with strips 0 and 7 cut gives [0x13, 0x01, 0x01].
    juce::uint8 lowStrips = 0;

    for (int strip = 0; strip < 7; ++strip)
        if (cuts[(size_t) strip])
            lowStrips |= (juce::uint8) (1 << strip);

    transmitDeviceFrame (typeCuts, { (juce::uint8) ((smallFader ? 0x10 : 0) | (bank & 0x0F)),
                                     lowStrips,
                                     (juce::uint8) (cuts[7] ? 1 : 0) });
}

void StandInConsole::sendZoneModes (int zone, int bank, const std::array<juce::uint8, 8>& modes)
{
    // The selector combines zone and bank; zone 2, bank 3 gives 27.
    std::vector<juce::uint8> payload { data7 ((juce::uint32) (zone * numBanks + bank)) };
    juce::uint8 topBits = 0;

    for (int pair = 0; pair < 4; ++pair)
    {
        // Even strips take the low nibble and odd strips the high one. The pair byte's top bit is
        // lost to data7, so it travels in topBits instead: modes 3 and 9 give 0x93, sent as 0x13
        // with bit 'pair' set in topBits.
        const auto both = (juce::uint8) ((modes[(size_t) (2 * pair)] & 0x0F) | (modes[(size_t) (2 * pair + 1)] & 0x0F) << 4);
        payload.push_back (data7 (both));
        topBits |= (juce::uint8) ((both >> 7) << pair);
    }

    payload.push_back (topBits);
    transmitDeviceFrame (typeZoneModes, payload);
}

void StandInConsole::sendRawSysEx (const std::vector<juce::uint8>& bytesBetweenF0AndF7)
{
    transmit (juce::MidiMessage::createSysExMessage (bytesBetweenF0AndF7.data(), (int) bytesBetweenF0AndF7.size()));
}

void StandInConsole::sendRawBytes (const juce::MidiMessage& message)
{
    transmit (message);
}

void StandInConsole::sendBurst (int count)
{
    // Rounds the channel count up to whole banks, clamped to 1..12: 20 channels give (20 + 7) / 8
    // = 3 banks, so reports cycle through banks 0, 1, 2, 0 and so on.
    const auto banksInUse = juce::jlimit (1, numBanks, (channelCount + 7) / 8);

    for (int i = 0; i < count; ++i)
    {
        // The lock is taken once per report, so other reports can fall between the burst's frames
        // but never inside one.
        const std::lock_guard<std::recursive_mutex> rl (reportLock);
        const auto bank = i % banksInUse;
        std::array<juce::uint16, 8> levels {};

        {
            const std::lock_guard<std::mutex> l (stateLock);

            for (int strip = 0; strip < 8; ++strip)
                levels[(size_t) strip] = faderLevels[0][(size_t) (bank * 8 + strip)];
        }

        sendFaderLevels (bank, 1, levels);
    }
}

void StandInConsole::sendFirmwareReply (const std::vector<juce::uint8>& payload)
{
    transmitDeviceFrame (typeFirmware, payload);
}

//==============================================================================
void StandInConsole::setRegister (int reg, juce::uint32 value)
{
    const std::lock_guard<std::mutex> l (stateLock);
    // The register number wraps into 0..127 and the value is cut to 28 bits.
    registers[(size_t) (reg & 0x7F)] = value & valueMask28;
}

juce::uint32 StandInConsole::getRegister (int reg) const
{
    const std::lock_guard<std::mutex> l (stateLock);
    return registers[(size_t) (reg & 0x7F)];
}

juce::uint32 StandInConsole::getSwitchWord (int channel) const
{
    const std::lock_guard<std::mutex> l (stateLock);
    // Out-of-range channels read as 0 rather than failing.
    return isValidChannel (channel) ? switchWords[(size_t) channel] : 0;
}

void StandInConsole::moveFader (int channel, int kind, juce::uint16 level)
{
    // Kinds other than 1 and 2 are rejected here, so kindIndex's fallback is never reached from
    // this path.
    if (! isValidChannel (channel) || (kind != 1 && kind != 2))
        return;

    const auto strip = channel % 8;
    std::array<juce::uint16, 8> levels {};
    levels[(size_t) strip] = level;
    // Only this strip's bit is set in the mask: channel 19 moves bank 2, strip 3, with mask 0x08,
    // and the other seven faders stay where they are.
    moveFadersOfBank (channel / 8, kind, (juce::uint8) (1 << strip), levels);
}

juce::uint16 StandInConsole::getFaderLevel (int channel, int kind) const
{
    const std::lock_guard<std::mutex> l (stateLock);
    // Any kind other than 2 reads the large fader.
    return isValidChannel (channel) ? faderLevels[(size_t) kindIndex (kind)][(size_t) channel] : 0;
}

bool StandInConsole::getCut (int channel, bool smallFader) const
{
    const std::lock_guard<std::mutex> l (stateLock);
    return isValidChannel (channel) && cutStates[smallFader ? 1 : 0][(size_t) channel];
}

juce::uint8 StandInConsole::getZoneMode (int channel, int zone) const
{
    const std::lock_guard<std::mutex> l (stateLock);
    return isValidChannel (channel) && juce::isPositiveAndBelow (zone, numZones) ? zoneModes[(size_t) zone][(size_t) channel] : 0;
}

void StandInConsole::setFirmwareHandler (std::function<void (const std::vector<juce::uint8>&)> handler)
{
    const std::lock_guard<std::mutex> l (stateLock);
    // The worker copies the handler under this lock before calling it, so replacing the handler
    // while one is running is allowed.
    firmwareHandler = std::move (handler);
}

//==============================================================================
void StandInConsole::setKeepsReceived (bool shouldKeep)
{
    const std::lock_guard<std::mutex> l (stateLock);
    keepsReceived = shouldKeep;

    // Swapping with an empty vector frees the storage, which clear() would keep, so a long run
    // does not hold on to its peak of kept messages.
    if (! shouldKeep)
        std::vector<juce::MidiMessage>().swap (received);
}

std::vector<juce::MidiMessage> StandInConsole::getReceived() const
{
    const std::lock_guard<std::mutex> l (stateLock);
    return received;
}

void StandInConsole::clearReceived()
{
    const std::lock_guard<std::mutex> l (stateLock);
    received.clear();
}

std::vector<juce::MidiMessage> StandInConsole::takeReceived()
{
    const std::lock_guard<std::mutex> l (stateLock);
    // Hands over the messages and leaves an empty vector in one step under the lock, so no message
    // is lost between reading and clearing.
    return std::exchange (received, {});
}

bool StandInConsole::waitForReceived (std::function<bool (const std::vector<juce::MidiMessage>&)> predicate, int timeoutMs)
{
    std::unique_lock<std::mutex> l (stateLock);
    // The predicate runs with stateLock held, so it must not call this console's getters, which
    // take the same non-recursive mutex. It is re-checked after each kept message.
    return receivedChanged.wait_for (l, std::chrono::milliseconds (timeoutMs), [&] { return predicate (received); });
}

//==============================================================================
void StandInConsole::handleHostMessage (const juce::MidiMessage& message)
{
    // A message is recorded before it is queued, so it shows up in received no later than the
    // worker starts answering it.
    bool kept = false;

    {
        const std::lock_guard<std::mutex> l (stateLock);

        if (keepsReceived)
        {
            received.push_back (message);
            received.back().setTimeStamp (juce::Time::getMillisecondCounterHiRes());
            kept = true;
        }
    }

    // Notifying after the lock is released spares woken waiters an immediate block on that lock.
    if (kept)
        receivedChanged.notify_all();

    {
        const std::lock_guard<std::mutex> wl (workerLock);
        // The message is queued, not answered here, so the sender's thread never runs an answer or
        // waits on reportLock.
        inbox.push_back (message);
    }

    workerWake.notify_all();
}

void StandInConsole::attachHostSide (HostSide& hostSide)
{
    const std::lock_guard<std::mutex> sl (hostSideLock);

    // Attaching twice leaves a single entry, so a host side never gets a message twice.
    if (std::find (hostSides.begin(), hostSides.end(), &hostSide) == hostSides.end())
        hostSides.push_back (&hostSide);
}

void StandInConsole::detachHostSide (HostSide& hostSide)
{
    const std::lock_guard<std::mutex> sl (hostSideLock);
    // Deliveries hold the same lock, so once this returns, no delivery to the removed host side is
    // under way.
    hostSides.erase (std::remove (hostSides.begin(), hostSides.end(), &hostSide), hostSides.end());
}

//==============================================================================
void StandInConsole::transmit (const juce::MidiMessage& message)
{
    // Every frame and raw message leaves through here; silence drops the message before any lock
    // is taken.
    if (silent)
        return;

    const std::lock_guard<std::mutex> sl (hostSideLock);

    if (! present)
        return;

    // Deliveries run with hostSideLock held, so deliverFromConsole must not call attachHostSide,
    // detachHostSide or setPresent on this console.
    for (auto* hostSide : hostSides)
        hostSide->deliverFromConsole (*this, message);
}

void StandInConsole::transmitDeviceFrame (juce::uint8 type, const std::vector<juce::uint8>& payload)
{
    // The device's frames carry one byte between the type and the payload that the host ignores.
    std::vector<juce::uint8> bytes { manufacturerId, type, 0 };
    bytes.insert (bytes.end(), payload.begin(), payload.end());
    // createSysExMessage wraps the bytes in F0 and F7.
    transmit (juce::MidiMessage::createSysExMessage (bytes.data(), (int) bytes.size()));
}

void StandInConsole::runWorker()
{
    std::unique_lock<std::mutex> wl (workerLock);

    while (! workerShouldExit)
    {
        // Queued host messages, oldest first, come before any heartbeat. The lock is dropped while
        // answering so that handleHostMessage can keep queuing.
        if (! inbox.empty())
        {
            const auto message = inbox.front();
            inbox.pop_front();
            wl.unlock();
            answerHostMessage (message);
            wl.lock();
            continue;
        }

        // With heartbeats off, the worker sleeps until a new message, a new period or exit wakes
        // it.
        if (heartbeatPeriodMs <= 0)
        {
            workerWake.wait (wl);
            continue;
        }

        if (std::chrono::steady_clock::now() >= nextHeartbeat)
        {
            // Advancing from the old deadline rather than from now keeps the schedule steady; a
            // worker that fell several periods behind sends heartbeats back to back until it
            // catches up.
            nextHeartbeat += std::chrono::milliseconds (heartbeatPeriodMs);
            wl.unlock();
            sendHeartbeat();
            wl.lock();
            continue;
        }

        // Sleeps until the next heartbeat or an earlier wake; a spurious wake just loops back to
        // the checks.
        workerWake.wait_until (wl, nextHeartbeat);
    }
}

void StandInConsole::answerHostMessage (const juce::MidiMessage& message)
{
    if (! message.isSysEx())
        return;

    const auto* data = message.getSysExData();
    const auto size = message.getSysExDataSize();

    // getSysExData excludes F0 and F7, so data[0] is the id and data[1] the type. Host frames
    // carry no ignored byte, so the payload begins right after the type.
    if (size < 2 || data[0] != manufacturerId)
        return;

    const auto* payload = data + 2;
    const auto payloadSize = size - 2;

    switch (data[1])
    {
        case typeRegister:           answerRegisterWrite (payload, payloadSize); break;
        case typeAutomationObjects:  answerSwitchPress (payload, payloadSize); break;
        case typeFaderLevels:        answerFaderLevels (payload, payloadSize); break;
        case typeSnapshot:           answerSnapshot (payload, payloadSize); break;
        case typeCuts:               answerCuts (payload, payloadSize); break;
        case typeZoneModes:          answerZoneModes (payload, payloadSize); break;

        case typeFirmware:
        {
            // Copied under stateLock and called without it, so the handler may call this console's
            // methods without deadlocking.
            std::function<void (const std::vector<juce::uint8>&)> handler;

            {
                const std::lock_guard<std::mutex> l (stateLock);
                handler = firmwareHandler;
            }

            if (handler != nullptr)
                handler (std::vector<juce::uint8> (payload, payload + payloadSize));

            break;
        }

        default:
            break;
    }
}

void StandInConsole::answerRegisterWrite (const juce::uint8* payload, int size)
{
    // A register write is the register byte plus four value groups; anything shorter is ignored.
    if (size < 5)
        return;

    const auto reg = payload[0] & 0x7F;
    // Most significant group first: [0, 0, 2, 44] gives 300.
    const auto value = (juce::uint32) (payload[1] & 0x7F) << 21 | (juce::uint32) (payload[2] & 0x7F) << 14
                     | (juce::uint32) (payload[3] & 0x7F) << 7 | (juce::uint32) (payload[4] & 0x7F);

    if (reg == readBackRegister)
    {
        // A read-back of a register number of 128 or more gets no answer.
        if (value < (juce::uint32) numRegisters)
            sendRegisterReport ((int) value);

        return;
    }

    // The register is stored before any special case below, so 33 and 38 also keep the raw value
    // written to them.
    setRegister (reg, value);

    // The hardware reports a setting it was given through the register that holds it, as the pages read
    // them: a status mode written to 34 comes back as register 2, a setup choice written to 83 as 7.
    switch (reg)
    {
        case mixOnPressRegister:
        {
            const std::lock_guard<std::recursive_mutex> rl (reportLock);
            // The recursive reportLock lets sendRegisterReport take it again inside this block.
            setRegister (mixOnRegister, getRegister (mixOnRegister) != 0 ? 0 : 1);
            sendRegisterReport (mixOnRegister);
            return;
        }

        case groupLinkCommandRegister:
            if (value <= 2)
            {
                const std::lock_guard<std::recursive_mutex> rl (reportLock);
                setRegister (groupLinkModeRegister, value);
                sendRegisterReport (groupLinkModeRegister);
            }

            return;

        default:
            break;
    }

    const auto echo = std::find_if (std::begin (settingEchoes), std::end (settingEchoes),
                                    [reg] (const SettingEcho& e) { return e.written == reg; });

    // These registers never reach the recall handling below.
    if (echo != std::end (settingEchoes))
    {
        const std::lock_guard<std::recursive_mutex> rl (reportLock);
        setRegister (echo->reported, value);
        sendRegisterReport (echo->reported);
        return;
    }

    // Every other register reports itself first; the recall registers then also report the
    // channels on show.
    sendRegisterReport (reg);
    answerRecallRegister (reg, value);
}

void StandInConsole::answerSwitchPress (const juce::uint8* payload, int size)
{
    // The bank byte plus eight strips of four groups each: 1 + 32 = 33 bytes.
    if (size < 33 || payload[0] >= numBanks)
        return;

    const int bank = payload[0];

    {
        const std::lock_guard<std::mutex> l (stateLock);

        for (int strip = 0; strip < 8; ++strip)
        {
            const auto* groups = payload + 1 + 4 * strip;
            const auto pressed = (juce::uint32) (groups[0] & 0x7F) | (juce::uint32) (groups[1] & 0x7F) << 7
                               | (juce::uint32) (groups[2] & 0x7F) << 14 | (juce::uint32) (groups[3] & 0x7F) << 21;
            // XOR turns each pressed bit into a toggle; bits outside the nine switches are masked
            // off, so a press cannot change them.
            switchWords[(size_t) (bank * 8 + strip)] ^= pressed & switchBitsMask;
        }
    }

    // Reads the words again under reportLock, after the toggle.
    sendAutomationObjects (bank);
}

void StandInConsole::answerFaderLevels (const juce::uint8* payload, int size)
{
    // Bank, kind, then eight two-group levels: 2 + 16 = 18 bytes. All eight strips are moved.
    if (size < 18 || payload[0] >= numBanks || (payload[1] != 1 && payload[1] != 2))
        return;

    std::array<juce::uint16, 8> levels {};

    for (int strip = 0; strip < 8; ++strip)
        levels[(size_t) strip] = hostLevel (payload + 2 + 2 * strip);

    moveFadersOfBank (payload[0], payload[1], 0xFF, levels);
}

void StandInConsole::answerSnapshot (const juce::uint8* payload, int size)
{
    // The flags and the bank, the large faders' levels, then the switch words, which this console leaves alone.
    if (size < 33 || (payload[0] & 0x0F) >= numBanks || (payload[0] & snapshotAppliesLevels) == 0)
        return;

    std::array<juce::uint16, 8> levels {};

    for (int strip = 0; strip < 8; ++strip)
        levels[(size_t) strip] = hostLevel (payload + 1 + 2 * strip);

    // Only the large faders move.
    moveFadersOfBank (payload[0] & 0x0F, 1, 0xFF, levels);
}

void StandInConsole::moveFadersOfBank (int bank, int kind, juce::uint8 strips, const std::array<juce::uint16, 8>& levels)
{
    std::array<juce::uint16, 8> levelsOfBank {};
    bool moved = false;

    // Motorised faders report where they went once they have moved: the bank's eight levels of that kind
    // in one message, as when a user moves one of them. A fader already at its level does not move.
    const std::lock_guard<std::recursive_mutex> rl (reportLock);

    {
        const std::lock_guard<std::mutex> l (stateLock);

        for (int strip = 0; strip < 8; ++strip)
        {
            // bank * 8 + strip stays below 96 because every caller keeps bank below 12.
            auto& level = faderLevels[(size_t) kindIndex (kind)][(size_t) (bank * 8 + strip)];

            if (((strips >> strip) & 1) != 0)
            {
                // Masked to 14 bits before comparing, so a level that differs only above bit 13
                // does not count as a move.
                const auto target = (juce::uint16) (levels[(size_t) strip] & levelMask14);
                moved = moved || level != target;
                level = target;
            }

            levelsOfBank[(size_t) strip] = level;
        }
    }

    // Sent while reportLock is still held, so a newer report of the same bank cannot overtake it.
    if (moved)
        sendFaderLevels (bank, kind, levelsOfBank);
}

void StandInConsole::answerCuts (const juce::uint8* payload, int size)
{
    // The bank is the low nibble and bit 0x10 selects the small fader, the same layout sendCuts
    // uses.
    if (size < 3 || (payload[0] & 0x0F) >= numBanks)
        return;

    const int bank = payload[0] & 0x0F;
    const auto smallFader = (payload[0] & 0x10) != 0;
    auto& cuts = cutStates[smallFader ? 1 : 0];
    std::array<bool, 8> cutsOfBank {};

    // The console reports the bank's cuts of that fader as they now stand, in the layout of the command.
    const std::lock_guard<std::recursive_mutex> rl (reportLock);

    {
        const std::lock_guard<std::mutex> l (stateLock);

        for (int strip = 0; strip < 8; ++strip)
        {
            auto& cut = cuts[(size_t) (bank * 8 + strip)];
            // All eight cuts are replaced: strips 0 to 6 from the first byte's bits, strip 7 from
            // bit 0 of the second byte.
            cut = strip < 7 ? ((payload[1] >> strip) & 1) != 0 : (payload[2] & 1) != 0;
            cutsOfBank[(size_t) strip] = cut;
        }
    }

    sendCuts (bank, smallFader, cutsOfBank);
}

void StandInConsole::answerZoneModes (const juce::uint8* payload, int size)
{
    if (size < 3)
        return;

    const std::lock_guard<std::recursive_mutex> rl (reportLock);

    if (payload[0] == zoneModesGlobalForm)
    {
        // Five mask bits, one per zone, and a 4-bit mode: mask 0x05 with mode 2 sets every channel
        // of zones 0 and 2 to 2.
        const auto zoneMask = (juce::uint8) (payload[1] & 0x1F);
        const auto mode = (juce::uint8) (payload[2] & 0x0F);

        {
            const std::lock_guard<std::mutex> l (stateLock);

            for (int zone = 0; zone < numZones; ++zone)
                if ((zoneMask >> zone) & 1)
                    zoneModes[(size_t) zone].fill (mode);
        }

        // The console reports a mode set for whole zones in the same form.
        transmitDeviceFrame (typeZoneModes, { zoneModesGlobalForm, zoneMask, mode });
        return;
    }

    // A per-bank command needs the selector, four pair bytes and the top-bit byte: 6 bytes.
    if (payload[0] > lastPerBankZoneModeSelector || size < 6)
        return;

    // Selector 27 gives zone 2, bank 3.
    const int zone = payload[0] / numBanks;
    const int bank = payload[0] % numBanks;
    std::array<juce::uint8, 8> modesOfBank {};

    {
        const std::lock_guard<std::mutex> l (stateLock);
        auto& modes = zoneModes[(size_t) zone];

        for (int pair = 0; pair < 4; ++pair)
        {
            // Rebuilds each pair byte from its 7 bits and its top bit, undoing sendZoneModes: 0x13
            // with the bit set gives 0x93, which is strip modes 3 and 9.
            const auto both = (juce::uint8) ((payload[1 + pair] & 0x7F) | ((payload[5] >> pair) & 1) << 7);
            modes[(size_t) (bank * 8 + 2 * pair)] = both & 0x0F;
            modes[(size_t) (bank * 8 + 2 * pair + 1)] = (juce::uint8) (both >> 4);
        }

        for (int strip = 0; strip < 8; ++strip)
            modesOfBank[(size_t) strip] = modes[(size_t) (bank * 8 + strip)];
    }

    sendZoneModes (zone, bank, modesOfBank);
}

//==============================================================================
std::vector<juce::uint8> StandInConsole::buildRegisterReport (int reg) const
{
    // getRegister locks on its own; callers hold reportLock, so the value read is the value sent.
    const auto value = getRegister (reg);
    return { data7 ((juce::uint32) reg), data7 (value >> 21), data7 (value >> 14), data7 (value >> 7), data7 (value) };
}

std::vector<juce::uint8> StandInConsole::buildAutomationObjects (int bank) const
{
    std::vector<juce::uint8> payload { data7 ((juce::uint32) bank) };

    for (int strip = 0; strip < 8; ++strip)
    {
        // Four groups, least significant first, cover bits 0 to 27 of the word.
        const auto word = getSwitchWord (bank * 8 + strip);

        for (int group = 0; group < 4; ++group)
            payload.push_back (data7 (word >> (7 * group)));
    }

    return payload;
}

//==============================================================================
namespace
{
    constexpr juce::uint8 typeRecallObjects = 6;
    constexpr int recallTargetRegister = 49, recallModeRegister = 51, recallStripPageRegister = 71, recallBankPageRegister = 72;

    /** The ids a recall message can carry: a 7-bit byte each. */
    constexpr int reportableRecallObjects = 128;
    // Two messages of 64 ids cover ids 0 to 127; recall objects 128 to 135 are stored but never
    // reported.
    constexpr int recallObjectsPerMessage = 64;

    /** A console fresh from a session: every channel set differently, so a page shows which one it reads. */
    juce::uint8 defaultRecallValue (int channel, int objectId) noexcept
    {
        // Channel 1, object 2 gives (29 + 34) % 128 = 63.
        return (juce::uint8) ((channel * 29 + objectId * 17) % 128);
    }
}

void StandInConsole::initialiseRecallValues()
{
    // Runs in the constructor before the worker starts, so no lock is taken.
    for (int channel = 0; channel < numChannels; ++channel)
        for (int id = 0; id < numRecallObjects; ++id)
            recallValues[(size_t) channel][(size_t) id] = defaultRecallValue (channel, id);
}

void StandInConsole::setRecallValue (int channel, int objectId, int value)
{
    if (! isValidChannel (channel) || ! juce::isPositiveAndBelow (objectId, numRecallObjects))
        return;

    bool inView = false;

    {
        const std::lock_guard<std::mutex> l (stateLock);
        recallValues[(size_t) channel][(size_t) objectId] = data7 ((juce::uint32) value);
        // In bank mode, any channel in the recall channel's bank of eight is on show, for example
        // channel 17 while 19 is in view.
        inView = channel == recallChannel || (recallBankMode && channel / 8 == recallChannel / 8);
    }

    // The report is sent after stateLock is released, because buildRecallObjects takes that lock
    // again.
    if (inView)
        sendRecallObjects (channel);
}

int StandInConsole::getRecallValue (int channel, int objectId) const
{
    const std::lock_guard<std::mutex> l (stateLock);
    return isValidChannel (channel) && juce::isPositiveAndBelow (objectId, numRecallObjects)
               ? recallValues[(size_t) channel][(size_t) objectId] : 0;
}

int StandInConsole::getRecallChannel() const
{
    const std::lock_guard<std::mutex> l (stateLock);
    return recallChannel;
}

bool StandInConsole::isRecallBankMode() const
{
    const std::lock_guard<std::mutex> l (stateLock);
    return recallBankMode;
}

void StandInConsole::sendRecallObjects (int channel)
{
    const std::lock_guard<std::recursive_mutex> rl (reportLock);

    for (auto& payload : buildRecallObjects (channel))
        transmitDeviceFrame (typeRecallObjects, payload);
}

std::vector<std::vector<juce::uint8>> StandInConsole::buildRecallObjects (int channel) const
{
    std::vector<std::vector<juce::uint8>> messages;

    // Channels at or past the console's own channel count produce no messages, so
    // sendRecallObjects sends nothing for them.
    if (! juce::isPositiveAndBelow (channel, juce::jmin (channelCount, numChannels)))
        return messages;

    const std::lock_guard<std::mutex> l (stateLock);

    // Channel, count, the ids, the values in the same order, and a check byte: the exclusive or of the rest.
    for (int first = 0; first < reportableRecallObjects; first += recallObjectsPerMessage)
    {
        // Each payload is the channel, 64, the 64 ids, the 64 values and the check byte: 131
        // bytes. Every byte is below 128, so their XOR is too and stays a valid data byte.
        std::vector<juce::uint8> payload { data7 ((juce::uint32) channel), (juce::uint8) recallObjectsPerMessage };

        for (int id = first; id < first + recallObjectsPerMessage; ++id)
            payload.push_back ((juce::uint8) id);

        for (int id = first; id < first + recallObjectsPerMessage; ++id)
            payload.push_back (recallValues[(size_t) channel][(size_t) id]);

        juce::uint8 check = 0;

        for (auto byte : payload)
            check ^= byte;

        payload.push_back (check);
        messages.push_back (std::move (payload));
    }

    return messages;
}

void StandInConsole::answerRecallRegister (int reg, juce::uint32 value)
{
    if (reg != recallTargetRegister && reg != recallModeRegister && reg != recallStripPageRegister && reg != recallBankPageRegister)
        return;

    // For 49, 71 and 72 the low 7 bits name the channel; for 51 the value only sets the mode.
    const auto channel = (int) (value & 0x7F);
    const auto namesChannel = reg != recallModeRegister;

    {
        const std::lock_guard<std::mutex> l (stateLock);

        // 51 sets the mode from its value, 71 and 72 set strip and bank mode, and 49 leaves the
        // mode as it is.
        if (reg == recallModeRegister)
            recallBankMode = value != 0;
        else if (reg != recallTargetRegister)
            recallBankMode = reg == recallBankPageRegister;

        if (namesChannel)
        {
            // An out-of-range channel leaves recallChannel unchanged and sends no report.
            if (! juce::isPositiveAndBelow (channel, juce::jmin (channelCount, numChannels)))
                return;

            recallChannel = channel;
        }
    }

    // All channels on show are sent under one hold of reportLock, so no other report falls between
    // them.
    const std::lock_guard<std::recursive_mutex> rl (reportLock);

    for (auto shown : recallChannelsOnShow())
        sendRecallObjects (shown);
}

std::vector<int> StandInConsole::recallChannelsOnShow() const
{
    const std::lock_guard<std::mutex> l (stateLock);

    if (! recallBankMode)
        return { recallChannel };

    std::vector<int> shown;
    // With channel 17 in view and a channel count of 20, the bank starts at 16 and the order is
    // 16, 18, 19, 17.
    const auto bankStart = recallChannel - recallChannel % 8;

    for (int channel = bankStart; channel < bankStart + 8 && channel < juce::jmin (channelCount, numChannels); ++channel)
        if (channel != recallChannel)
            shown.push_back (channel);

    shown.push_back (recallChannel);
    return shown;
}
