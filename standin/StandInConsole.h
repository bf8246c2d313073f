#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

/**
    The device side of the automation hardware's MIDI protocol, for tests and for running without a console.

    It sends device-to-host frames (F0 7D type, one ignored byte, payload, F7) to every started input of the
    port systems that list it, and answers the host-to-device frames (F0 7D type payload F7) that reach its output
    port: a register write stores the value and reports it as the hardware does (a setting through the register
    that holds it: 34, 35, 36, 37 as 2, 3, 4, 5, 83 as 7, 109 as 23, 119 as 13; 38 = 0, 1 or 2 as the group/link
    mode in register 6, other values of 38 unanswered; a press of 33 toggles MIX ON in register 10 and reports it;
    any other register as itself), a write of register 124 = N reports register N, a switch press toggles the
    pressed switches and reports the bank's new words, a cut command reports the bank's cuts of that fader, a
    zone-mode command reports the modes it set (the per-bank form as the bank's modes in that zone, the form for
    all channels as itself), a recall register reports the channels on show (see Recall below), and a
    fader-levels command, or a scene's bank that carries levels, moves the motorised faders, after which the
    console reports the bank's levels of that fader kind, as it does when a user moves a fader (moveFader);
    firmware messages go to the firmware handler. It starts as a console is switched on: status modes 3, both
    zone links on, READ after WRITE, motor on and a fader noise threshold of 5; MIX is off; every fader at 0.

    What the host sends is kept for getReceived() only once a test asks for it with setKeepsReceived(), so a
    console that runs for hours under playback holds no more than its state.

    Host frames are answered on the console's own worker thread, which also sends the periodic heartbeats.
    Every member function is thread safe.
*/
class StandInConsole
{
public:
    /** Where the console's device-to-host messages go: a port system that lists the console. */
    class HostSide
    {
    public:
        virtual ~HostSide() = default;

        /** Hands one message from the console to the open inputs of its port. */
        virtual void deliverFromConsole (const StandInConsole& console, const juce::MidiMessage& message) = 0;

        /** The console is being destroyed: forget it. */
        virtual void consoleDestroyed (StandInConsole& console) = 0;
    };

    StandInConsole (juce::String portName, int channelCount);
    ~StandInConsole();

    juce::String getPortName() const;
    int getChannelCount() const;

    /** false: its ports vanish from the lists, its inputs receive nothing and sends to it are dropped; true: they return. */
    void setPresent (bool shouldBePresent);
    bool isPresent() const;

    /** true: it sends nothing at all (no heartbeats, no replies, no reports). */
    void setSilent (bool shouldBeSilent);

    /** 0 (the default) stops the automatic heartbeats; a positive period sends one every so many milliseconds. */
    void setHeartbeatPeriodMs (int periodMs);

    //==============================================================================
    /** Type 0: [0, channel count, register 10 & 0x7F]. */
    void sendHeartbeat();

    /** Type 1: bank, kind, then each level as two 7-bit groups, least significant first. The faders stay
        where they are: this sends a report, whatever it says. */
    void sendFaderLevels (int bank, int kind, const std::array<juce::uint16, 8>& levels);

    /** Type 2: bank, then the current wire word of each strip as four 7-bit groups, least significant first. */
    void sendAutomationObjects (int bank);

    /** Type 4: the register, then its current value as four 7-bit groups, most significant first. */
    void sendRegisterReport (int reg);

    /** Type 8: small-fader flag and bank, cuts of strips 0 to 6, cut of strip 7. */
    void sendCuts (int bank, bool smallFader, const std::array<bool, 8>& cuts);

    /** Type 10, per-bank form: zone × 12 + bank, four bytes of mode pairs, one byte of their top bits. */
    void sendZoneModes (int zone, int bank, const std::array<juce::uint8, 8>& modes);

    /** Sends F0, these bytes and F7, whatever they are. */
    void sendRawSysEx (const std::vector<juce::uint8>& bytesBetweenF0AndF7);

    /** Sends any MIDI message as it is. */
    void sendRawBytes (const juce::MidiMessage& message);

    /** Sends this many fader-level reports of the large faders back to back, cycling through the banks. */
    void sendBurst (int count);

    /** Type 5 with this payload. */
    void sendFirmwareReply (const std::vector<juce::uint8>& payload);

    //==============================================================================
    /** Sets a register's value (28 bits are kept) without reporting it. */
    void setRegister (int reg, juce::uint32 value);
    juce::uint32 getRegister (int reg) const;

    /** A channel's wire objects word (switch k = bit k + 2). */
    juce::uint32 getSwitchWord (int channel) const;

    /** A user moves a channel's fader (kind 1 large, 2 small) to this level (14 bits are kept); when it
        moved, the console reports the bank's levels of that kind. */
    void moveFader (int channel, int kind, juce::uint16 level);

    /** Where a channel's fader stands, kind 1 large, 2 small: the level the host or a user last moved it to. */
    juce::uint16 getFaderLevel (int channel, int kind) const;

    /** The last cut state the host sent for a channel, of the large or the small fader. */
    bool getCut (int channel, bool smallFader) const;

    /** The last mode the host set for a channel in a zone (0 to 4). */
    juce::uint8 getZoneMode (int channel, int zone) const;

