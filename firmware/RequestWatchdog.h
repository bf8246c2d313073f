#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    Ends the web requests of one task at the task's deadline, or at once when the task is cancelled, from a
    thread of its own ("GiteaRequestWatchdog").

    A request that the server trickles keeps its reader inside the HTTP layer for as long as bytes come, so
    only another thread can end it, by cancelling its stream; and a cancel can wait for a name lookup under
    way, which neither the reader nor the message thread must do. Cancelling wakes the reader within the HTTP
    layer's wait for its socket, about a second.

    The reader begins and ends each task and puts every stream it reads under watch; any thread may cancel.
*/
class RequestWatchdog : private juce::Thread
{
public:
    RequestWatchdog();

    /** Stops the thread, waiting for a cancel under way. */
    ~RequestWatchdog() override;

    /** Starts a task that ends at the given time (a Time::getMillisecondCounterHiRes() value); a cancel or
        expiry of an earlier task is forgotten. */
    void beginTask (double deadline);

    /** Moves the deadline of the task under way. */
    void setDeadline (double deadline);

    /** The task is over: no deadline until the next begins. */
    void endTask();

    /** Ends the task under way: its stream, and any it puts under watch from now on, is cancelled.
        Never waits; may be called from any thread. */
    void cancelTask();

    /** True once the task under way has run past its deadline. */
    bool hasExpired() const;

    /** Takes a stream off the watch before it is destroyed, waiting for a cancel of it under way. */
    struct Release
    {
        RequestWatchdog* watchdog = nullptr;
        void operator() (juce::WebInputStream* stream) const;
    };

    using WatchedStream = std::unique_ptr<juce::WebInputStream, Release>;

    /** Puts a new, not yet connected stream of the task under watch. Gives nothing (and destroys the stream)
        when the task has ended already, so that no request is sent for it. */
    WatchedStream watch (std::unique_ptr<juce::WebInputStream> stream);

private:
    void run() override;
    void setStream (juce::WebInputStream* stream);

    /** Held while the watched stream is cancelled, so that it is not destroyed meanwhile. */
    juce::CriticalSection cancelLock;

    /** Guards the fields below; never held while a stream is cancelled. */
    juce::CriticalSection lock;
    juce::WebInputStream* stream = nullptr;
    bool streamCancelled = false;
    bool taskUnderWay = false;
    bool taskEnded = false;
    bool expired = false;
    double deadline = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RequestWatchdog)
};
