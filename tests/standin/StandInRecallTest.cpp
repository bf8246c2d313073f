#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"
#include "PumpUntil.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    /** A stand-in console on the simulated ports: what it sends goes to a recorder, and output writes to it. */
    template <typename Recorder>
    struct RecordedConsole
    {
        // The console is added to the port system before its named ports are opened; input can
        // stay null, which every test asserts before using it.
        explicit RecordedConsole (int channels)  : console ("Quorvella 9k", channels)
        {
            ports.addConsole (console);
            input = ports.openInput ("sim-in:Quorvella 9k", &recorder);

            if (input != nullptr)
                input->start();

            output = ports.openOutput ("sim-out:Quorvella 9k");
        }

        // Delivery to the recorder is stopped before the console leaves the port system.
        ~RecordedConsole()
        {
            if (input != nullptr)
                input->stop();

            ports.removeConsole (console);
        }

        // Declaration order is construction order, so console, ports and recorder exist before the
        // constructor body runs; destruction runs in reverse, so output and input go before the
        // recorder they call.
        StandInConsole console;
        SimulatedMidiPortSystem ports;
        Recorder recorder;
        std::unique_ptr<MidiPortInput> input;
        std::unique_ptr<MidiPortOutput> output;
    };

    /** Keeps the recall messages (type 6) an input delivers, as payloads after the ignored byte. */
    struct RecallRecorder : public MidiPortInputCallback
    {
        void handleIncomingMidiMessage (MidiPortInput*, const juce::MidiMessage& message) override
        {
            const auto* d = message.getSysExData();

            // The size check guarantees d[0] to d[2] exist; a message of exactly three data bytes
            // yields an empty payload, which decode then reports as a failure.
            if (! message.isSysEx() || message.getSysExDataSize() < 3 || d[0] != 0x7D || d[1] != 6)
                return;

            {
                const std::lock_guard<std::mutex> l (lock);
                // Dropping three data bytes makes payload[0] the fourth data byte, which decode
                // reads as the channel.
                payloads.emplace_back (d + 3, d + message.getSysExDataSize());
            }

            changed.notify_all();
        }

        std::vector<Bytes> waitFor (size_t count)
        {
            std::unique_lock<std::mutex> l (lock);
            // After patientWaitMs the wait gives up and returns whatever has arrived, possibly
            // fewer or more than count, so callers assert the exact size.
            changed.wait_for (l, std::chrono::milliseconds (patientWaitMs), [&] { return payloads.size() >= count; });
            return payloads;
        }

        std::mutex lock;
        std::condition_variable changed;
        std::vector<Bytes> payloads;
    };

    /** A register write from the host: F0 7D 04 register, value in four 7-bit groups (most significant first), F7. */
    juce::MidiMessage registerWrite (int reg, juce::uint32 value)
    {
        // Bits above 28 are dropped; for example value 300 becomes the groups 0, 0, 2, 44.
        const juce::uint8 bytes[] { 0x7D, 0x04, (juce::uint8) reg, (juce::uint8) ((value >> 21) & 0x7F), (juce::uint8) ((value >> 14) & 0x7F),
                                    (juce::uint8) ((value >> 7) & 0x7F), (juce::uint8) (value & 0x7F) };
        return juce::MidiMessage::createSysExMessage (bytes, (int) sizeof (bytes));
    }

    /** Checks the hardware's layout: channel, count, ids, values, check byte; returns id to value. */
    std::map<int, int> decode (const Bytes& p, int expectedChannel)
    {
        std::map<int, int> values;
        EXPECT_GE (p.size(), 4u);

        if (p.size() < 4)
            return values;

        const int count = p[1];
        EXPECT_EQ (p[0], expectedChannel);
        // Layout is channel, count, count ids, count values, check byte; for example count 64
        // gives 131 bytes.
        EXPECT_EQ ((int) p.size(), 2 * count + 3);

        // The check is the XOR of every byte before the last, channel and count included.
        juce::uint8 check = 0;

        for (size_t i = 0; i + 1 < p.size(); ++i)
            check ^= p[i];

        EXPECT_EQ (check, p.back());

        // The bound keeps reads inside p when the size disagrees with count; a repeated id keeps
        // its last value.
        for (int i = 0; i < count && 2 + count + i < (int) p.size(); ++i)
            values[p[(size_t) (2 + i)]] = p[(size_t) (2 + count + i)];

        return values;
    }

    // Later payloads overwrite earlier ones for the same id; from skips reports already checked.
    std::map<int, int> valuesOf (const std::vector<Bytes>& payloads, size_t from, int channel)
    {
        std::map<int, int> all;

        for (size_t i = from; i < payloads.size(); ++i)
            for (auto [id, value] : decode (payloads[i], channel))
                all[id] = value;

        return all;
    }
}