    /** Receives the payload (after the type byte) of every firmware message from the host, on the worker thread. */
    void setFirmwareHandler (std::function<void (const std::vector<juce::uint8>& payload)> handler);

    //==============================================================================
    /** true: every message that reaches its output port from now on is kept for getReceived(), until
        cleared; false (the default): none is kept, and what was kept is dropped. */
    void setKeepsReceived (bool shouldKeep);

    /** Every message that reached its output port while kept, in arrival order, each stamped with its arrival
        time (milliseconds of juce::Time::getMillisecondCounterHiRes). */
    std::vector<juce::MidiMessage> getReceived() const;
    void clearReceived();

    /** Every message received since the last clear or take, leaving none behind. */
    std::vector<juce::MidiMessage> takeReceived();

    /** Waits until the predicate holds for the received messages, or the time-out passes; returns whether it held. */
    bool waitForReceived (std::function<bool (const std::vector<juce::MidiMessage>&)> predicate, int timeoutMs);

    //==============================================================================
    // Recall: the positions of the console's channel-strip controls, 136 per channel, 7 bits each.
    // The host names the channel in view with register 49, and the page's mode with 51 (1 bank, 0 strip) or
    // with 71 (strip) and 72 (bank) together with the channel. Each of these writes reports the channels on
    // show: in strip mode the channel in view, in bank mode every channel of its bank that the console has,
    // the channel in view last, so that a page following the last reported channel stays on it.

    /** A control's recall value (the low 7 bits are kept); when the channel is on show, the console reports
        the channel again, as turning a control on the console does. */
    void setRecallValue (int channel, int objectId, int value);
    int getRecallValue (int channel, int objectId) const;

    /** Type 6: the channel's recall values, the ids 0 to 127 that a 7-bit id can carry, in two messages. */
    void sendRecallObjects (int channel);

    /** The channel the host last asked to see (register 49, or 71 and 72 when its page opens). */
    int getRecallChannel() const;

    /** true while the host's recall page is in bank mode (register 51 = 1, or 72), false in strip mode. */
    bool isRecallBankMode() const;

    static constexpr int numRecallObjects = 136;

    //==============================================================================
    /** Called by a port system for every message sent to the console's output port. */
    void handleHostMessage (const juce::MidiMessage& message);

    /** Called by a port system when it starts or stops listing the console. */
    void attachHostSide (HostSide& hostSide);
    void detachHostSide (HostSide& hostSide);

    static constexpr int numBanks = 12;
    static constexpr int numChannels = 96;
    static constexpr int numRegisters = 128;
    static constexpr int numZones = 5;

private:
    void transmit (const juce::MidiMessage& message);
    void transmitDeviceFrame (juce::uint8 type, const std::vector<juce::uint8>& payload);
    void runWorker();
    void answerHostMessage (const juce::MidiMessage& message);
    void answerRegisterWrite (const juce::uint8* payload, int size);
    void answerSwitchPress (const juce::uint8* payload, int size);
    void answerFaderLevels (const juce::uint8* payload, int size);
    void answerSnapshot (const juce::uint8* payload, int size);
    void moveFadersOfBank (int bank, int kind, juce::uint8 strips, const std::array<juce::uint16, 8>& levels);
    void answerCuts (const juce::uint8* payload, int size);
    void answerZoneModes (const juce::uint8* payload, int size);
    std::vector<juce::uint8> buildRegisterReport (int reg) const;
    std::vector<juce::uint8> buildAutomationObjects (int bank) const;
    void initialiseRecallValues();
    void answerRecallRegister (int reg, juce::uint32 value);
    std::vector<int> recallChannelsOnShow() const;
    std::vector<std::vector<juce::uint8>> buildRecallObjects (int channel) const;

    const juce::String portName;
    const int channelCount;

    std::atomic<bool> present { true }, silent { false };

    mutable std::mutex stateLock;
    std::condition_variable receivedChanged;
    std::array<juce::uint32, numRegisters> registers {};
    std::array<juce::uint32, numChannels> switchWords {};
    std::array<std::array<juce::uint16, numChannels>, 2> faderLevels {};
    std::array<std::array<bool, numChannels>, 2> cutStates {};
    std::array<std::array<juce::uint8, numChannels>, numZones> zoneModes {};
    std::array<std::array<juce::uint8, numRecallObjects>, numChannels> recallValues {};
    int recallChannel = 0;
    bool recallBankMode = false;
    bool keepsReceived = false;
    std::vector<juce::MidiMessage> received;
    std::function<void (const std::vector<juce::uint8>&)> firmwareHandler;

    /** Held while a report is built from the device's state and sent, so that reports leave in the order in
        which their state was read: an answer of the worker never overtakes a newer report of the same value. */
    std::recursive_mutex reportLock;

    std::mutex hostSideLock;
    std::vector<HostSide*> hostSides;

    std::mutex workerLock;
    std::condition_variable workerWake;
    std::deque<juce::MidiMessage> inbox;
    int heartbeatPeriodMs = 0;
    std::chrono::steady_clock::time_point nextHeartbeat;
    bool workerShouldExit = false;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (StandInConsole)
};
