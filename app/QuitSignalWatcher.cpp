#include "app/QuitSignalWatcher.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace
{
    // All that the handler touches. A lock-free atomic, so a handler that interrupts any thread anywhere reads it
    // whole and never waits.
    std::atomic<int> signalPipe { -1 };
    static_assert (std::atomic<int>::is_always_lock_free);

    /** Tells the watcher's thread to end; signals go into the pipe as their numbers, which are never 0. */
    constexpr char stopByte = 0;

    sigset_t quitSignalSet()
    {
        sigset_t set;
        sigemptyset (&set);

        for (auto s : QuitSignalWatcher::quitSignals)
            sigaddset (&set, s);

        return set;
    }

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
    ::fcntl (readEnd, F_SETFL, O_NONBLOCK);    // the thread waits in ppoll alone
    ::fcntl (writeEnd, F_SETFL, O_NONBLOCK);   // the handler never waits

    signalPipe = writeEnd;

    // Blocked here before the watcher's thread starts; it and every thread started from here on inherit the mask.
    // The watcher's thread lets them in only inside its wait (see run), so a signal that comes before that waits.
    const auto signals = quitSignalSet();
    ::pthread_sigmask (SIG_BLOCK, &signals, &previousMask);
    startThread();

    struct sigaction action {};
    action.sa_handler = onQuitSignal;

    // One handler at a time: a second signal that arrives while the first is being written waits for it.
    action.sa_mask = signals;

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

    // The stop byte ends the thread's only wait; it is waited for however late the machine runs it.
    [[maybe_unused]] const auto written = ::write (writeEnd, &stopByte, 1);
    stopThread (-1);
    cancelPendingUpdate();

    ::close (readEnd);
    ::close (writeEnd);

    // Last: a signal held meanwhile now meets the handling given back above.
    ::pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
}

void QuitSignalWatcher::run()
{
    // The signals are let in only while the thread waits, and the wait ends when one comes: its handler has run
    // by the time the pipe is read. A handler that ran anywhere else could find the thread on its way into a wait
    // that nothing ends: ThreadSanitizer's run-time, for one, holds a signal until the thread's next call into it
    // returns, and a read of the pipe only its handler writes to would never return.
    sigset_t waitMask;
    ::pthread_sigmask (SIG_BLOCK, nullptr, &waitMask);

    for (auto s : quitSignals)
        sigdelset (&waitMask, s);

    for (;;)
    {
        pollfd reader { readEnd, POLLIN, 0 };

        if (::ppoll (&reader, 1, nullptr, &waitMask) < 0 && errno != EINTR)
            return;

        char bytes[16];
        const auto got = ::read (readEnd, bytes, sizeof (bytes));

        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            return;

        for (ssize_t i = 0; i < got; ++i)
        {
            if (bytes[i] == stopByte)
                return;

            takeSignal ((int) bytes[i]);
        }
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
    // this thread, which then lets it in, so the process ends before the mask call returns.
    ::signal (signalNumber, SIG_DFL);
    ::raise (signalNumber);

    sigset_t raised;
    sigemptyset (&raised);
    sigaddset (&raised, signalNumber);
    ::pthread_sigmask (SIG_UNBLOCK, &raised, nullptr);
}

void QuitSignalWatcher::handleAsyncUpdate()
{
    if (onQuitRequested != nullptr)
        onQuitRequested();
}
