#pragma once

#include <juce_events/juce_events.h>
#include <csignal>
#include <functional>
#include <iterator>
#include <optional>

/**
    Turns SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in the terminal that started the program, a service stop)
    into one call of a quit function on the message thread, so the program leaves the way the user's quit does:
    the links stop in order and the console hears that the program is going.

    The signal handler only writes the signal's number into a pipe, which is all a handler may safely do; a thread
    of the watcher reads the pipe, hands the first request to the message thread and judges the ones after it.
    The signals are taken on that thread alone, and only while it waits: the thread that makes the watcher blocks
    them, and so does every thread it starts from then on, and the watcher's thread lets them in only inside its
    wait, which the signal ends. A handler run anywhere else could leave the signal's byte unwritten for good
    while the watcher waits for it: ThreadSanitizer's run-time, for one, holds a signal until the thread that took
    it returns from its next call into the run-time, and a thread in a read that only the handler ends never does.
    Signals that come together are one quit: at a session's end systemd sends SIGTERM and, at once after it,
    SIGHUP. A signal that comes a clear while (insistAfterMs) after the first is someone insisting: it ends the
    process at once, as it would have without the watcher, so a quit that hangs can still be cut short.

    One watcher at a time, made and destroyed on the same thread, before that thread starts any other (the
    application makes it first thing in initialise, on the message thread). While it lives it owns the three
    signals, and its destructor gives them back the handling, and that thread the signal mask, they had before.
*/
class QuitSignalWatcher  : private juce::Thread,
                           private juce::AsyncUpdater
{
public:
    /** Installs the handlers and blocks the signals on the calling thread, and so on every thread it starts from
        now on; onQuitRequested is called on the message thread, once, after the first signal.
        The clock gives "now" in milliseconds for telling signals that come together from one that insists; by
        default the monotonic juce::Time::getMillisecondCounterHiRes. */
    explicit QuitSignalWatcher (std::function<void()> onQuitRequested, std::function<juce::int64()> clock = {});

    /** Gives the signals back their earlier handling, stops the watcher's thread and gives the calling thread
        back its earlier signal mask. */
    ~QuitSignalWatcher() override;

    /** The signals that ask the program to quit. */
    static constexpr int quitSignals[] = { SIGTERM, SIGINT, SIGHUP };

    /** A signal this long or longer after the first ends the process at once; one sooner is part of the same quit. */
    static constexpr juce::int64 insistAfterMs = 2000;

private:
    void run() override;
    void handleAsyncUpdate() override;
    void takeSignal (int signalNumber);

    std::function<void()> onQuitRequested;
    std::function<juce::int64()> clock;
    std::optional<juce::int64> firstSignalTime;
    int readEnd = -1, writeEnd = -1;
    struct sigaction previous[std::size (quitSignals)] {};
    sigset_t previousMask {};

    JUCE_DECLARE_NON_COPYABLE (QuitSignalWatcher)
};
