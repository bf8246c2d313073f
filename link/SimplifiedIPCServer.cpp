#include "SimplifiedIPCServer.h"
#include "IpcMessageCodec.h"
#include "Protocol.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <thread>

namespace
{
    constexpr juce::uint32 frameMagic = 0xF9CA1234;
    constexpr juce::int64 aliveWindowMs = 4999;
    constexpr juce::int64 silenceLimitMs = 5001;
    constexpr int tickIntervalMs = 1000;
    constexpr int reopenDelayMs = 100;
    constexpr int staleFifoRemovalPauseMs = 50;

    bool isOwnFifo (const struct stat& info)
    {
        return S_ISFIFO (info.st_mode) && info.st_uid == geteuid();
    }

    /** Makes sure a FIFO of ours, readable and writable only by us, sits at the path. Anything else found
        there (another user's file, a symbolic link, a plain file) is left alone and refused, because the
        link would otherwise let whoever controls that file drive the console. */
    bool prepareFifo (const juce::String& path)
    {
        const auto* name = path.toRawUTF8();
        struct stat info;

        if (lstat (name, &info) != 0)
        {
            if (errno != ENOENT || (mkfifo (name, 0600) != 0 && errno != EEXIST) || lstat (name, &info) != 0)
                return false;
        }

        if (! isOwnFifo (info))
            return false;

        return (info.st_mode & 0077) == 0 || chmod (name, 0600) == 0;
    }

    /** Removes a FIFO left by an earlier run; files that are not our FIFOs are not touched. */
    void removeStaleFifo (const juce::String& path)
    {
        struct stat info;

        if (lstat (path.toRawUTF8(), &info) == 0 && isOwnFifo (info))
            unlink (path.toRawUTF8());
    }

    /** The argument as an integer; arguments of any other kind count as 0. */
    juce::int64 intArgument (const juce::OSCMessage& message, int index)
    {
        const auto& argument = message[index];
        return argument.isInt32() ? argument.getInt32() : 0;
    }

    /** Reads an integer argument into a field; false when the value does not fit the field's range. */
    template <typename Field>
    bool readField (const juce::OSCMessage& message, int index, Field& field)
    {
        const auto value = intArgument (message, index);

        if (value < (juce::int64) std::numeric_limits<Field>::min() || value > (juce::int64) std::numeric_limits<Field>::max())
            return false;

        field = (Field) value;
        return true;
    }

    /** The key under which a waiting message is replaced by a newer one of the same kind and subject. */
    enum class MessageKind : juce::uint64 { mode = 1, fader, cut, objects, config, twoValueHeartbeat, fourValueHeartbeat };

    juce::uint64 replaceKey (MessageKind kind, juce::uint64 zone = 0, juce::uint64 subject = 0)
    {
        return ((juce::uint64) kind << 40) | (zone << 32) | subject;
    }

    /** Reads a 16-bit field that may arrive signed (-1) or unsigned (65535); false when it has more than 16 bits. */
    bool readChannelBits (const juce::OSCMessage& message, int index, juce::uint16& bits)
    {
        const auto value = intArgument (message, index);

        if (value < std::numeric_limits<juce::int16>::min() || value > std::numeric_limits<juce::uint16>::max())
            return false;

        bits = (juce::uint16) (value & 0xFFFF);
        return true;
    }
}

//==============================================================================
SimplifiedIPCServer::SimplifiedIPCServer (std::function<juce::int64()> clockToUse)
    : FramedPipeConnection (frameMagic, maxFramePayloadBytes, maxWaitingMessages, maxPluginBacklog),
      clock (std::move (clockToUse)),
      pipePath (getPipePath())
{
}

SimplifiedIPCServer::~SimplifiedIPCServer()
{
    stopTimer();

    {
        const std::lock_guard<std::mutex> openLock (openMutex);
        const std::lock_guard<std::mutex> taskLock (taskMutex);
        shuttingDown = true;
        taskCondition.notify_all();
    }

    std::unique_lock<std::mutex> taskLock (taskMutex);
    taskCondition.wait (taskLock, [this] { return runningTasks == 0; });
    taskLock.unlock();

    // Ends a write still waiting for a reader, then takes the FIFOs away, as a pipe of JUCE's does.
    disconnect();
    removeStaleFifo (pipePath + "_in");
    removeStaleFifo (pipePath + "_out");
}

void SimplifiedIPCServer::setListener (Listener* newListener)
{
    listener = newListener;
}

juce::String SimplifiedIPCServer::getPipePath()
{
    const auto name = juce::SystemStats::getEnvironmentVariable ("BRISVANE_IPC_PIPE", {});
    return "/tmp/" + (name.isNotEmpty() ? name : juce::String (defaultPipeName));
}

void SimplifiedIPCServer::startServer()
{
    startTimer (tickIntervalMs);
    launchOpen (0, true);
}

bool SimplifiedIPCServer::isPluginAlive() const
{
    return connected.load() && (isReadingHeldBack() || clock() - lastMessageTime.load() <= aliveWindowMs);
}

bool SimplifiedIPCServer::isOpening() const
{
    return pipeState.load() == PipeState::opening;
}

