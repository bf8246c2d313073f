#include <gtest/gtest.h>
#include "app/QuitSignalWatcher.h"
#include "FreshTestProcess.h"
#include "PumpUntil.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <string>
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

    bool pumpUntil (const std::function<bool()>& condition)
    {
        return pumpMessagesUntil (condition, 20000, 5);
    }

    /** Gets the first signal handled (the quit is then under way and never ends), then sends the second to this
        thread; it returns only when the process outlives the second signal. */
    void quitThatHangsThenASecondSignal (int first, int second)
    {
        std::atomic<int> quitRequests { 0 };
        QuitSignalWatcher watcher ([&] { ++quitRequests; });

        ::kill (::getpid(), first);

        if (! pumpUntil ([&] { return quitRequests.load() == 1; }))
            std::_Exit (2);

        ::pthread_kill (::pthread_self(), second);
        std::_Exit (0);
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

TEST (QuitSignalWatcher, ASecondSignalWhileTheQuitRunsEndsTheProcessAtOnce)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    struct Case { int first, second; };
    const Case cases[] = { { SIGTERM, SIGTERM }, { SIGTERM, SIGINT }, { SIGINT, SIGHUP }, { SIGHUP, SIGTERM } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (::strsignal (c.first)) + ", then " + ::strsignal (c.second));
        EXPECT_EXIT (quitThatHangsThenASecondSignal (c.first, c.second), ::testing::KilledBySignal (c.second), "");
    }
}