TEST (StandInRecall, DefaultsDifferFromChannelToChannel)
{
    // For each recall object, the defaults of channels 0 and 1 must fit in 7 bits, and more than
    // 100 objects must differ between them.
    StandInConsole console ("Quorvella 9k", 96);
    int differing = 0;

    for (int id = 0; id < StandInConsole::numRecallObjects; ++id)
    {
        EXPECT_LT (console.getRecallValue (0, id), 128);
        differing += console.getRecallValue (0, id) != console.getRecallValue (1, id) ? 1 : 0;
    }

    EXPECT_GT (differing, 100);
}

TEST (StandInRecall, AnswersTheTargetChannelAndReportsChangesOfTheChannelInView)
{
    RecordedConsole<RecallRecorder> rig (96);
    ASSERT_NE (rig.input, nullptr);
    auto& console = rig.console;
    auto& recorder = rig.recorder;
    auto& output = rig.output;

    // The value is set before the write so the report must already carry 0x55 for object 49 of
    // channel 12.
    console.setRecallValue (12, 49, 0x55);
    output->sendMessageNow (registerWrite (49, 12));

    auto payloads = recorder.waitFor (2);
    ASSERT_EQ (payloads.size(), 2u);
    // The two payloads together must cover all 128 ids of channel 12.
    const auto values = valuesOf (payloads, 0, 12);
    ASSERT_EQ (values.size(), 128u);
    EXPECT_EQ (values.at (49), 0x55);

    for (int id = 0; id < 128; ++id)
        EXPECT_EQ (values.at (id), console.getRecallValue (12, id)) << id;

    EXPECT_EQ (console.getRecallChannel(), 12);

    // A change on another channel stays quiet; one on the channel in view is reported.
    console.setRecallValue (13, 0, 1);
    console.setRecallValue (12, 0, 0x7F);
    // Exactly four means the change on channel 13 sent nothing while the change on 12 sent two
    // messages.
    payloads = recorder.waitFor (4);
    ASSERT_EQ (payloads.size(), 4u);
    EXPECT_EQ (valuesOf (payloads, 2, 12).at (0), 0x7F);

    // The page opening at a channel (strip mode 71) reports it too; a channel the console lacks does not.
    output->sendMessageNow (registerWrite (71, 30));
    payloads = recorder.waitFor (6);
    ASSERT_EQ (payloads.size(), 6u);
    EXPECT_EQ (valuesOf (payloads, 4, 30).size(), 128u);

    // Channel 100 is beyond the 96 channels, so it sends nothing and leaves 30 in view; only the
    // change on 30 adds the last two payloads.
    output->sendMessageNow (registerWrite (49, 100));
    console.setRecallValue (30, 5, 9);
    payloads = recorder.waitFor (8);
    EXPECT_EQ (payloads.size(), 8u);
    EXPECT_EQ (console.getRecallChannel(), 30);

}

namespace
{
    /** Keeps the channel of every recall message an input delivers, until the echo of a marker register write. */
    struct RecallChannelRecorder : public MidiPortInputCallback
    {
        // A write to this register is sent after each step; its echo marks the end of what the
        // step reported.
        static constexpr int markerRegister = 0x7E;

        void handleIncomingMidiMessage (MidiPortInput*, const juce::MidiMessage& message) override
        {
            const auto* d = message.getSysExData();

            if (! message.isSysEx() || message.getSysExDataSize() < 4 || d[0] != 0x7D)
                return;

            {
                const std::lock_guard<std::mutex> l (lock);

                // For recall reports d[3] is the channel; an echoed type-4 message whose d[3]
                // equals the marker sets the flag.
                if (d[1] == 6)
                    channels.push_back (d[3]);
                else if (d[1] == 4 && d[3] == markerRegister)
                    markerSeen = true;
            }

            changed.notify_all();
        }

        /** The channels reported since the last call, once the marker's echo arrived. */
        std::vector<int> takeUntilMarker()
        {
            std::unique_lock<std::mutex> l (lock);
            // A timed-out wait fails the test but still returns what was collected; clearing the
            // flag makes the next call wait for a new echo.
            EXPECT_TRUE (changed.wait_for (l, std::chrono::milliseconds (patientWaitMs), [this] { return markerSeen; }));
            markerSeen = false;
            // Exchanging empties the buffer, so each call returns only the reports since the
            // previous one.
            return std::exchange (channels, {});
        }

