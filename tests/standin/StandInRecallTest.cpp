#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    /** Keeps the recall messages (type 6) an input delivers, as payloads after the ignored byte. */
    struct RecallRecorder : public MidiPortInputCallback
    {
        void handleIncomingMidiMessage (MidiPortInput*, const juce::MidiMessage& message) override
        {
            const auto* d = message.getSysExData();

            if (! message.isSysEx() || message.getSysExDataSize() < 3 || d[0] != 0x7D || d[1] != 6)
                return;

            {
                const std::lock_guard<std::mutex> l (lock);
                payloads.emplace_back (d + 3, d + message.getSysExDataSize());
            }

            changed.notify_all();
        }

        std::vector<Bytes> waitFor (size_t count)
        {
            std::unique_lock<std::mutex> l (lock);
            changed.wait_for (l, std::chrono::seconds (5), [&] { return payloads.size() >= count; });
            return payloads;
        }

        std::mutex lock;
        std::condition_variable changed;
        std::vector<Bytes> payloads;
    };

    /** A register write from the host: F0 7D 04 register, value in four 7-bit groups (most significant first), F7. */
    juce::MidiMessage registerWrite (int reg, juce::uint32 value)
    {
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
        EXPECT_EQ ((int) p.size(), 2 * count + 3);

        juce::uint8 check = 0;

        for (size_t i = 0; i + 1 < p.size(); ++i)
            check ^= p[i];

        EXPECT_EQ (check, p.back());

        for (int i = 0; i < count && 2 + count + i < (int) p.size(); ++i)
            values[p[(size_t) (2 + i)]] = p[(size_t) (2 + count + i)];

        return values;
    }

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
    StandInConsole console ("Quorvella 9k", 96);
    SimulatedMidiPortSystem ports;
    ports.addConsole (console);

    RecallRecorder recorder;
    auto input = ports.openInput ("sim-in:Quorvella 9k", &recorder);
    ASSERT_NE (input, nullptr);
    input->start();
    auto output = ports.openOutput ("sim-out:Quorvella 9k");

    console.setRecallValue (12, 49, 0x55);
    output->sendMessageNow (registerWrite (49, 12));

    auto payloads = recorder.waitFor (2);
    ASSERT_EQ (payloads.size(), 2u);
    const auto values = valuesOf (payloads, 0, 12);
    ASSERT_EQ (values.size(), 128u);
    EXPECT_EQ (values.at (49), 0x55);

    for (int id = 0; id < 128; ++id)
        EXPECT_EQ (values.at (id), console.getRecallValue (12, id)) << id;

    EXPECT_EQ (console.getRecallChannel(), 12);

    // A change on another channel stays quiet; one on the channel in view is reported.
    console.setRecallValue (13, 0, 1);
    console.setRecallValue (12, 0, 0x7F);
    payloads = recorder.waitFor (4);
    ASSERT_EQ (payloads.size(), 4u);
    EXPECT_EQ (valuesOf (payloads, 2, 12).at (0), 0x7F);

    // The page opening at a channel (strip mode 71) reports it too; a channel the console lacks does not.
    output->sendMessageNow (registerWrite (71, 30));
    payloads = recorder.waitFor (6);
    ASSERT_EQ (payloads.size(), 6u);
    EXPECT_EQ (valuesOf (payloads, 4, 30).size(), 128u);

    output->sendMessageNow (registerWrite (49, 100));
    console.setRecallValue (30, 5, 9);
    payloads = recorder.waitFor (8);
    EXPECT_EQ (payloads.size(), 8u);
    EXPECT_EQ (console.getRecallChannel(), 30);

    input->stop();
    ports.removeConsole (console);
}
