/*
 * Tests the register queue and the register read-back. circularBuffer must keep entries in order,
 * keep full 28-bit values and operator marks, refuse pushes while full (4096 entries), and pass
 * entries intact from one producer thread to one consumer thread. ConfigRequestSequence is driven
 * by hand with made-up times: it sends through the fixture's callback, which records each
 * (register, value). It asks for one register after another, asking again after each time-out,
 * skipping a register after three repeats, and closing with a write of 0 to register 123. stop()
 * must silence it for good.
 */
#include <gtest/gtest.h>
#include "core/circularBuffer.h"
#include "core/ConfigRequestSequence.h"
#include <thread>

TEST (RegisterQueue, KeepsOrderWholeValuesAndTheOperatorsMarks)
{
    circularBuffer q;
    // The values go up to 0x0FFFFFFF, the largest 28-bit value, and each mark is v + 1, so every
    // entry's mark is distinct.
    const std::pair<int, int> writes[] = { { 126, 255 }, { 71, 200 }, { 38, 0 }, { 1, 0x0FFFFFFF }, { 127, 0 } };

    for (auto [r, v] : writes)
        EXPECT_TRUE (q.push (r, v, OperatorMark::takenAt ((juce::uint64) v + 1)));

    EXPECT_EQ (q.getNumQueued(), 5);

    for (auto [r, v] : writes)
    {
        circularBuffer::Entry e;
        ASSERT_TRUE (q.pop (e));
        EXPECT_EQ (e.kind, circularBuffer::registerWriteKind);
        EXPECT_EQ (e.reg, r);
        EXPECT_EQ (e.reserved, 0);
        EXPECT_EQ (e.value, v);
        EXPECT_EQ (e.operatorMark, OperatorMark::takenAt ((juce::uint64) v + 1));
    }

    circularBuffer::Entry e;
    EXPECT_FALSE (q.pop (e));
}

TEST (RegisterQueue, FullQueueDropsUntilDrained)
{
    circularBuffer q;

    // The test later expects 4096 entries queued, so this loop fills the queue exactly to
    // capacity.
    for (int i = 0; i < circularBuffer::capacity; ++i)
        ASSERT_TRUE (q.push (i & 0x7F, i, OperatorMark::takenAt (0)));

    // A push into a full queue fails and leaves the count unchanged.
    EXPECT_FALSE (q.push (1, 4096, OperatorMark::takenAt (0)));
    EXPECT_EQ (q.getNumQueued(), 4096);

    circularBuffer::Entry e;
    // Popping the oldest entry, value 0, frees one place for the next push.
    ASSERT_TRUE (q.pop (e));
    EXPECT_EQ (e.value, 0);
    EXPECT_TRUE (q.push (1, 4097, OperatorMark::takenAt (0)));

    int last = -1;
    while (q.pop (e))
        last = e.value;

    // The last value drained is 4097, not 4096, which shows the refused push never entered the
    // queue.
    EXPECT_EQ (last, 4097);
}

TEST (RegisterQueue, OneProducerOneConsumerAcrossThreads)
{
    circularBuffer q;
    constexpr int total = 50000;

    // The consumer polls without pausing and checks that values arrive in order with none lost or
    // repeated.
    std::thread consumer ([&]
    {
        int expected = 0;
        circularBuffer::Entry e;

        while (expected < total)
            if (q.pop (e))
                ASSERT_EQ (e.value, expected++);
    });

    // With 50000 entries against a capacity of 4096, the producer keeps retrying refused pushes,
    // and the indices wrap around many times.
    for (int i = 0; i < total;)
        if (q.push (38, i, OperatorMark::takenAt ((juce::uint64) i)))
            ++i;

    consumer.join();
    EXPECT_EQ (q.getNumQueued(), 0);
}

//==============================================================================
namespace
{
    struct RegisterReadBack : public ::testing::Test
    {
        std::vector<std::pair<int, juce::uint32>> sent;
        // The test below shows what 200 and 3 mean here: after 200 time units without a report,
        // the request is sent again, three times in all, and then the register is skipped.
        ConfigRequestSequence seq { [this] (juce::uint8 r, juce::uint32 v) { sent.emplace_back (r, v); }, 200, 3 };

        // Returns the writes recorded so far and empties the list, so each check sees only the
        // writes of its own step.
        std::vector<std::pair<int, juce::uint32>> takeSent() { return std::exchange (sent, {}); }
    };

    using Writes = std::vector<std::pair<int, juce::uint32>>;
}

