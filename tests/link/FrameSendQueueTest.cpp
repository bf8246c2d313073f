#include <gtest/gtest.h>
#include "link/FrameSendQueue.h"
#include "PumpUntil.h"

#include <thread>

namespace
{
    juce::MemoryBlock frameOf (const juce::String& text)
    {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    /** Every frame waiting, oldest first, as text. */
    juce::StringArray drain (FrameSendQueue& queue)
    {
        juce::StringArray texts;

        while (queue.size() > 0)
            if (auto frame = queue.pop (0))
                texts.add (frame->toString());

        return texts;
    }
}

TEST (FrameSendQueue, KeepsOrderAndWhileReplacingLetsANewerFrameReplaceAWaitingOneOfItsKey)
{
    struct Push { const char* text; juce::uint64 key; bool accepted; };

    struct Case
    {
        const char* what;
        bool replacing;
        size_t capacity;
        std::vector<Push> pushes;
        juce::StringArray expected;
    };

    const Case cases[] = {
        { "no keys: all in order",                true,  8, { { "a", 0, true }, { "b", 0, true }, { "c", 0, true } },     { "a", "b", "c" } },
        { "a key replaces and moves to the back", true,  8, { { "a1", 1, true }, { "b", 2, true }, { "a2", 1, true } }, { "b", "a2" } },
        { "not replacing: every frame is kept",   false, 8, { { "a1", 1, true }, { "b", 2, true }, { "a2", 1, true } }, { "a1", "b", "a2" } },
        { "key 0 never replaces",                 true,  8, { { "x", 0, true }, { "y", 0, true } },                        { "x", "y" } },
        { "full: a new key is refused",           true,  2, { { "a", 1, true }, { "b", 2, true }, { "c", 3, false } },    { "a", "b" } },
        { "full: a waiting key still replaces",   true,  2, { { "a", 1, true }, { "b", 2, true }, { "a'", 1, true } },    { "b", "a'" } },
        { "full, not told to replace: replaces",  false, 2, { { "a", 1, true }, { "b", 2, true }, { "a'", 1, true } },    { "b", "a'" } },
        { "full: a superseded frame makes room",  false, 3, { { "a1", 1, true }, { "a2", 1, true }, { "b", 2, true }, { "c", 3, true } },
                                                                                                                          { "a2", "b", "c" } },
        { "full: no key is refused",              true,  1, { { "a", 0, true }, { "b", 0, false } },                       { "a" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FrameSendQueue queue (c.capacity);
        queue.setReplacing (c.replacing);

        for (const auto& p : c.pushes)
            EXPECT_EQ (queue.push (frameOf (p.text), p.key), p.accepted) << p.text;

        EXPECT_EQ (drain (queue), c.expected);
    }
}

TEST (FrameSendQueue, AKeyIsFreeAgainOnceItsFrameHasLeft)
{
    FrameSendQueue queue (4);
    queue.setReplacing (true);
    queue.push (frameOf ("first"), 7);
    ASSERT_EQ (queue.pop (0)->toString(), "first");

    queue.push (frameOf ("other"), 8);
    queue.push (frameOf ("second"), 7);
    EXPECT_EQ (drain (queue), juce::StringArray ({ "other", "second" }));
}

TEST (FrameSendQueue, ReplacingTakesTheNewestOfAKeyWhenOlderOnesWereKept)
{
    FrameSendQueue queue (8);
    queue.push (frameOf ("a1"), 1);
    queue.push (frameOf ("a2"), 1);
    ASSERT_EQ (queue.pop (0)->toString(), "a1");

    queue.setReplacing (true);
    queue.push (frameOf ("a3"), 1);
    EXPECT_EQ (drain (queue), juce::StringArray ("a3"));

    queue.setReplacing (false);
    queue.push (frameOf ("b1"), 2);
    queue.push (frameOf ("b2"), 2);
    queue.setReplacing (true);
    queue.push (frameOf ("b3"), 2);
    EXPECT_EQ (drain (queue), juce::StringArray ({ "b1", "b3" }));
}

TEST (FrameSendQueue, ManyUpdatesOfFewKeysStayBoundedWhileReplacing)
{
    FrameSendQueue queue (16);
    queue.setReplacing (true);

    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE (queue.push (frameOf (juce::String (i)), 1 + (juce::uint64) (i % 3)));

    EXPECT_EQ (drain (queue), juce::StringArray ({ "9997", "9998", "9999" }));
}

TEST (FrameSendQueue, CloseWakesAWaitingPopAndRefusesFrames)
{
    FrameSendQueue queue (4);
    std::optional<juce::MemoryBlock> popped = frameOf ("unset");

    std::thread writer ([&] { popped = queue.pop (60000); });
    queue.close();
    writer.join();

    EXPECT_FALSE (popped.has_value());
    EXPECT_FALSE (queue.push (frameOf ("late")));

    queue.reopen();
    EXPECT_TRUE (queue.push (frameOf ("again")));
    EXPECT_EQ (drain (queue), juce::StringArray ("again"));
}

TEST (FrameSendQueue, FramesFromManyThreadsAllArriveEachThreadsInOrder)
{
    constexpr int threads = 4, perThread = 2000;
    FrameSendQueue queue (threads * perThread);
    std::vector<std::thread> producers;

    for (int t = 0; t < threads; ++t)
        producers.emplace_back ([&queue, t]
        {
            for (int i = 0; i < perThread; ++i)
                queue.push (frameOf (juce::String (t) + ":" + juce::String (i)));
        });

    std::vector<int> next (threads, 0);
    int received = 0;

    while (received < threads * perThread)
    {
        auto frame = queue.pop (patientWaitMs);
        ASSERT_TRUE (frame.has_value());
        const auto text = frame->toString();
        const auto t = text.upToFirstOccurrenceOf (":", false, false).getIntValue();
        EXPECT_EQ (text.fromFirstOccurrenceOf (":", false, false).getIntValue(), next[(size_t) t]++);
        ++received;
    }

    for (auto& p : producers)
        p.join();
}
