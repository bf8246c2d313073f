#include "FramedPipeConnection.h"
#include "PollWakeup.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>

namespace
{
    /** While a frame waits for a reader of "_out", the writer looks again after this long at first, then
        twice as long each time up to the last interval: a plug-in that reads is usually there within
        milliseconds, while without one the program should not wake hundreds of times a second. A frame
        from the plug-in ends the wait at once. */
    constexpr int firstReaderRetryMs = 5;
    constexpr int lastReaderRetryMs = 100;

    /** The buffer of the FIFO the other end writes: the smallest the system gives. */
    constexpr int inputFifoBytes = 4096;

    /** True when the descriptor is a FIFO of this process's user. */
    bool isOwnFifo (int descriptor)
    {
        struct stat info;
        return fstat (descriptor, &info) == 0 && S_ISFIFO (info.st_mode) && info.st_uid == geteuid();
    }

    /** True when the descriptor is still the file at the path, not one that has since replaced it. */
    bool isFileAtPath (int descriptor, const juce::String& path)
    {
        struct stat held, named;
        return fstat (descriptor, &held) == 0 && lstat (path.toRawUTF8(), &named) == 0
                && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    }

    /** Opens a FIFO of this user's, never through a symbolic link; -1 when that is not possible. */
    int openOwnFifo (const juce::String& path, int flags)
    {
        const auto descriptor = open (path.toRawUTF8(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);

        if (descriptor >= 0 && ! isOwnFifo (descriptor))
        {
            close (descriptor);
            return -1;
        }

        return descriptor;
    }

    juce::uint32 millisecondsNow()
    {
        return juce::Time::getMillisecondCounter();
    }
}

//==============================================================================
/** The callbacks of the reader and the writer, waiting for the message thread in the order they were posted.

    They reach the message thread through a descriptor of their own that the message loop polls beside the
    display connection and its queue of posted messages, not as posted messages: JUCE's Linux loop runs
    every posted message, and every one posted meanwhile, before it reads the display again, so a peer that
    keeps the reader busy would keep the operator's clicks and keys waiting, and dated late, for as long as
    it writes. Here each turn of the loop runs at most maxCallbacksPerTurn of them and leaves the rest
    for the next turn, after the display has been read.

    What waits is bounded by what posts: each frame read holds a place in the inbound backlog until its
    callback has run or been destroyed, and the other callbacks come one per session or per resumed delivery.
*/
class FramedPipeConnection::MessageThreadInbox  : public std::enable_shared_from_this<MessageThreadInbox>
{
public:
    /** Has the message loop poll the inbox's descriptor; no-op without a message loop. */
    void startListening()
    {
        std::weak_ptr<MessageThreadInbox> weakSelf = shared_from_this();
        juce::LinuxEventLoop::registerFdCallback (wakeup.getDescriptor(), [weakSelf] (int)
        {
            if (auto self = weakSelf.lock())
                self->runSome();
        });
    }

    /** Ends the polling and destroys what still waits, without running it. */
    void stopListening()
    {
        juce::LinuxEventLoop::unregisterFdCallback (wakeup.getDescriptor());
        std::deque<std::function<void()>> dropped;

        {
            const std::lock_guard<std::mutex> lock (waitingLock);
            std::swap (dropped, waiting);
            wakeup.clear();
        }
    }

    void post (std::function<void()> callback)
    {
        const std::lock_guard<std::mutex> lock (waitingLock);
        waiting.push_back (std::move (callback));

        // The descriptor is ready exactly while something waits.
        if (waiting.size() == 1)
            wakeup.wake();

        // A process out of descriptors has none to poll: each callback is then posted as a message.
        if (wakeup.getDescriptor() < 0)
        {
            juce::MessageManager::callAsync ([weakSelf = weak_from_this()]
            {
                if (auto self = weakSelf.lock())
                    self->runSome();
            });
        }
    }

