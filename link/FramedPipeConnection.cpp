#include "FramedPipeConnection.h"

/** Lets queued callbacks reach the connection only while the pipe they came from is still its pipe. */
class FramedPipeConnection::CallbackGate  : public std::enable_shared_from_this<CallbackGate>
{
public:
    explicit CallbackGate (FramedPipeConnection& c) : connection (c) {}

    template <typename Fn>
    void post (Fn&& fn)
    {
        juce::MessageManager::callAsync ([self = shared_from_this(), fn = std::forward<Fn> (fn)]
        {
            const juce::ScopedLock sl (self->lock);

            if (self->open)
                fn (self->connection);
        });
    }

    /** Once this returns, no callback of this gate runs or will run. */
    void close()
    {
        const juce::ScopedLock sl (lock);
        open = false;
    }

private:
    FramedPipeConnection& connection;
    juce::CriticalSection lock;
    bool open = true;
};

/** Reads frames from one pipe until it fails or is told to stop. */
class FramedPipeConnection::ReaderThread  : public juce::Thread
{
public:
    ReaderThread (juce::NamedPipe& p, std::shared_ptr<CallbackGate> g, juce::uint32 m, int maxBytes, int timeout)
        : juce::Thread ("Plug-in pipe reader"), pipe (p), gate (std::move (g)), magic (m), maxPayload (maxBytes), timeoutMs (timeout)
    {
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            juce::uint8 header[8];

            if (pipe.read (header, (int) sizeof (header), timeoutMs) != (int) sizeof (header)
                 || juce::ByteOrder::littleEndianInt (header) != magic)
                break;

            const auto length = juce::ByteOrder::littleEndianInt (header + 4);

            if (length > (juce::uint32) maxPayload)
                break;

            // JUCE's own reader delivers no empty frame, so one must not count as a message here either.
            if (length == 0)
                continue;

            juce::MemoryBlock payload ((size_t) length);

            if (pipe.read (payload.getData(), (int) length, timeoutMs) != (int) length)
                break;

            if (threadShouldExit())
                return;

            gate->post ([payload] (FramedPipeConnection& c) { c.messageReceived (payload); });
        }

        if (! threadShouldExit())
            gate->post ([] (FramedPipeConnection& c) { c.connectionLost(); });
    }

private:
    juce::NamedPipe& pipe;
    const std::shared_ptr<CallbackGate> gate;
    const juce::uint32 magic;
    const int maxPayload, timeoutMs;
};

//==============================================================================
FramedPipeConnection::FramedPipeConnection (juce::uint32 magicNumber, int maxPayloadBytes)
    : magic (magicNumber), maxPayload (maxPayloadBytes)
{
}

FramedPipeConnection::~FramedPipeConnection()
{
    disconnect();
}

bool FramedPipeConnection::createPipe (const juce::String& pipeName, int readWriteTimeoutMs, bool mustNotExist)
{
    disconnect();

    auto newPipe = std::make_unique<juce::NamedPipe>();

    if (! newPipe->createNewPipe (pipeName, mustNotExist))
        return false;

    const juce::ScopedWriteLock sl (pipeLock);
    pipe = std::move (newPipe);
    timeoutMs = readWriteTimeoutMs;
    gate = std::make_shared<CallbackGate> (*this);
    gate->post ([] (FramedPipeConnection& c) { c.connectionMade(); });
    reader = std::make_unique<ReaderThread> (*pipe, gate, magic, maxPayload, timeoutMs);
    reader->startThread();
    return true;
}

void FramedPipeConnection::disconnect()
{
    std::shared_ptr<CallbackGate> oldGate;

    {
        const juce::ScopedReadLock sl (pipeLock);

        if (reader != nullptr)
            reader->signalThreadShouldExit();

        // Closing makes a pending read or pipe open give up at once.
        if (pipe != nullptr)
            pipe->close();

        oldGate = gate;
    }

    // Outside the pipe lock: a callback holding the gate may be sending.
    if (oldGate != nullptr)
        oldGate->close();

    const juce::ScopedWriteLock sl (pipeLock);

    if (reader != nullptr)
        reader->stopThread (-1);

    reader.reset();
    pipe.reset();
    gate.reset();
}

bool FramedPipeConnection::isConnected() const
{
    const juce::ScopedReadLock sl (pipeLock);
    return pipe != nullptr && pipe->isOpen() && reader != nullptr && reader->isThreadRunning();
}

bool FramedPipeConnection::sendMessage (const juce::MemoryBlock& payload)
{
    juce::MemoryOutputStream frame (payload.getSize() + 8);
    frame.writeInt ((int) magic);
    frame.writeInt ((int) payload.getSize());
    frame.write (payload.getData(), payload.getSize());

    const juce::ScopedReadLock sl (pipeLock);

    if (pipe == nullptr)
        return false;

    const auto size = (int) frame.getDataSize();
    return pipe->write (frame.getData(), size, timeoutMs) == size;
}
