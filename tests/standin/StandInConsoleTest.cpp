/*
 * Tests a simulated MIDI console and the port system that offers it as an input and an output,
 * driving it both through "sim-in:"/"sim-out:" ports and by direct calls, and checking the SysEx
 * frames it answers with. Each fixture registers one 64-channel console that keeps what the host
 * sends. A Recorder callback stores delivered messages under a mutex, with the threads they came
 * on, and lets a test wait for a count. answersAfter performs an action, then writes register 0x7E
 * as a marker and returns whatever arrived before the marker's echo; this relies on the console
 * answering host frames in order. The last test checks, in child processes, that the default port
 * system builds a simulated console from an environment variable.
 */
#include "app/DefaultPortSystem.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "PumpUntil.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // Copies the whole raw message, so a SysEx message keeps its F0 and F7 and can be compared
    // with deviceFrame's output byte for byte.
    Bytes bytesOf (const juce::MidiMessage& message)
    {
        return Bytes (message.getRawData(), message.getRawData() + message.getRawDataSize());
    }

    // Callers pass only the bytes between F0 and F7, because createSysExMessage adds both ends
    // itself.
    juce::MidiMessage sysEx (const Bytes& between)
    {
        return juce::MidiMessage::createSysExMessage (between.data(), (int) between.size());
    }

    /** A host-to-device frame: F0 7D type payload F7. */
    juce::MidiMessage hostFrame (const Bytes& typeAndPayload)
    {
        // Host frames put the type straight after 0x7D, while device frames add a 00 after the
        // type (see deviceFrame), so the two builders cannot be swapped.
        Bytes between { 0x7D };
        between.insert (between.end(), typeAndPayload.begin(), typeAndPayload.end());
        return sysEx (between);
    }

    /** A device-to-host frame as raw bytes: F0 7D type 00 payload F7. */
    Bytes deviceFrame (juce::uint8 type, const Bytes& payload)
    {
        Bytes bytes { 0xF0, 0x7D, type, 0x00 };
        bytes.insert (bytes.end(), payload.begin(), payload.end());
        bytes.push_back (0xF7);
        return bytes;
    }

    /** Keeps every message an input delivers, with the threads it came on. */
    struct Recorder : public MidiPortInputCallback
    {
        // The hook runs before the lock is taken, so it can call stop() on its own source, as
        // StopFromInsideTheInputsOwnCallbackEndsDelivery does, without holding the recorder's
        // mutex; the message is still recorded after the hook returns.
        void handleIncomingMidiMessage (MidiPortInput* source, const juce::MidiMessage& message) override
        {
            if (onMessage != nullptr)
                onMessage (source, message);

            {
                const std::lock_guard<std::mutex> l (lock);
                messages.push_back (bytesOf (message));
                threads.insert (std::this_thread::get_id());
            }

            // Notifies after the lock is released, so a waiter that wakes does not block straight
            // away on the mutex.
            changed.notify_all();
        }

        // Returns true once at least count messages are stored, or false on timeout; the predicate
        // form copes with spurious wakeups and with a count already reached before the call.
        bool waitForCount (size_t count, int timeoutMs = patientWaitMs)
        {
            std::unique_lock<std::mutex> l (lock);
            return changed.wait_for (l, std::chrono::milliseconds (timeoutMs), [&] { return messages.size() >= count; });
        }

        // Returns a copy, so a test can inspect it while delivery goes on in the background.
        std::vector<Bytes> received()
        {
            const std::lock_guard<std::mutex> l (lock);
            return messages;
        }

        std::set<std::thread::id> deliveryThreads()
        {
            const std::lock_guard<std::mutex> l (lock);
            return threads;
        }

        std::function<void (MidiPortInput*, const juce::MidiMessage&)> onMessage;

    private:
        std::mutex lock;
        std::condition_variable changed;
        std::vector<Bytes> messages;
        std::set<std::thread::id> threads;
    };

    const juce::String consoleName ("Quorvella 9k Test");

    class StandInTest : public ::testing::Test
    {
    protected:
        // Keeping received host messages lets tests check them through getReceived(); the console
        // is registered before any test opens a port.
        StandInTest()
        {
            console.setKeepsReceived (true);
            ports.addConsole (console);
        }

        // Yields nullptr when no present console matches the identifier, and start() is called
        // only on a real input, so a test can assert on the result.
        std::unique_ptr<MidiPortInput> openStartedInput (Recorder& callback)
        {
            auto input = ports.openInput ("sim-in:" + consoleName, &callback);

            if (input != nullptr)
                input->start();

            return input;
        }

        /** Sends the console a frame, then a marker register write, and returns what came back before the marker's echo. */
        std::vector<Bytes> answersTo (const juce::MidiMessage& frame)
        {
            return answersAfter ([&frame] (MidiPortOutput& output) { output.sendMessageNow (frame); });
        }

        /** Does something to the console, through its output port or by hand, then sends a marker register
            write, and returns what came back before the marker's echo. */
        std::vector<Bytes> answersAfter (const std::function<void (MidiPortOutput&)>& action)
        {
            // The input is opened and started before the action, so no answer the action triggers
            // can arrive unseen.
            Recorder answers;
            auto input = openStartedInput (answers);
            auto output = ports.openOutput ("sim-out:" + consoleName);
            action (*output);
            // The marker writes value 0 to register 0x7E; its echo is the device frame built
            // below, with the 00 after the type byte.
            output->sendMessageNow (hostFrame ({ 0x04, 0x7E, 0x00, 0x00, 0x00, 0x00 }));

            const auto marker = deviceFrame (4, { 0x7E, 0x00, 0x00, 0x00, 0x00 });

            // Waits for 1, then 2, then more messages, checking each time whether the newest is
            // the marker's echo; because answers keep their order, whatever comes before it
            // belongs to the action, and an empty result means no answer. The loop ends only on
            // the echo or on a timeout.
            for (size_t count = 1; answers.waitForCount (count); ++count)
            {
                auto all = answers.received();

                if (all.back() == marker)
                {
                    all.pop_back();
                    return all;
                }
            }

            ADD_FAILURE() << "the console did not answer the marker";
            return {};
        }

        // 64 channels make eight banks of eight strips (see the burst test). The console is
        // declared before ports, so it is destroyed after the port system that refers to it.
        StandInConsole console { consoleName, 64 };
        SimulatedMidiPortSystem ports;
    };
}