    /** Runs up to maxCallbacksPerTurn of the waiting callbacks, oldest first. Message thread. */
    void runSome()
    {
        for (int n = 0; n < maxCallbacksPerTurn; ++n)
        {
            std::function<void()> callback;

            {
                const std::lock_guard<std::mutex> lock (waitingLock);

                if (waiting.empty())
                {
                    wakeup.clear();
                    return;
                }

                callback = std::move (waiting.front());
                waiting.pop_front();

                if (waiting.empty())
                    wakeup.clear();
            }

            callback();
        }
    }

private:
    std::mutex waitingLock;
    std::deque<std::function<void()>> waiting;
    PollWakeup wakeup;
};

//==============================================================================
/** Lets queued callbacks reach the connection only while the gate is open. */
class FramedPipeConnection::CallbackGate  : public std::enable_shared_from_this<CallbackGate>
{
public:
    CallbackGate (FramedPipeConnection& c, const std::shared_ptr<MessageThreadInbox>& i)
        : connection (c), inbox (i) {}

    template <typename Fn>
    void post (Fn&& fn)
    {
        // A callback posted after the connection has gone is dropped, with what it holds.
        if (auto target = inbox.lock())
        {
            target->post ([self = shared_from_this(), fn = std::forward<Fn> (fn)]
            {
                const juce::ScopedLock sl (self->lock);

                if (self->open)
                    fn (self->connection);
            });
        }
    }

    /** Once this returns, no callback of this gate runs or will run. */
    void close()
    {
        const juce::ScopedLock sl (lock);
        open = false;
    }

private:
    FramedPipeConnection& connection;
    const std::weak_ptr<MessageThreadInbox> inbox;
    juce::CriticalSection lock;
    bool open = true;
};

//==============================================================================
/** Reads frames from the "_in" FIFO until the session ends or is told to stop. */
class FramedPipeConnection::ReaderThread  : public juce::Thread
{
public:
    ReaderThread (int descriptorToRead, std::shared_ptr<CallbackGate> g, juce::uint32 m, int maxBytes, int timeout,
                  std::atomic<bool>& seek, std::atomic<bool>& running, std::shared_ptr<InboundBacklog> inbound,
                  std::function<void()> frameRead, std::function<void (bool)> heldBackChanged)
        : juce::Thread ("Plug-in pipe reader"), descriptor (descriptorToRead), gate (std::move (g)),
          magic (m), maxPayload (maxBytes), timeoutMs (timeout), seekMagic (seek), sessionRunning (running),
          backlog (std::move (inbound)), onFrameRead (std::move (frameRead)), onHeldBackChanged (std::move (heldBackChanged))
    {
    }

    /** Ends the session's wait for data or for room at once and waits for the thread to end. */
    void stop()
    {
        signalThreadShouldExit();
        wakeup.wake();
        backlog->interruptWait();
        stopThread (-1);
    }

    void run() override
    {
        const auto outcome = readFrames();
        sessionRunning = false;

        if (outcome == Outcome::stopped)
            return;

        // A stream that broke off inside a frame or went out of step is picked up again at the next
        // magic number; after an idle time-out it is still in step.
        if (outcome == Outcome::broken)
            seekMagic = true;

        gate->post ([] (FramedPipeConnection& c) { c.connectionLost(); });
    }

private:
    enum class Outcome { idle, broken, stopped };