        std::mutex lock;
        std::condition_variable changed;
        std::vector<int> channels;
        bool markerSeen = false;
    };

    /** Each channel twice: the console reports a channel's 128 values in two messages. */
    std::vector<int> twiceEach (std::initializer_list<int> channels)
    {
        // For example { 12, 30 } becomes { 12, 12, 30, 30 }.
        std::vector<int> messages;

        for (auto c : channels)
            messages.insert (messages.end(), { c, c });

        return messages;
    }
}

TEST (StandInRecall, ReportsEveryChannelOnShowInStripAndBankMode)
{
    struct Row { int reg; juce::uint32 value; std::vector<int> reported; const char* what; };

    // Each run builds a fresh rig, so console state starts over between the two tables.
    const auto run = [] (int consoleChannels, const std::vector<Row>& rows)
    {
        RecordedConsole<RecallChannelRecorder> rig (consoleChannels);
        ASSERT_NE (rig.input, nullptr);
        auto& recorder = rig.recorder;
        auto& output = rig.output;

        for (const auto& row : rows)
        {
            output->sendMessageNow (registerWrite (row.reg, row.value));
            // The marker follows every row's write, so the reports expected for a row are exactly
            // those before its echo.
            output->sendMessageNow (registerWrite (RecallChannelRecorder::markerRegister, 0));
            EXPECT_EQ (recorder.takeUntilMarker(), row.reported)
                << consoleChannels << " channels, register " << row.reg << " = " << row.value << ": " << row.what;
        }

    };

    // Banks are groups of eight starting at multiples of eight, so channel 12 gives 8 to 15,
    // reported in ascending order with the channel in view moved to the end.
    run (96, {
        { 49, 12, twiceEach ({ 12 }),                               "strip mode: the channel in view" },
        { 51, 1,  twiceEach ({ 8, 9, 10, 11, 13, 14, 15, 12 }),     "to bank mode: its bank, the channel in view last" },
        { 52, 2,  {},                                               "a section changes no channel" },
        { 49, 16, twiceEach ({ 17, 18, 19, 20, 21, 22, 23, 16 }),   "the next bank" },
        { 51, 0,  twiceEach ({ 16 }),                               "back to strip mode" },
        { 72, 35, twiceEach ({ 32, 33, 34, 36, 37, 38, 39, 35 }),   "the page opening in bank mode" },
        { 71, 35, twiceEach ({ 35 }),                               "the page opening in strip mode" },
        { 72, 93, twiceEach ({ 88, 89, 90, 91, 92, 94, 95, 93 }),   "the last bank" },
        { 49, 100, {},                                              "a channel the console lacks" },
        { 51, 1,  twiceEach ({ 88, 89, 90, 91, 92, 94, 95, 93 }),   "bank mode again, still at 93" },
    });

    // With 20 channels, 17's bank 16 to 23 exists only as 16 to 19, and channel 20 is already
    // outside the console.
    run (20, {
        { 72, 17, twiceEach ({ 16, 18, 19, 17 }),                   "a bank the console has in part" },
        { 49, 20, {},                                               "a channel beyond the console" },
        { 49, 3,  twiceEach ({ 0, 1, 2, 4, 5, 6, 7, 3 }),           "the first bank" },
    });
}

TEST (StandInRecall, InBankModeAChangeOnAnyChannelOfTheBankIsReported)
{
    RecordedConsole<RecallChannelRecorder> rig (96);
    ASSERT_NE (rig.input, nullptr);
    auto& console = rig.console;
    auto& recorder = rig.recorder;
    auto& output = rig.output;

    // Register 72 with 12 puts the console in bank mode at channel 12, bank 8 to 15; the marker
    // drains the reports this produces.
    output->sendMessageNow (registerWrite (72, 12));
    output->sendMessageNow (registerWrite (RecallChannelRecorder::markerRegister, 0));
    recorder.takeUntilMarker();
    ASSERT_TRUE (console.isRecallBankMode());

    console.setRecallValue (15, 3, 1);     // in the bank on show
    console.setRecallValue (16, 3, 1);     // in the next bank
    console.setRecallValue (8, 3, 1);
    output->sendMessageNow (registerWrite (RecallChannelRecorder::markerRegister, 0));
    // Reports follow the order of the changes, and channel 16, in the next bank, reports nothing.
    EXPECT_EQ (recorder.takeUntilMarker(), twiceEach ({ 15, 8 }));

}
