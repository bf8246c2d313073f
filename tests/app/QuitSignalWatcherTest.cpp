#include <gtest/gtest.h>
#include "app/QuitSignalWatcher.h"
#include "FreshTestProcess.h"
#include "PumpUntil.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
    using Handler = void (*) (int);

    Handler handlerOf (int signalNumber)
    {
        struct sigaction now {};
        ::sigaction (signalNumber, nullptr, &now);
        return now.sa_handler;
    }

    /** Whether the calling thread blocks every quit signal, or none of them. */
    bool blocksQuitSignals (bool every)
    {
        sigset_t mask;
        ::pthread_sigmask (SIG_BLOCK, nullptr, &mask);

        return std::all_of (std::begin (QuitSignalWatcher::quitSignals), std::end (QuitSignalWatcher::quitSignals),
                            [&] (int s) { return (sigismember (&mask, s) == 1) == every; });
    }

    bool pumpUntil (const std::function<bool()>& condition)
    {
        return pumpMessagesUntil (condition, patientWaitMs, 5);
    }

    /** Gets the first signal handled (the quit is then under way and never ends), then, once the watcher's clock
        has moved on by the given time, sends the second to the process; it returns only when the process outlives
        the second signal and the watcher has judged it. */
    void quitThatHangsThenASecondSignal (int first, int second, juce::int64 later)
    {
        std::atomic<int> quitRequests { 0 };
        std::atomic<juce::int64> now { 1000 };
        std::atomic<int> signalsJudged { 0 };

        {
            QuitSignalWatcher watcher ([&] { ++quitRequests; }, [&] { ++signalsJudged; return now.load(); });

            ::kill (::getpid(), first);

            if (! pumpUntil ([&] { return quitRequests.load() == 1; }))
                std::_Exit (2);

            now += later;
            ::kill (::getpid(), second);

            if (! pumpUntil ([&] { return signalsJudged.load() == 2; }))
                std::_Exit (3);

            // Its destructor waits for the watcher's thread, which by then has done what it does with the signal.
        }

        std::_Exit (quitRequests.load() == 1 ? 0 : 4);
    }
}

// A regression here takes the signal unhandled, which would end the whole test process: each case runs in a
// fresh copy of the test binary.
TEST (QuitSignalWatcher, EachQuitSignalAsksOnceOnTheMessageThreadAndGivesTheSignalBackAfter)
{
    BRISVANE_RUN_IN_FRESH_PROCESS (120)

    for (const auto signalNumber : QuitSignalWatcher::quitSignals)
    {
        SCOPED_TRACE (::strsignal (signalNumber));
        const auto before = handlerOf (signalNumber);

        std::atomic<int> quitRequests { 0 };
        std::atomic<bool> onMessageThread { false };

        {
            QuitSignalWatcher watcher ([&]
            {
                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
                ++quitRequests;
            });

            ASSERT_NE (handlerOf (signalNumber), before);

            // Sent to the process, as a logout or a service stop sends it: any of its threads may take it.
            ::kill (::getpid(), signalNumber);
            ASSERT_TRUE (pumpUntil ([&] { return quitRequests.load() > 0; }));

            // Whatever was queued by then has been delivered once this marker comes through.
            bool markerSeen = false;
            juce::MessageManager::callAsync ([&] { markerSeen = true; });
            ASSERT_TRUE (pumpUntil ([&] { return markerSeen; }));

            EXPECT_EQ (quitRequests.load(), 1);
            EXPECT_TRUE (onMessageThread.load());
        }

        EXPECT_EQ (handlerOf (signalNumber), before);
    }
}

// A signal sent to the process is taken by the watcher's own thread, which waits for it: the thread that made the
// watcher and every thread it starts after block the signals, until the watcher gives the thread its mask back.
// One taken by another thread could sit there for good: ThreadSanitizer's run-time holds a signal until the thread
// that took it next calls into it, and a thread in a wait it does not watch never does.
TEST (QuitSignalWatcher, OnlyItsOwnThreadTakesTheSignals)
{
    BRISVANE_RUN_IN_FRESH_PROCESS (120)

    ASSERT_TRUE (blocksQuitSignals (false));

    {
        std::atomic<int> quitRequests { 0 };
        QuitSignalWatcher watcher ([&] { ++quitRequests; });

        EXPECT_TRUE (blocksQuitSignals (true)) << "the thread that made the watcher";

        bool laterThreadBlocks = false;
        std::thread ([&] { laterThreadBlocks = blocksQuitSignals (true); }).join();
        EXPECT_TRUE (laterThreadBlocks) << "a thread started after the watcher";

        ::kill (::getpid(), SIGTERM);
        ASSERT_TRUE (pumpUntil ([&] { return quitRequests.load() == 1; }));
    }

    EXPECT_TRUE (blocksQuitSignals (false)) << "the mask was not given back";
}

// Someone who sends another quit signal a clear while after the first insists: the quit may hang.
TEST (QuitSignalWatcher, ASecondSignalAClearWhileAfterTheFirstEndsTheProcessAtOnce)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    struct Case { int first, second; };
    const Case cases[] = { { SIGTERM, SIGTERM }, { SIGTERM, SIGINT }, { SIGINT, SIGHUP }, { SIGHUP, SIGTERM } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (::strsignal (c.first)) + ", then " + ::strsignal (c.second));
        EXPECT_EXIT (quitThatHangsThenASecondSignal (c.first, c.second, QuitSignalWatcher::insistAfterMs),
                     ::testing::KilledBySignal (c.second), "");
    }
}

// A session's end sends SIGTERM and, at once after it, SIGHUP: that is one quit, which goes its whole way.
TEST (QuitSignalWatcher, SignalsThatComeTogetherAreOneQuit)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    struct Case { int first, second; juce::int64 later; };
    const Case cases[] = { { SIGTERM, SIGHUP, 0 }, { SIGTERM, SIGHUP, QuitSignalWatcher::insistAfterMs - 1 },
                           { SIGINT, SIGINT, 100 }, { SIGHUP, SIGTERM, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (::strsignal (c.first)) + ", then " + ::strsignal (c.second) + " "
                      + std::to_string (c.later) + " ms later");
        EXPECT_EXIT (quitThatHangsThenASecondSignal (c.first, c.second, c.later), ::testing::ExitedWithCode (0), "");
    }
}