    Outcome readFrames()
    {
        for (;;)
        {
            if (! waitForRoom())
                return Outcome::stopped;

            juce::uint8 header[8];
            auto got = readFully (header, 4);

            if (got < 0)   return Outcome::stopped;
            if (got == 0)  return Outcome::idle;
            if (got < 4)   return Outcome::broken;

            while (juce::ByteOrder::littleEndianInt (header) != magic)
            {
                if (! seekMagic.load())
                    return Outcome::broken;

                std::memmove (header, header + 1, 3);
                got = readFully (header + 3, 1);

                if (got < 0)   return Outcome::stopped;
                if (got == 0)  return Outcome::idle;
            }

            seekMagic = false;
            got = readFully (header + 4, 4);

            if (got < 0)   return Outcome::stopped;
            if (got < 4)   return Outcome::broken;

            const auto length = juce::ByteOrder::littleEndianInt (header + 4);

            if (length > (juce::uint32) maxPayload)
                return Outcome::broken;

            // JUCE's own reader delivers no empty frame, so one must not count as a message here either.
            if (length == 0)
                continue;

            juce::MemoryBlock payload ((size_t) length);
            got = readFully (payload.getData(), (int) length);

            if (got < 0)               return Outcome::stopped;
            if (got < (int) length)    return Outcome::broken;

            // The frame holds its place until it has been handled; a callback that never runs gives it
            // back as it is destroyed. While it is handled, its place in the peer's stream says what was
            // written before it and what after.
            auto place = std::make_shared<InboundBacklog::Place> (backlog->take());
            gate->post ([payload, place, written = backlog->getStreamPosition()] (FramedPipeConnection& c)
            {
                c.placeInHand = written;
                c.messageReceived (payload);
                c.placeInHand = 0;
                place->release();
            });
            onFrameRead();
        }
    }

    /** Waits, without reading, while the backlog is full; false when told to stop meanwhile. */
    bool waitForRoom()
    {
        if (backlog->hasRoom())
            return ! threadShouldExit();

        onHeldBackChanged (true);

        while (! backlog->hasRoom() && ! threadShouldExit())
            backlog->waitForRoom();

        onHeldBackChanged (false);
        return ! threadShouldExit();
    }

    /** Reads up to the given number of bytes within the time-out: the number read, or -1 when told to stop. */
    int readFully (void* destination, int numBytes)
    {
        auto* bytes = static_cast<char*> (destination);
        const auto deadline = millisecondsNow() + (juce::uint32) timeoutMs;
        int done = 0;

        while (done < numBytes)
        {
            if (threadShouldExit())
                return -1;

            const auto n = backlog->readFromPipe (descriptor, bytes + done, (size_t) (numBytes - done));

            if (n > 0)
            {
                done += (int) n;
                continue;
            }

            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return done;

            const auto now = millisecondsNow();

            if (now >= deadline)
                return done;

            wakeup.wait (descriptor, POLLIN, (int) (deadline - now));
        }

        return done;
    }

    const int descriptor;
    const std::shared_ptr<CallbackGate> gate;
    const juce::uint32 magic;
    const int maxPayload, timeoutMs;
    std::atomic<bool>& seekMagic;
    std::atomic<bool>& sessionRunning;
    const std::shared_ptr<InboundBacklog> backlog;
    const std::function<void()> onFrameRead;
    const std::function<void (bool)> onHeldBackChanged;
    PollWakeup wakeup;
};

//==============================================================================
/** Owns the "_out" FIFO and writes the queued frames to it, one at a time, in order. */
class FramedPipeConnection::WriterThread  : public juce::Thread
{
public:
    WriterThread (FramedPipeConnection& c, std::shared_ptr<CallbackGate> g, juce::String outputPath, int timeout)
        : juce::Thread ("Plug-in pipe writer"), connection (c), gate (std::move (g)),
          path (std::move (outputPath)), timeoutMs (timeout)
    {
    }