//==============================================================================
void SimplifiedIPCServer::launchTask (std::function<void()> task)
{
    {
        const std::lock_guard<std::mutex> lock (taskMutex);

        if (shuttingDown)
            return;

        ++runningTasks;
    }

    // A detached std::thread rather than juce::Thread::launch, whose self-deleting thread object can be
    // destroyed while the launching call still holds its lock. The count keeps the server alive until
    // every task has finished.
    auto finished = [this]
    {
        const std::lock_guard<std::mutex> lock (taskMutex);
        --runningTasks;
        taskCondition.notify_all();
    };

    try
    {
        std::thread ([task = std::move (task), finished]
        {
            task();
            finished();
        }).detach();
    }
    catch (const std::system_error&)
    {
        finished();
    }
}

bool SimplifiedIPCServer::waitUnlessShuttingDown (int milliseconds)
{
    std::unique_lock<std::mutex> lock (taskMutex);
    return taskCondition.wait_for (lock, std::chrono::milliseconds (milliseconds), [this] { return shuttingDown; });
}

bool SimplifiedIPCServer::preparePipe()
{
    const std::lock_guard<std::mutex> openLock (openMutex);

    {
        const std::lock_guard<std::mutex> taskLock (taskMutex);

        if (shuttingDown)
            return false;
    }

    // A re-open finds the FIFOs it made and goes on with them: a plug-in that holds them stays connected.
    return prepareFifo (pipePath + "_in")
        && prepareFifo (pipePath + "_out")
        && openPipe (pipePath, pipeTimeoutMs);
}

void SimplifiedIPCServer::launchOpen (int delayMs, bool removeStaleFifos)
{
    pipeState = PipeState::opening;

    launchTask ([this, delayMs, removeStaleFifos]
    {
        if (removeStaleFifos)
        {
            removeStaleFifo (pipePath + "_in");
            removeStaleFifo (pipePath + "_out");

            if (waitUnlessShuttingDown (staleFifoRemovalPauseMs))
                return;
        }

        if (delayMs > 0 && waitUnlessShuttingDown (delayMs))
            return;

        pipeState = preparePipe() ? PipeState::open : PipeState::failed;
    });
}

//==============================================================================
void SimplifiedIPCServer::connectionMade()
{
    sendTwoZeroHeartbeat();
}

void SimplifiedIPCServer::connectionLost()
{
    if (connected.load())
        setConnected (false);

    launchOpen (reopenDelayMs, false);
}

void SimplifiedIPCServer::deliveryResumed()
{
    // A plug-in that is not present gets the whole state when it is next heard.
    if (connected.load() && listener != nullptr)
        listener->pluginNeedsResync();
}

void SimplifiedIPCServer::messageReceived (const juce::MemoryBlock& payload)
{
    lastMessageTime = clock();

    if (! connected.load())
        setConnected (true);

    try
    {
        decodeAndDispatch (payload);
    }
    catch (...)
    {
        // A frame that cannot be handled is dropped; the next one is handled as usual.
    }
}

void SimplifiedIPCServer::timerCallback()
{
    if (pipeState.load() == PipeState::failed)
        launchOpen (0, false);

    if (! connected.load())
        return;

    sendTwoZeroHeartbeat();

    if (! isReadingHeldBack() && clock() - lastMessageTime.load() >= silenceLimitMs)
        setConnected (false);
}

void SimplifiedIPCServer::readingHeldBack (bool isHeldBack)
{
    // Whatever the plug-in sent meanwhile, its heartbeats among them, waited in the pipe behind frames
    // the program had not yet taken; the silence is counted again from when the reading resumes.
    if (! isHeldBack)
        lastMessageTime = clock();
}

void SimplifiedIPCServer::setConnected (bool isConnected)
{
    connected = isConnected;

    // A plug-in just heard gets the whole state anyway, which makes good for anything dropped before.
    if (isConnected)
        forgetDroppedFrames();

    if (listener != nullptr)
        listener->oscConnectionChanged (isConnected);
}