// Identifiers are the console's name with a "sim-in:" or "sim-out:" prefix, and a console that is
// absent or removed disappears from both lists.
TEST_F (StandInTest, ListsBothPortsWhilePresentWithStableIdentifiers)
{
    auto expectListed = [this] (bool listed)
    {
        const auto inputs = ports.getAvailableInputs();
        const auto outputs = ports.getAvailableOutputs();
        ASSERT_EQ (inputs.size(), listed ? 1 : 0);
        ASSERT_EQ (outputs.size(), listed ? 1 : 0);

        if (listed)
        {
            EXPECT_EQ (inputs[0].name, consoleName);
            EXPECT_EQ (inputs[0].identifier, "sim-in:" + consoleName);
            EXPECT_EQ (outputs[0].name, consoleName);
            EXPECT_EQ (outputs[0].identifier, "sim-out:" + consoleName);
        }
    };

    Recorder recorder;
    expectListed (true);

    console.setPresent (false);
    expectListed (false);
    // An absent console cannot be opened, whatever the identifier.
    EXPECT_EQ (ports.openInput ("sim-in:" + consoleName, &recorder), nullptr);
    EXPECT_EQ (ports.openOutput ("sim-out:" + consoleName), nullptr);

    console.setPresent (true);
    expectListed (true);

    // The wrong prefix, another name, a bare name and an empty string are all refused.
    for (const auto* wrongIdentifier : { "sim-out:Quorvella 9k Test", "sim-in:Other", "Quorvella 9k Test", "" })
        EXPECT_EQ (ports.openInput (wrongIdentifier, &recorder), nullptr) << wrongIdentifier;

    // An output cannot be opened with an input's identifier, and an input cannot be opened without
    // a callback.
    EXPECT_EQ (ports.openOutput ("sim-in:" + consoleName), nullptr);
    EXPECT_EQ (ports.openInput ("sim-in:" + consoleName, nullptr), nullptr);

    ports.removeConsole (console);
    expectListed (false);
}

// Two inputs on the same console each get every message, each on one delivery thread of its own,
// and neither thread is the test's thread.
TEST_F (StandInTest, EveryOwnerOfAnInputReceivesEveryMessageOnItsOwnThread)
{
    Recorder first, second;
    auto firstInput = openStartedInput (first);
    auto secondInput = openStartedInput (second);
    ASSERT_NE (firstInput, nullptr);
    ASSERT_NE (secondInput, nullptr);

    constexpr int count = 200;

    // i % 128 keeps the reports within registers 0 to 127, so the first 128 reports follow the
    // register numbers: message 5 is register 5.
    for (int i = 0; i < count; ++i)
        console.sendRegisterReport (i % 128);

    ASSERT_TRUE (first.waitForCount (count));
    ASSERT_TRUE (second.waitForCount (count));
    EXPECT_EQ (first.received(), second.received());
    EXPECT_EQ (first.received()[5], deviceFrame (4, { 5, 0, 0, 0, 1 }));      // the small-fader zone link, on at power-on

    const auto firstThreads = first.deliveryThreads();
    const auto secondThreads = second.deliveryThreads();
    ASSERT_EQ (firstThreads.size(), 1u);
    ASSERT_EQ (secondThreads.size(), 1u);
    EXPECT_NE (*firstThreads.begin(), *secondThreads.begin());
    EXPECT_EQ (firstThreads.count (std::this_thread::get_id()), 0u);
    EXPECT_EQ (secondThreads.count (std::this_thread::get_id()), 0u);
}