TEST_F (RegisterReadBack, RequestsEachRegisterAfterThePreviousReport)
{
    seq.start (0);
    // A start writes 0 to register 70 and then requests register 10, the first of
    // requestedRegisters.
    EXPECT_EQ (takeSent(), (Writes { { 70, 0 }, { 124, 10 } }));

    const int order[] = { 10, 2, 3, 4, 5, 6, 7, 13 };
    // Each report of the awaited register requests the next entry of requestedRegisters, so the
    // order goes 10, 2, 3, 4, 5, 6, 7, 13 and then 23.
    for (size_t i = 0; i < std::size (order); ++i)
    {
        seq.registerReported (order[i], 1);
        EXPECT_EQ (takeSent(), (Writes { { 124, ConfigRequestSequence::requestedRegisters[i + 1] } }));
    }

    seq.registerReported (23, 2);
    // Once the last register, 23, is reported, the read-back writes 0 to register 123 and stops.
    EXPECT_EQ (takeSent(), (Writes { { 123, 0 } }));
    EXPECT_FALSE (seq.isActive());
}

TEST_F (RegisterReadBack, OtherReportsLeaveItWaiting)
{
    seq.start (0);
    takeSent();
    seq.registerReported (10, 0);
    takeSent();

    // These reports cover an earlier register, later ones, and registers 70 and 124, which the
    // sequence itself writes; none of them is the awaited 2.
    for (int r : { 3, 10, 23, 70, 124 })
        seq.registerReported (r, 0);

    EXPECT_TRUE (takeSent().empty());
    EXPECT_EQ (seq.getAwaitedRegister(), 2);
}

TEST_F (RegisterReadBack, MissingReportIsAskedAgainThenSkipped)
{
    seq.start (0);
    takeSent();

    // At 199, less than 200 units after the start at 0, nothing is sent again.
    seq.checkTimeout (199);
    EXPECT_TRUE (takeSent().empty());

    seq.checkTimeout (200);
    seq.checkTimeout (400);
    seq.checkTimeout (600);
    EXPECT_EQ (takeSent(), (Writes { { 124, 10 }, { 124, 10 }, { 124, 10 } }));

    // The fourth time-out gives up on register 10 and requests register 2 in its place.
    seq.checkTimeout (800);
    EXPECT_EQ (takeSent(), (Writes { { 124, 2 } }));
    EXPECT_EQ (seq.getAwaitedRegister(), 2);

    // A report resets the retries of the next register.
    seq.registerReported (2, 850);
    EXPECT_EQ (takeSent(), (Writes { { 124, 3 } }));
    // 1049 is only 199 units after the report at 850, so the clock restarted at the report and
    // nothing is sent.
    seq.checkTimeout (1049);
    EXPECT_TRUE (takeSent().empty());
}

TEST_F (RegisterReadBack, SilentHardwareEndsTheReadBackInsteadOfStalling)
{
    seq.start (0);
    juce::int64 now = 0;

    // The bound of 100000 ends the loop even if the sequence never finishes.
    while (seq.isActive() && now < 100000)
        seq.checkTimeout (now += 200);

    EXPECT_FALSE (seq.isActive());
    EXPECT_EQ (sent.back(), (std::pair<int, juce::uint32> (123, 0)));
    // 2 start frames, plus 9 registers each asked again 3 times, plus 8 requests that move on to
    // the next register, plus the closing frame: 2 + 27 + 8 + 1 = 38 writes.
    EXPECT_EQ (sent.size(), 2u + 9u * 3u + 8u + 1u);
}

TEST_F (RegisterReadBack, RestartAbandonsARunningReadBack)
{
    seq.start (0);
    seq.registerReported (10, 0);
    seq.registerReported (2, 0);
    takeSent();

    // Two registers had already been reported, yet the restart begins again from the opening pair
    // and register 10.
    seq.start (5);
    EXPECT_EQ (takeSent(), (Writes { { 70, 0 }, { 124, 10 } }));
    EXPECT_EQ (seq.getAwaitedRegister(), 10);
}

// Stopped as the program leaves the hardware, the read-back sends nothing more, however it would go on: the leave
// notice must stay the hardware's last frame.
TEST_F (RegisterReadBack, OnceStoppedItSendsNothingMore)
{
    struct Case
    {
        const char* after;
        std::function<void (ConfigRequestSequence&)> act;
    };

    const Case cases[] = {
        { "the awaited register reported", [] (ConfigRequestSequence& s) { s.registerReported (10, 1); } },
        { "its time-outs passing",         [] (ConfigRequestSequence& s) { for (juce::int64 t = 200; t <= 20000; t += 200) s.checkTimeout (t); } },
        { "a start",                       [] (ConfigRequestSequence& s) { s.start (5); } },
    };

    for (const auto& c : cases)
    {
        // Each case gets its own sequence so that one case's stop cannot carry over to the next;
        // all of them record into the same sent list.
        ConfigRequestSequence stopped { [this] (juce::uint8 r, juce::uint32 v) { sent.emplace_back (r, v); }, 200, 3 };
        stopped.start (0);
        takeSent();

        stopped.stop();
        c.act (stopped);
        EXPECT_TRUE (takeSent().empty()) << "after " << c.after;
        EXPECT_FALSE (stopped.isActive()) << "after " << c.after;
    }
}