//==============================================================================
void SimplifiedIPCServer::decodeAndDispatch (const juce::MemoryBlock& payload)
{
    const auto decoded = IpcMessageCodec::decode (payload.getData(), payload.getSize());

    if (! decoded.has_value())
        return;

    const auto& message = *decoded;
    const auto address = message.getAddressPattern().toString();
    const auto count = message.size();

    // The first equal address decides; with too few arguments the frame has no further effect.
    if (address == Protocol::CMD_MODE)
    {
        juce::uint8 zone, mode;
        juce::uint16 channelBits;

        // The channel is a 16-bit field read as signed: a plug-in that sends "all channels" as 65535 means -1.
        if (count >= 3 && readField (message, 0, zone) && readChannelBits (message, 1, channelBits) && readField (message, 2, mode)
             && listener != nullptr)
            listener->pluginCommandMode (zone, (juce::int16) channelBits, mode);
    }
    else if (address == Protocol::READ_FADER)
    {
        juce::uint8 zone, bank, mask;
        juce::uint16 levels[8];

        if (count < 11 || ! readField (message, 0, zone) || ! readField (message, 1, bank) || ! readField (message, 2, mask))
            return;

        for (int i = 0; i < 8; ++i)
            if (! readField (message, 3 + i, levels[i]))
                return;

        if (listener != nullptr)
            listener->pluginReadFader (zone, bank, mask, levels);
    }
    else if (address == Protocol::READ_CUT)
    {
        juce::uint8 zone, bank, bits;

        if (count >= 3 && readField (message, 0, zone) && readField (message, 1, bank) && readField (message, 2, bits)
             && listener != nullptr)
            listener->pluginReadCut (zone, bank, bits);
    }
    else if (address == Protocol::READ_OBJECTS)
    {
        juce::uint8 channel;
        juce::uint16 objects;

        if (count >= 2 && readField (message, 0, channel) && readField (message, 1, objects) && listener != nullptr)
            listener->pluginReadObjects (channel, objects);
    }
    else if (address == Protocol::CMD_CONFIG)
    {
        juce::uint8 registerNumber;

        if (count >= 2 && readField (message, 0, registerNumber) && listener != nullptr)
            listener->pluginCommandConfig (registerNumber, (juce::uint32) intArgument (message, 1));
    }
    else if (address == Protocol::CMD_TRANSPORT)
    {
        if (count >= 1 && listener != nullptr)
            listener->pluginCommandTransport (intArgument (message, 0) != 0);
    }
    else if (address == Protocol::HEARTBEAT_MSG)
    {
        lastMessageTime = clock();
    }
}

//==============================================================================
void SimplifiedIPCServer::sendOSCMessage (const juce::OSCMessage& message)
{
    queueOSCMessage (message, 0);
}

void SimplifiedIPCServer::queueOSCMessage (const juce::OSCMessage& message, juce::uint64 key)
{
    try
    {
        const auto payload = IpcMessageCodec::encode (message);

        if (! payload.isEmpty())
            queueMessage (payload, key);
    }
    catch (...)
    {
        // A send that fails is lost, like one the plug-in never reads.
    }
}

void SimplifiedIPCServer::sendTwoZeroHeartbeat()
{
    queueOSCMessage (juce::OSCMessage (juce::OSCAddressPattern (Protocol::HEARTBEAT_MSG), (juce::int32) 0, (juce::int32) 0),
                     replaceKey (MessageKind::twoValueHeartbeat));
}

void SimplifiedIPCServer::sendZoneModeState (juce::uint8 zone, juce::uint8 channel, juce::uint8 mode)
{
    if (isPluginAlive() && zone <= 4 && channel <= 95)
        queueOSCMessage (juce::OSCMessage (juce::OSCAddressPattern (Protocol::STATE_MODE),
                                           (juce::int32) zone, (juce::int32) channel, (juce::int32) mode),
                         replaceKey (MessageKind::mode, zone, channel));
}

void SimplifiedIPCServer::sendZoneFaderState (juce::uint8 zone, juce::uint8 channel, juce::uint16 level)
{
    if (isPluginAlive() && (zone == 0 || zone == 2) && channel < 96)
        queueOSCMessage (juce::OSCMessage (juce::OSCAddressPattern (Protocol::STATE_FADER),
                                           (juce::int32) zone, (juce::int32) channel, (juce::int32) level),
                         replaceKey (MessageKind::fader, zone, channel));
}

void SimplifiedIPCServer::sendZoneCutState (juce::uint8 zone, juce::uint8 channel, bool cut)
{
    if (isPluginAlive() && (zone == 1 || zone == 3) && channel < 96)
        queueOSCMessage (juce::OSCMessage (juce::OSCAddressPattern (Protocol::STATE_CUT),
                                           (juce::int32) zone, (juce::int32) channel, (juce::int32) (cut ? 1 : 0)),
                         replaceKey (MessageKind::cut, zone, channel));
}

void SimplifiedIPCServer::sendObjectsState (juce::uint8 channel, juce::uint16 objects)
{
    if (isPluginAlive() && channel <= 95)
        queueOSCMessage (juce::OSCMessage (juce::OSCAddressPattern (Protocol::STATE_OBJECTS),
                                           (juce::int32) channel, (juce::int32) objects),
                         replaceKey (MessageKind::objects, 0, channel));
}

void SimplifiedIPCServer::sendConfigState (juce::uint8 registerNumber, juce::uint32 value)
{
    if (isPluginAlive())
        queueOSCMessage (juce::OSCMessage (juce::OSCAddressPattern (Protocol::STATE_CONFIG),
                                           (juce::int32) registerNumber, (juce::int32) value),
                         replaceKey (MessageKind::config, 0, registerNumber));
}

void SimplifiedIPCServer::sendHeartbeatToPlugin (int systemType, int channelCount, bool hardwareConnected, bool latchMode)
{
    queueOSCMessage (juce::OSCMessage (juce::OSCAddressPattern (Protocol::HEARTBEAT_MSG),
                                       (juce::int32) systemType, (juce::int32) channelCount,
                                       (juce::int32) (hardwareConnected ? 1 : 0), (juce::int32) (latchMode ? 1 : 0)),
                     replaceKey (MessageKind::fourValueHeartbeat));
}