// stop() must block until no callback is running; the flag is set only after stop returns, so any
// callback that sees it set ran too late.
TEST_F (StandInTest, NoCallbackRunsAfterStopReturnsAndStartResumes)
{
    Recorder recorder;
    std::atomic<bool> stopped { false }, calledAfterStop { false };
    recorder.onMessage = [&] (MidiPortInput*, const juce::MidiMessage&)
    {
        if (stopped)
            calledAfterStop = true;
    };

    auto input = openStartedInput (recorder);
    // A long burst makes it likely that delivery is still in progress when stop() is called.
    console.sendBurst (500);
    ASSERT_TRUE (recorder.waitForCount (1));

    input->stop();
    stopped = true;
    console.sendBurst (50);

    // A message sent afterwards goes to a second owner only, proving the first received nothing meanwhile.
    Recorder witness;
    auto witnessInput = openStartedInput (witness);
    console.sendHeartbeat();
    ASSERT_TRUE (witness.waitForCount (1));
    EXPECT_FALSE (calledAfterStop);
    const auto countWhileStopped = recorder.received().size();
    // Messages stored before stop can come only from the first burst, so there are at most 500 of
    // them.
    EXPECT_LE (countWhileStopped, 500u);

    stopped = false;
    input->start();
    console.sendHeartbeat();
    ASSERT_TRUE (recorder.waitForCount (countWhileStopped + 1));
    // A heartbeat carries 00 40 followed by register 10, which is 0 at power-on; tests that set
    // register 10 to 1 expect 00 40 01.
    EXPECT_EQ (recorder.received().back(), deviceFrame (0, { 0, 64, 0 }));
}

TEST_F (StandInTest, StopFromInsideTheInputsOwnCallbackEndsDelivery)
{
    Recorder recorder;
    // The hook stops its own input from inside delivery; exactly one message may be stored, so
    // stop must neither deadlock nor let the rest of the burst through.
    recorder.onMessage = [] (MidiPortInput* source, const juce::MidiMessage&) { source->stop(); };
    auto input = openStartedInput (recorder);

    console.sendBurst (20);
    ASSERT_TRUE (recorder.waitForCount (1));

    Recorder witness;
    auto witnessInput = openStartedInput (witness);
    console.sendHeartbeat();
    ASSERT_TRUE (witness.waitForCount (1));
    EXPECT_EQ (recorder.received().size(), 1u);
}

// While the console is away, a heartbeat and a write of 9 to register 13 through the old output
// are both dropped.
TEST_F (StandInTest, VanishedConsoleIsDeafAndMuteUntilItReturns)
{
    Recorder recorder;
    auto input = openStartedInput (recorder);
    auto output = ports.openOutput ("sim-out:" + consoleName);

    console.setPresent (false);
    console.sendHeartbeat();
    output->sendMessageNow (hostFrame ({ 0x04, 0x0D, 0x00, 0x00, 0x00, 0x09 }));

    console.setPresent (true);
    Recorder returned;
    auto newInput = openStartedInput (returned);
    auto newOutput = ports.openOutput ("sim-out:" + consoleName);
    ASSERT_NE (newInput, nullptr);
    ASSERT_NE (newOutput, nullptr);

    // Writes 6 to register 14; its echo is the first thing the returned console sends.
    newOutput->sendMessageNow (hostFrame ({ 0x04, 0x0E, 0x00, 0x00, 0x00, 0x06 }));
    ASSERT_TRUE (returned.waitForCount (1));
    EXPECT_EQ (returned.received().front(), deviceFrame (4, { 0x0E, 0, 0, 0, 6 }));

    // The input opened before the console went away still works afterwards and sees the same echo
    // as the new input, but not the heartbeat sent while away.
    ASSERT_TRUE (recorder.waitForCount (1));
    EXPECT_EQ (recorder.received(), returned.received()) << "the heartbeat sent while away must not arrive";
    EXPECT_EQ (console.getRegister (13), 5u) << "the write sent while away must be dropped: the power-on threshold stays";
    // Only the write sent after the return is kept, so the dropped write was never recorded.
    ASSERT_EQ (console.getReceived().size(), 1u);
    EXPECT_EQ (bytesOf (console.getReceived().front()), bytesOf (hostFrame ({ 0x04, 0x0E, 0x00, 0x00, 0x00, 0x06 })));
}

