#pragma once

#include <csignal>

/**
    The two signals a failed write raises, whose default ends the process: SIGPIPE for a write to a socket or FIFO
    whose reader has gone (the X server after a logout or a crash, a plug-in that quit), SIGXFSZ for a write past
    the process's file-size limit (ulimit -f, a systemd unit's LimitFSIZE, a lab's login limits).

    The program answers each of those failures where it happens: a lost X connection through DisplayLossHandler,
    which still saves the configuration and tells the console that the program leaves; a plug-in that stopped
    reading by dropping its frames; a save past the limit by failing it (EFBIG), the old file kept, saying why.
    None of that can run when the signal has ended the process first, so the whole process catches both, from the
    start of main() on: the write then fails with EPIPE or EFBIG, on every thread, whatever library makes it
    (Xlib and xcb write to the X server without MSG_NOSIGNAL).

    Caught by a handler that does nothing rather than ignored: the write fails just the same, and every program
    this one starts (a file manager showing a folder, a file chooser) gets both back at their default, since
    starting a program resets a caught signal but keeps an ignored one ignored.
*/
class FailedWriteSignals
{
public:
    /** Catches both signals in the whole process from now on. Call it first thing in main(), before any thread
        starts or any connection opens. */
    static void catchInThisProcess();

    /** The signals caught. */
    static constexpr int signals[] = { SIGPIPE, SIGXFSZ };
};