    ~WriterThread() override
    {
        signalThreadShouldExit();
        connection.writerWakeup->wake();
        stopThread (-1);
        closeOutput();
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            auto frame = connection.queue.pop (1000);

            if (! frame.has_value())
                continue;

            if (! deliver (*frame))
            {
                ++connection.framesDropped;
                continue;
            }

            const auto dropped = connection.framesDropped.load();

            if (dropped != dropsReported)
            {
                dropsReported = dropped;

                // The owner may have made good for these drops meanwhile, e.g. a plug-in heard just now
                // gets the whole state anyway; only drops it has not covered are worth a report.
                gate->post ([dropped] (FramedPipeConnection& c)
                {
                    if (dropped > c.dropsMadeGoodFor.load())
                        c.deliveryResumed();
                });
            }
        }
    }

private:
    /** Writes one whole frame within the time-out; false when it had to be dropped. */
    bool deliver (const juce::MemoryBlock& frame)
    {
        const auto deadline = millisecondsNow() + (juce::uint32) timeoutMs;

        for (bool firstAttempt = true;; firstAttempt = false)
        {
            if (threadShouldExit())
                return false;

            if (output < 0)
                output = openOwnFifo (path, O_WRONLY);    // fails at once while nobody reads "_out"

            if (output >= 0)
            {
                readerRetryMs = firstReaderRetryMs;

                // A frame of at most PIPE_BUF bytes is written whole or not at all, so the reader never
                // finds half a frame, even when this one is dropped. A reader that has gone makes it fail with
                // EPIPE: the process catches SIGPIPE from the start (the program's FailedWriteSignals).
                const auto written = ::write (output, frame.getData(), frame.getSize());

                if (written == (ssize_t) frame.getSize())
                {
                    // A reader that took this frame at once keeps up: from now on every frame is kept again.
                    if (firstAttempt)
                        connection.queue.setReplacing (false);

                    return true;
                }

                if (written >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                    closeOutput();
            }

            // Nobody reads, or the reader is behind: what waits meanwhile keeps only the latest of each subject.
            connection.queue.setReplacing (true);
            const auto now = millisecondsNow();

            if (now >= deadline)
                return false;

            const auto remaining = (int) (deadline - now);

            if (output >= 0)
            {
                connection.writerWakeup->wait (output, POLLOUT, remaining);
            }
            else
            {
                connection.writerSeeksReader = true;
                connection.writerWakeup->wait (-1, 0, juce::jmin (readerRetryMs, remaining));
                connection.writerSeeksReader = false;
                readerRetryMs = juce::jmin (readerRetryMs * 2, lastReaderRetryMs);
            }
        }
    }

    void closeOutput()
    {
        if (output >= 0)
            ::close (output);

        output = -1;
    }

    FramedPipeConnection& connection;
    const std::shared_ptr<CallbackGate> gate;
    const juce::String path;
    const int timeoutMs;
    int output = -1;
    int readerRetryMs = firstReaderRetryMs;
    juce::uint64 dropsReported = connection.dropsMadeGoodFor.load();
};

//==============================================================================
FramedPipeConnection::FramedPipeConnection (juce::uint32 magicNumber, int maxPayloadBytes, size_t maxWaitingFrames,
                                            int maxInboundPlaces)
    : magic (magicNumber), maxPayload (maxPayloadBytes), inbox (std::make_shared<MessageThreadInbox>()),
      writerWakeup (std::make_unique<PollWakeup>()),
      queue (maxWaitingFrames), inboundBacklog (std::make_shared<InboundBacklog> (maxInboundPlaces))
{
    inbox->startListening();
}

FramedPipeConnection::~FramedPipeConnection()
{
    disconnect();
    inbox->stopListening();
}

bool FramedPipeConnection::openPipe (const juce::String& pipePath, int readWriteTimeoutMs)
{
    const std::lock_guard<std::mutex> lock (stateLock);
    endSession();

    const auto inputPath = pipePath + "_in";

    // The descriptor held is kept unless the FIFO at the path is no longer the one it reads.
    if (inputDescriptor >= 0 && (pipePath != path || ! isFileAtPath (inputDescriptor, inputPath)))
    {
        inboundBacklog->watchPipe (-1);
        ::close (inputDescriptor);
        inputDescriptor = -1;
        seekMagic = false;
    }

    if (writer != nullptr && (pipePath != path || readWriteTimeoutMs != timeoutMs))
        stopWriter();

    if (inputDescriptor < 0)
    {
        // Read and write: the FIFO then always has a reader for the other end and never reports an end of file.
        inputDescriptor = openOwnFifo (inputPath, O_RDWR);

        if (inputDescriptor < 0)
            return false;

        // What the other end has written and the reader has not taken waits in the FIFO's buffer, 64 KiB
        // by default: thousands of small frames that would still arrive long after a peer held back by
        // the inbound backlog has stopped. One page keeps that short; the reader empties it at once
        // while it keeps up. A system that refuses leaves the default.
        fcntl (inputDescriptor, F_SETPIPE_SZ, inputFifoBytes);
        inboundBacklog->watchPipe (inputDescriptor);
    }

    path = pipePath;
    timeoutMs = readWriteTimeoutMs;

    if (writer == nullptr)
    {
        queue.reopen();
        writerGate = std::make_shared<CallbackGate> (*this, inbox);
        writer = std::make_unique<WriterThread> (*this, writerGate, path + "_out", timeoutMs);
        writer->startThread();
    }

    sessionGate = std::make_shared<CallbackGate> (*this, inbox);
    sessionGate->post ([] (FramedPipeConnection& c) { c.connectionMade(); });
    reader = std::make_unique<ReaderThread> (inputDescriptor, sessionGate, magic, maxPayload, timeoutMs,
                                             seekMagic, sessionRunning, inboundBacklog,
                                             [this] { frameReadFromPlugin(); },
                                             [this] (bool isHeldBack) { setHeldBack (isHeldBack); });
    sessionRunning = true;
    reader->startThread();
    return true;
}

void FramedPipeConnection::endSession()
{
    // A callback under way holds its gate's lock until it returns; callbacks never take the state lock,
    // so waiting for the gate here cannot deadlock.
    if (sessionGate != nullptr)
        sessionGate->close();

    if (reader != nullptr)
        reader->stop();

    reader.reset();
    sessionGate.reset();
    sessionRunning = false;
}

void FramedPipeConnection::frameReadFromPlugin()
{
    // The other end is there: a frame waiting for a reader of "_out" need not wait for the next retry.
    if (writerSeeksReader.load())
        writerWakeup->wake();
}

void FramedPipeConnection::setHeldBack (bool isHeldBack)
{
    // The owner hears of the end of a hold before the flag falls, so that whoever sees the flag clear
    // also sees what the owner made of it.
    if (isHeldBack)
        heldBack = true;

    readingHeldBack (isHeldBack);

    if (! isHeldBack)
        heldBack = false;
}

void FramedPipeConnection::stopWriter()
{
    if (writerGate != nullptr)
        writerGate->close();

    queue.close();
    writer.reset();
    writerGate.reset();
}

void FramedPipeConnection::disconnect()
{
    const std::lock_guard<std::mutex> lock (stateLock);
    endSession();
    stopWriter();

    inboundBacklog->watchPipe (-1);

    if (inputDescriptor >= 0)
        ::close (inputDescriptor);

    inputDescriptor = -1;
    path = {};
    seekMagic = false;
    forgetDroppedFrames();
}

bool FramedPipeConnection::isConnected() const
{
    return sessionRunning.load();
}

bool FramedPipeConnection::queueMessage (const juce::MemoryBlock& payload, juce::uint64 replaceKey)
{
    if (payload.getSize() + 8 > PIPE_BUF)
        return false;

    juce::MemoryOutputStream frame (payload.getSize() + 8);
    frame.writeInt ((int) magic);
    frame.writeInt ((int) payload.getSize());
    frame.write (payload.getData(), payload.getSize());

    if (queue.push (frame.getMemoryBlock(), replaceKey))
        return true;

    ++framesDropped;
    return false;
}

void FramedPipeConnection::forgetDroppedFrames()
{
    dropsMadeGoodFor = framesDropped.load();
}

size_t FramedPipeConnection::getNumWaitingFrames() const
{
    return queue.size();
}