TEST_F (StandInTest, AnswersRegisterWritesReadBackRequestsAndSwitchPresses)
{
    // Register 10 is set so that the read-back request for register 10 below has a non-zero value
    // to report.
    console.setRegister (10, 1);

    // A switch press is type 2, a bank, then four bytes for each of 8 strips; 0x04 in strip 2's
    // first byte of bank 1 toggles switch word 1 * 8 + 2 = 10, which then reads 4.
    Bytes pressBank1Strip2Switch0 { 0x02, 0x01 };

    for (int strip = 0; strip < 8; ++strip)
        pressBank1Strip2Switch0.insert (pressBank1Strip2Switch0.end(), { (juce::uint8) (strip == 2 ? 0x04 : 0), 0, 0, 0 });

    Bytes newWordsOfBank1 { 0x01 };

    for (int strip = 0; strip < 8; ++strip)
        newWordsOfBank1.insert (newWordsOfBank1.end(), { (juce::uint8) (strip == 2 ? 0x04 : 0), 0, 0, 0 });

    struct Case { const char* what; Bytes hostMessage; std::vector<Bytes> answers; };
    // Register values are four 7-bit groups, most significant first: 00 04 46 45 is 0x04 << 14 |
    // 0x46 << 7 | 0x45 = 0x12345, and four 0x7F groups give 0x0FFFFFFF. A write to register 124
    // asks for a report of the register named by its value, and 124 itself stays 0.
    const Case cases[] =
    {
        { "register write echoes", { 0x04, 0x0D, 0x00, 0x04, 0x46, 0x45 }, { deviceFrame (4, { 0x0D, 0x00, 0x04, 0x46, 0x45 }) } },
        { "register 70 = 0",       { 0x04, 0x46, 0, 0, 0, 0 },             { deviceFrame (4, { 0x46, 0, 0, 0, 0 }) } },
        { "28-bit value",          { 0x04, 0x17, 0x7F, 0x7F, 0x7F, 0x7F }, { deviceFrame (4, { 0x17, 0x7F, 0x7F, 0x7F, 0x7F }) } },
        { "124 = 10 reports 10",   { 0x04, 0x7C, 0, 0, 0, 0x0A },          { deviceFrame (4, { 0x0A, 0, 0, 0, 1 }) } },
        { "124 = 13 reports 13",   { 0x04, 0x7C, 0, 0, 0, 0x0D },          { deviceFrame (4, { 0x0D, 0x00, 0x04, 0x46, 0x45 }) } },
        { "switch press toggles",  pressBank1Strip2Switch0,                { deviceFrame (2, newWordsOfBank1) } },
        { "short register write",  { 0x04, 0x0D, 0x00, 0x00 },             {} },
        { "switch press bank 12",  { 0x02, 0x0C },                         {} },
        { "note",                  {},                                     {} },
    };

    for (const auto& c : cases)
    {
        // An empty host message stands for a plain note-on instead of a SysEx frame; it gets no
        // answer.
        const auto frame = c.hostMessage.empty() ? juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) : hostFrame (c.hostMessage);
        EXPECT_EQ (answersTo (frame), c.answers) << c.what;
    }

    EXPECT_EQ (console.getRegister (13), 0x12345u);
    EXPECT_EQ (console.getRegister (23), 0x0FFFFFFFu);
    EXPECT_EQ (console.getRegister (124), 0u);
    EXPECT_EQ (console.getSwitchWord (10), 4u);

    // A second press of the same switch turns it off again.
    Bytes wordsAllOff { 0x01 };
    wordsAllOff.resize (33, 0);
    EXPECT_EQ (answersTo (hostFrame (pressBank1Strip2Switch0)), std::vector<Bytes> { deviceFrame (2, wordsAllOff) });
    EXPECT_EQ (console.getSwitchWord (10), 0u);
}

// Writing some registers is answered with a report of another register; a write of 1 to register
// 33 toggles register 10 instead of storing a value there.
TEST_F (StandInTest, ReportsASettingThroughTheRegisterThatHoldsIt)
{
    // The value travels in the last two 7-bit groups, so these cases go up to 16383.
    auto write = [] (int reg, int value) { return hostFrame ({ 0x04, (juce::uint8) reg, 0, 0, (juce::uint8) (value >> 7), (juce::uint8) (value & 0x7F) }); };
    auto report = [] (int reg, int value) { return deviceFrame (4, { (juce::uint8) reg, 0, 0, (juce::uint8) (value >> 7), (juce::uint8) (value & 0x7F) }); };

    struct Case { int reg, value; std::vector<Bytes> answers; };
    const Case cases[] =
    {
        { 34, 1,   { report (2, 1) } },
        { 35, 4,   { report (3, 4) } },
        { 36, 0,   { report (4, 0) } },
        { 37, 0,   { report (5, 0) } },
        { 83, 2,   { report (7, 2) } },
        { 109, 0,  { report (23, 0) } },
        { 119, 42, { report (13, 42) } },
        { 38, 1,   { report (6, 1) } },
        { 38, 2,   { report (6, 2) } },
        { 38, 0,   { report (6, 0) } },
        { 38, 16,  {} },                        // the group manager's steps change no mode
        { 38, 48,  {} },
        { 33, 1,   { report (10, 1) } },        // MIX ON/OFF pressed: on
        { 33, 1,   { report (10, 0) } },        // and off again
        { 70, 0,   { report (70, 0) } },        // anything else as itself
    };

    for (const auto& c : cases)
        EXPECT_EQ (answersTo (write (c.reg, c.value)), c.answers) << "register " << c.reg << " = " << c.value;

    // Register 34 keeps the written value and register 13 takes the value written to 119; register
    // 6 ends at 0 after the last write to 38.
    EXPECT_EQ (console.getRegister (34), 1u);
    EXPECT_EQ (console.getRegister (13), 42u);
    EXPECT_EQ (console.getRegister (6), 0u);
}

