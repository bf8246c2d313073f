#include "app/QuitSignalWatcher.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    // All that the handler touches. A lock-free atomic, so a handler that interrupts any thread anywhere reads it
    // whole and never waits.
    std::atomic<int> signalPipe { -1 };
    static_assert (std::atomic<int>::is_always_lock_free);

    /** Tells the watcher's thread to end; signals go into the pipe as their numbers, which are never 0. */
    constexpr char stopByte = 0;

    void onQuitSignal (int signalNumber)
    {
        const auto savedErrno = errno;
        const auto byte = (char) signalNumber;
        [[maybe_unused]] const auto written = ::write (signalPipe.load(), &byte, 1);
        errno = savedErrno;
    }
}

QuitSignalWatcher::QuitSignalWatcher (std::function<void()> callback, std::function<juce::int64()> clockToUse)
    : juce::Thread ("Quit signals"),
      onQuitRequested (std::move (callback)),
      clock (clockToUse ? std::move (clockToUse) : [] { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); })
{
    jassert (signalPipe.load() < 0);   // one watcher at a time

    int ends[2];

    if (::pipe (ends) != 0)
        return;   // no pipe, no watcher: the signals keep the handling they have

    readEnd = ends[0];
    writeEnd = ends[1];
    ::fcntl (readEnd, F_SETFD, FD_CLOEXEC);
    ::fcntl (writeEnd, F_SETFD, FD_CLOEXEC);
    ::fcntl (writeEnd, F_SETFL, O_NONBLOCK);   // the handler never waits

    signalPipe = writeEnd;
    startThread();

    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset (&action.sa_mask);

    // One handler at a time: a second signal that arrives while the first is being written waits for it.
    for (auto s : quitSignals)
        sigaddset (&action.sa_mask, s);

    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &action, &previous[i]);
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    if (readEnd < 0)
        return;

    for (size_t i = 0; i < std::size (quitSignals); ++i)
        ::sigaction (quitSignals[i], &previous[i], nullptr);

    signalPipe = -1;

    [[maybe_unused]] const auto written = ::write (writeEnd, &stopByte, 1);
    stopThread (5000);
    cancelPendingUpdate();

    ::close (readEnd);
    ::close (writeEnd);
}

void QuitSignalWatcher::run()
{
    for (;;)
    {
        char byte = stopByte;
        const auto got = ::read (readEnd, &byte, 1);

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0 || byte == stopByte)
            return;

        takeSignal ((int) byte);
    }
}

void QuitSignalWatcher::takeSignal (int signalNumber)
{
    const auto now = clock();

    if (! firstSignalTime.has_value())
    {
        firstSignalTime = now;
        triggerAsyncUpdate();
        return;
    }

    // Sent together with the first, as a session's end sends SIGTERM and SIGHUP: the quit under way answers it.
    if (now - *firstSignalTime < insistAfterMs)
        return;

    // A quit is under way and someone insists: end now, as the signal does when nobody handles it. Raised on
    // this thread, which does not block it, so the process ends before raise returns.
    ::signal (signalNumber, SIG_DFL);
    ::raise (signalNumber);
}

void QuitSignalWatcher::handleAsyncUpdate()
{
    if (onQuitRequested != nullptr)
        onQuitRequested();
}