TEST (StandInConsole, StartsAsAConsoleSwitchedOn)
{
    StandInConsole console { "Quorvella 9k", 48 };

    struct Row { int reg; juce::uint32 value; };

    // The power-on values that the other tests take for granted, such as 5 in register 13 and 0 in
    // register 10.
    for (const auto& row : { Row { 2, 3 }, Row { 3, 3 }, Row { 4, 1 }, Row { 5, 1 }, Row { 6, 0 }, Row { 7, 3 },
                             Row { 10, 0 }, Row { 13, 5 }, Row { 23, 1 }, Row { 83, 3 }, Row { 109, 1 }, Row { 119, 5 } })
        EXPECT_EQ (console.getRegister (row.reg), row.value) << "register " << row.reg;
}

// A cut command's first byte holds the bank in its low bits and 0x10 for small cuts; other high
// bits are dropped from the answer (0x63 is answered as 0x03). The next two bytes hold strips 0 to
// 6 in bits 0 to 6 and strip 7 in bit 0.
TEST_F (StandInTest, AnswersCutAndZoneModeCommands)
{
    struct Case { const char* what; Bytes command; std::vector<Bytes> answers; };
    // In the all-channel zone form, 0x51 is followed by a zone mask and a mode: 0x05 selects zones
    // 0 and 2 and 3 is TOUCH, 0x10 selects zone 4 and 1 is WRITE. The per-bank form uses selector
    // zone * 12 + bank, so zone 4 bank 11 is 59, with two strips per byte, low nibble first, and a
    // last byte whose 0x70 bits are cleared in the answer.
    const Case cases[] =
    {
        { "small cuts of bank 3, strips 0 and 7", { 0x08, 0x13, 0x01, 0x01 },
          { deviceFrame (8, { 0x13, 0x01, 0x01 }) } },
        { "large cuts of bank 3, unused bits of the first byte set", { 0x08, 0x63, 0x7F, 0x01 },
          { deviceFrame (8, { 0x03, 0x7F, 0x01 }) } },
        { "small cuts of bank 11, none", { 0x08, 0x1B, 0x00, 0x00 },
          { deviceFrame (8, { 0x1B, 0x00, 0x00 }) } },
        { "cuts of bank 12", { 0x08, 0x0C, 0x01, 0x01 }, {} },
        { "short cut command", { 0x08, 0x03, 0x01 }, {} },
        { "zones 0 and 2 of every channel: TOUCH", { 0x0A, 0x51, 0x05, 0x03 },
          { deviceFrame (10, { 0x51, 0x05, 0x03 }) } },
        { "zone 4 of every channel: WRITE", { 0x0A, 0x51, 0x10, 0x01 },
          { deviceFrame (10, { 0x51, 0x10, 0x01 }) } },
        { "zone 4 bank 11: modes 1 to 7, then 8 with its top bit", { 0x0A, 4 * 12 + 11, 0x21, 0x43, 0x65, 0x07, 0x08 },
          { deviceFrame (10, { 59, 0x21, 0x43, 0x65, 0x07, 0x08 }) } },
        { "zone 0 bank 0: strip 1 WRITE, the rest TOUCH; unused top bits set", { 0x0A, 0, 0x13, 0x33, 0x33, 0x33, 0x70 },
          { deviceFrame (10, { 0, 0x13, 0x33, 0x33, 0x33, 0x00 }) } },
        { "zone-mode selector 60", { 0x0A, 60, 0x11, 0x11, 0x11, 0x11, 0x00 }, {} },
        { "short per-bank zone-mode command", { 0x0A, 12, 0x11, 0x11, 0x11 }, {} },
        { "the one-zone form the host never sends", { 0x0A, 0x50, 0x01, 0x02 }, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (answersTo (hostFrame (c.command)), c.answers) << c.what;

    // Bank 3 is channels 24 to 31 and bank 11 is 88 to 95; the second argument of getCut is true
    // for the small cuts.
    for (int strip = 0; strip < 8; ++strip)
    {
        EXPECT_EQ (console.getCut (24 + strip, true), strip == 0 || strip == 7) << strip;
        EXPECT_TRUE (console.getCut (24 + strip, false)) << strip;
        EXPECT_FALSE (console.getCut (88 + strip, true)) << strip;
        EXPECT_EQ (console.getZoneMode (88 + strip, 4), strip + 1) << strip;
        EXPECT_EQ (console.getZoneMode (strip, 0), strip == 1 ? 1 : 3) << strip;
    }

    // Zone 2 of channel 95 is TOUCH from the all-channel command, zone 1 was never set, and
    // channel 0's zone 4 is WRITE from the all-channel command.
    EXPECT_EQ (console.getZoneMode (95, 2), 3);
    EXPECT_EQ (console.getZoneMode (95, 1), 0);
    EXPECT_EQ (console.getZoneMode (0, 4), 1);
}

namespace
{
    using Levels = std::array<juce::uint16, 8>;

    /** The host's fader-levels command: bank, kind, each level most significant group first. */
    Bytes levelsCommand (int bank, int kind, const Levels& levels)
    {
        // Levels are 14-bit, high group first: 1023 is sent as 07 7F.
        Bytes bytes { 0x01, (juce::uint8) bank, (juce::uint8) kind };

        for (auto level : levels)
            bytes.insert (bytes.end(), { (juce::uint8) ((level >> 7) & 0x7F), (juce::uint8) (level & 0x7F) });

        return bytes;
    }

    /** A scene's bank as the host sends it: flags and bank, the large faders' levels, then switch words. */
    Bytes sceneBankCommand (int flags, int bank, const Levels& levels)
    {
        // Flags share the byte with the bank number; in the tests below 0x70 moves the large
        // faders, while 0x60 leaves them alone.
        Bytes bytes { 0x07, (juce::uint8) (flags | bank) };

        for (auto level : levels)
            bytes.insert (bytes.end(), { (juce::uint8) ((level >> 7) & 0x7F), (juce::uint8) (level & 0x7F) });

        for (int strip = 0; strip < 8; ++strip)
            bytes.insert (bytes.end(), { 0x00, 0x01 });   // the large-fader cut of each strip

        return bytes;
    }

    /** The console's fader-levels report: bank, kind, each level least significant group first. */
    Bytes levelsReport (int bank, int kind, const Levels& levels)
    {
        // Reports put the low group first, the reverse of the command: 1023 is reported as 7F 07.
        Bytes payload { (juce::uint8) bank, (juce::uint8) kind };

        for (auto level : levels)
            payload.insert (payload.end(), { (juce::uint8) (level & 0x7F), (juce::uint8) ((level >> 7) & 0x7F) });

        return deviceFrame (1, payload);
    }
}

// Fader kind 1 is large and 2 is small; channel c belongs to bank c / 8, strip c % 8, so channel
// 17 is bank 2 strip 1 and channel 63 is bank 7 strip 7.
TEST_F (StandInTest, ReportsWhereItsFadersWentWhenTheyMove)
{
    const auto command = [] (Bytes typeAndPayload)
    {
        return [frame = hostFrame (typeAndPayload)] (MidiPortOutput& output) { output.sendMessageNow (frame); };
    };

    const auto userMoves = [this] (int channel, int kind, int level)
    {
        return [=] (MidiPortOutput&) { console.moveFader (channel, kind, (juce::uint16) level); };
    };

    // Drops the last level byte, so the command is one byte too short and must be ignored.
    auto shortCommand = levelsCommand (2, 1, {});
    shortCommand.pop_back();

    // In order: each step starts from where the faders stand after the one before.
    struct Case { const char* what; std::function<void (MidiPortOutput&)> act; std::vector<Bytes> answers; };
    // A report comes only when a level actually changes, and it carries all eight levels of the
    // bank as they now stand; kind 3, bank 12 and channel 96 are ignored.
    const Case cases[] =
    {
        { "a command moves the large faders of bank 2",
          command (levelsCommand (2, 1, { 1023, 100, 0, 16383, 5, 6, 7, 8 })),
          { levelsReport (2, 1, { 1023, 100, 0, 16383, 5, 6, 7, 8 }) } },
        { "the same command again: no fader moves", command (levelsCommand (2, 1, { 1023, 100, 0, 16383, 5, 6, 7, 8 })), {} },
        { "a command moves one small fader of bank 2: the small faders' levels",
          command (levelsCommand (2, 2, { 0, 0, 0, 700, 0, 0, 0, 0 })),
          { levelsReport (2, 2, { 0, 0, 0, 700, 0, 0, 0, 0 }) } },
        { "fader kind 3", command (levelsCommand (2, 3, { 1, 1, 1, 1, 1, 1, 1, 1 })), {} },
        { "bank 12", command (levelsCommand (12, 1, { 1, 1, 1, 1, 1, 1, 1, 1 })), {} },
        { "a command one byte short", command (shortCommand), {} },
        { "a user moves the large fader of channel 17: the bank's levels as they stand",
          userMoves (17, 1, 300), { levelsReport (2, 1, { 1023, 300, 0, 16383, 5, 6, 7, 8 }) } },
        { "a user moves it to where it stands", userMoves (17, 1, 300), {} },
        { "a user moves the small fader of channel 63 past the top: 14 bits",
          userMoves (63, 2, 0xFFFF), { levelsReport (7, 2, { 0, 0, 0, 0, 0, 0, 0, 16383 }) } },
        { "a user moves a fader of channel 96 or of kind 3", [this] (MidiPortOutput&)
          {
              console.moveFader (96, 1, 10);
              console.moveFader (0, 3, 10);
          }, {} },
        { "a scene's bank 1 with its levels moves the large faders",
          command (sceneBankCommand (0x70, 1, { 10, 20, 30, 40, 50, 60, 70, 80 })),
          { levelsReport (1, 1, { 10, 20, 30, 40, 50, 60, 70, 80 }) } },
        { "a scene's bank without levels (cuts and switches)",
          command (sceneBankCommand (0x60, 1, { 1, 2, 3, 4, 5, 6, 7, 8 })), {} },
        { "a scene's bank 12", command (sceneBankCommand (0x70, 12, { 1, 2, 3, 4, 5, 6, 7, 8 })), {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (answersAfter (c.act), c.answers) << c.what;

    struct Stand { int channel, kind; juce::uint16 level; };

    // Values that were never reported are checked as well: small fader 16 stays 0, large fader 63
    // stays 0, and the scene filled bank 1 (channels 8 to 15).
    for (const auto& s : { Stand { 16, 1, 1023 }, Stand { 17, 1, 300 }, Stand { 19, 1, 16383 }, Stand { 19, 2, 700 },
                           Stand { 16, 2, 0 }, Stand { 63, 2, 16383 }, Stand { 63, 1, 0 }, Stand { 8, 1, 10 },
                           Stand { 15, 1, 80 } })
        EXPECT_EQ (console.getFaderLevel (s.channel, s.kind), s.level) << s.channel << " kind " << s.kind;
}

// Messages are handed to the console directly, without a port; keeping adds to what is already
// stored (3 then 5), and switching it off clears the store.
TEST (StandInConsole, KeepsWhatTheHostSentOnlyWhenAsked)
{
    StandInConsole console { "Quorvella 9k", 48 };
    const auto write = hostFrame ({ 0x04, 0x15, 0, 0, 0, 1 });

    struct Step { bool keep; int sent; size_t kept; };

    for (const auto& step : { Step { false, 50, 0 }, Step { true, 3, 3 }, Step { true, 2, 5 }, Step { false, 4, 0 } })
    {
        console.setKeepsReceived (step.keep);

        for (int i = 0; i < step.sent; ++i)
            console.handleHostMessage (write);

        EXPECT_EQ (console.getReceived().size(), step.kept) << "keep " << step.keep << ", sent " << step.sent;
    }
}

// Each case opens a fresh recorder, so front() is the one message that case sent.
TEST_F (StandInTest, DeviceReportsUseTheDeviceFrameAndItsByteOrders)
{
    console.setRegister (10, 1);
    console.setRegister (13, 0x12345);

    struct Case { const char* what; std::function<void()> send; Bytes expected; };
    const Case cases[] =
    {
        { "heartbeat", [this] { console.sendHeartbeat(); }, deviceFrame (0, { 0x00, 0x40, 0x01 }) },
        { "register report", [this] { console.sendRegisterReport (13); }, deviceFrame (4, { 0x0D, 0x00, 0x04, 0x46, 0x45 }) },
        { "fader levels, least significant group first",
          [this] { console.sendFaderLevels (2, 1, { 1023, 100, 128, 16383, 0, 0, 0, 0 }); },
          deviceFrame (1, { 2, 1, 0x7F, 0x07, 0x64, 0x00, 0x00, 0x01, 0x7F, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0 }) },
        { "cuts", [this] { console.sendCuts (3, true, { true, false, false, false, false, false, false, true }); },
          deviceFrame (8, { 0x13, 0x01, 0x01 }) },
        { "per-bank zone modes, top bits last",
          [this] { console.sendZoneModes (4, 11, { 1, 2, 3, 4, 5, 6, 7, 8 }); },
          deviceFrame (10, { 59, 0x21, 0x43, 0x65, 0x07, 0x08 }) },
        { "firmware reply", [this] { console.sendFirmwareReply ({ 5, 1, 2, 3, 4 }); }, deviceFrame (5, { 5, 1, 2, 3, 4 }) },
        { "truncated frame", [this] { console.sendRawSysEx ({ 0x7D, 0x00 }); }, { 0xF0, 0x7D, 0x00, 0xF7 } },
        { "note", [this] { console.sendRawBytes (juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90)); }, { 0x91, 64, 90 } },
    };

    for (const auto& c : cases)
    {
        Recorder recorder;
        auto input = openStartedInput (recorder);
        c.send();
        ASSERT_TRUE (recorder.waitForCount (1)) << c.what;
        EXPECT_EQ (recorder.received().front(), c.expected) << c.what;
    }
}

// Bank 0's press puts 0x08 in strip 7's second byte; that byte's bits sit 7 above the first
// byte's, so bit 3 becomes bit 10 of switch word 7.
TEST_F (StandInTest, SwitchReportCarriesTheCurrentWords)
{
    Bytes press { 0x02, 0x00 };

    for (int strip = 0; strip < 8; ++strip)
        press.insert (press.end(), { 0x00, (juce::uint8) (strip == 7 ? 0x08 : 0), 0, 0 });   // switch 8 of strip 7

    answersTo (hostFrame (press));
    EXPECT_EQ (console.getSwitchWord (7), 1u << 10);

    Recorder recorder;
    auto input = openStartedInput (recorder);
    console.sendAutomationObjects (0);
    ASSERT_TRUE (recorder.waitForCount (1));
    // The switch report for bank 0 repeats the press's bytes without the type byte, since the
    // words now hold what was pressed.
    EXPECT_EQ (recorder.received().front(), deviceFrame (2, Bytes (press.begin() + 1, press.end())));
}

TEST_F (StandInTest, BurstSendsFaderReportsCyclingThroughTheBanksInUse)
{
    Recorder recorder;
    auto input = openStartedInput (recorder);
    console.sendBurst (20);
    ASSERT_TRUE (recorder.waitForCount (20));

    const auto received = recorder.received();

    for (size_t i = 0; i < received.size(); ++i)
    {
        // 23 bytes is F0 7D 01 00, bank, kind, 16 level bytes, F7; byte 2 is the type and byte 4
        // the bank.
        ASSERT_EQ (received[i].size(), 23u);
        EXPECT_EQ (received[i][2], 1) << i;
        EXPECT_EQ (received[i][4], i % 8) << i;   // 64 channels: banks 0 to 7
    }
}

TEST_F (StandInTest, SilentConsoleRecordsButSendsNothing)
{
    Recorder recorder;
    auto input = openStartedInput (recorder);
    auto output = ports.openOutput ("sim-out:" + consoleName);

    // The console handles host frames in order, so a firmware message seen by the handler marks the end of those before it.
    std::promise<void> workerDone;
    console.setFirmwareHandler ([&] (const Bytes&) { workerDone.set_value(); });

    // While silent, neither the single heartbeat nor heartbeats every 5 ms nor the echo of the
    // write may reach the input.
    console.setSilent (true);
    console.setHeartbeatPeriodMs (5);
    console.sendHeartbeat();
    output->sendMessageNow (hostFrame ({ 0x04, 0x0D, 0, 0, 0, 1 }));
    console.setHeartbeatPeriodMs (0);
    output->sendMessageNow (hostFrame ({ 0x05 }));
    ASSERT_EQ (workerDone.get_future().wait_for (std::chrono::milliseconds (patientWaitMs)), std::future_status::ready);

    console.setSilent (false);
    // The first message to arrive after silence ends is this report, so nothing was queued during
    // the silent period; the write still took effect, and both host frames were kept.
    console.sendRegisterReport (99);
    ASSERT_TRUE (recorder.waitForCount (1));
    EXPECT_EQ (recorder.received().front(), deviceFrame (4, { 99, 0, 0, 0, 0 }));
    EXPECT_EQ (console.getRegister (13), 1u);
    EXPECT_EQ (console.getReceived().size(), 2u);
}

TEST_F (StandInTest, HeartbeatsArriveAtTheSetPeriod)
{
    Recorder recorder;
    auto input = openStartedInput (recorder);
    console.setRegister (10, 1);

    // Five beats at a 20 ms period need at least about 100 ms if the first beat comes one period
    // after the setting; 5 ms of slack is allowed.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    console.setHeartbeatPeriodMs (20);
    ASSERT_TRUE (recorder.waitForCount (5));
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    console.setHeartbeatPeriodMs (0);

    EXPECT_GE (elapsed, 5 * 20 - 5);
    EXPECT_EQ (recorder.received().front(), deviceFrame (0, { 0x00, 0x40, 0x01 }));
}

TEST_F (StandInTest, FirmwareMessagesGoToTheHandler)
{
    std::vector<Bytes> payloads;
    console.setFirmwareHandler ([&] (const Bytes& payload)
    {
        payloads.push_back (payload);
        console.sendFirmwareReply ({ 0x01 });
    });

    // The handler's reply arrives before the marker's echo, so it is part of this frame's answer;
    // the payload excludes the 0x05 type byte.
    EXPECT_EQ (answersTo (hostFrame ({ 0x05, 0x02, 0x10, 0x20 })), std::vector<Bytes> { deviceFrame (5, { 0x01 }) });
    ASSERT_EQ (payloads.size(), 1u);
    EXPECT_EQ (payloads.front(), (Bytes { 0x02, 0x10, 0x20 }));
}

//==============================================================================
TEST (DefaultPortSystem, SimulatedConsoleFromTheEnvironment)
{
    // The threadsafe style runs each death-test child from a fresh start of the binary, so no
    // default port system exists yet in the child.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    struct Case { const char* setting; const char* expectedPort; };
    // The text after the last colon is the channel count, 1 to 96, and the text before it is the
    // port name, even if that name itself contains a colon; a missing or bad count or name gives
    // no simulated console.
    const Case cases[] =
    {
        { "Quorvella 9k:Main:48", "Quorvella 9k:Main" },
        { "ROVA:96", "ROVA" },
        { "ROVA:0", nullptr },
        { "ROVA:97", nullptr },
        { "ROVA:", nullptr },
        { ":24", nullptr },
        { "ROVA", nullptr },
        { "ROVA:2x", nullptr },
    };

    for (const auto& c : cases)
    {
        // Each check runs in a fresh process, since the default port system is built once per process.
        const auto check = [&]
        {
            ::setenv ("BRISVANE_SIMULATED_CONSOLE", c.setting, 1);
            // Reads the variable the first time it is built, which is why each case needs its own
            // process.
            auto& system = DefaultPortSystem::get();
            auto* simulated = dynamic_cast<SimulatedMidiPortSystem*> (&system);

            if (c.expectedPort == nullptr)
                std::_Exit (simulated == nullptr ? 0 : 1);

            const auto inputs = system.getAvailableInputs();
            const auto listed = simulated != nullptr && inputs.size() == 1 && inputs[0].name == c.expectedPort
                                && &MidiPortSystem::getDefault() == &system;
            std::_Exit (listed ? 0 : 1);
        };

        EXPECT_EXIT (check(), ::testing::ExitedWithCode (0),
                     c.expectedPort == nullptr ? "BRISVANE_SIMULATED_CONSOLE must be" : "") << c.setting;
    }
}
