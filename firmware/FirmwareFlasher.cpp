/*
 * Runs a firmware update over the MIDI link as a state machine guarded by stateLock. loadImage
 * pads the image and fixes its CRC and block count. startUpdate starts a thread that sends the
 * start command and then checks reply time-outs. Replies come in through
 * firmwareUpdateMessageReceived, and each reply moves the state one step along: starting,
 * sendingBlocks, ending, crcQuery, committing, deviceFlashing, finishing, then idle, or failed on
 * a refusal limit, CRC mismatch or time-out. Callbacks to the user interface are posted to the
 * message thread and dropped once the flasher is destroyed.
 */
#include "firmware/FirmwareFlasher.h"
#include "firmware/FirmwareProtocol.h"

namespace
{
    // Three refusals of the same step fail the update: retryCount goes 0 to 1 to 2 with a resend
    // each time, and the third refusal fails it; any acknowledgement sets the count back to 0.
    constexpr int refusalsBeforeFailure = 3;
    // How often run checks the time-outs, so a time-out is noticed at most about this much after
    // its limit.
    constexpr int timeoutWatchPeriodMs = 50;
}

// An empty clock falls back to the wall clock in milliseconds; now() and waitingSince both use
// whichever clock is in place.
FirmwareFlasher::FirmwareFlasher (MidiController& linkToUse, std::function<juce::int64()> clockToUse)
    : juce::Thread ("FirmwareUpdateThread"),
      link (linkToUse),
      clock (clockToUse ? std::move (clockToUse) : [] { return juce::Time::currentTimeMillis(); })
{
    // Replies reach firmwareUpdateMessageReceived through this listener, which the destructor
    // removes.
    link.addListener (this);
}

FirmwareFlasher::~FirmwareFlasher()
{
    *alive = false;
    link.removeListener (this);

    {
        const juce::ScopedLock sl (stateLock);
        // Withdrawn under the lock, so a thread that has not yet reached
        // startFirmwareUpdateSequence starts nothing.
        startRequested = false;
    }

    // Every wait of the thread is bounded and the stop wakes it, so it ends soon; one held from running
    // on a busy machine is waited for, never killed.
    stopThread (-1);

    // Only a step still under way counts here, because startRequested was cleared above; the
    // watchdog that startFirmwareUpdateSequence suppressed is turned back on.
    if (isUpdating())
        link.watchdogSuppressed = false;
}

//==============================================================================
bool FirmwareFlasher::loadImage (const juce::MemoryBlock& fileData)
{
    const juce::ScopedLock sl (stateLock);

    // The image cannot change during an update, and the size limit applies to the image before
    // padding.
    if (isUpdating() || fileData.getSize() > FirmwareProtocol::maxImageSize)
        return false;

    image = fileData;
    // Padding comes before the CRC and the block count, so both cover the padded bytes that the
    // blocks carry.
    FirmwareProtocol::padImage (image);
    imageCrc = FirmwareProtocol::crc32 (image.getData(), image.getSize());
    totalBlocks = FirmwareProtocol::getNumBlocks (image.getSize());
    return true;
}

FirmwareFlasher::StartResult FirmwareFlasher::startUpdate()
{
    // Busy covers both a requested start that has not yet run and a step under way.
    if (isUpdating())
        return StartResult::busy;

    // A thread left from an update that has just ended only watches time-outs, in bounded waits; let it finish.
    stopThread (-1);

    {
        const juce::ScopedLock sl (stateLock);

        if (image.isEmpty())
            return StartResult::emptyImage;

        transferProgress = 0.0;

        // The update is under way from here on, although its thread may not run for a while on a busy machine.
        startRequested = true;
    }

    // The thread sends the start command, then watches time-outs until the update is no longer
    // under way.
    startThread (juce::Thread::Priority::normal);
    return StartResult::started;
}

void FirmwareFlasher::reset()
{
    {
        // Withdrawn first, so that a thread which has not yet run starts nothing once it does.
        const juce::ScopedLock sl (stateLock);
        startRequested = false;
    }

    stopThread (-1);

    {
        const juce::ScopedLock sl (stateLock);
        // The thread has stopped by now, so no reply handler or time-out check can race with
        // clearing the state.
        setFlashState (idle);
        currentBlock = 0;
        totalBlocks = 0;
        retryCount = 0;
        transferProgress = 0.0;
        deviceProgress = 0.0;
        image.reset();
        imageCrc = 0;
        failureReason = {};
    }

    link.watchdogSuppressed = false;
    link.resetState();
}

void FirmwareFlasher::stopSendingForGood()
{
    bool wasUpdating = false;

    {
        // Under the lock no reply is half handled: the finish command is either queued with the engine idle, or
        // not yet sent with the update running. Left idle, the engine takes no further step on any reply.
        const juce::ScopedLock sl (stateLock);
        wasUpdating = isUpdating();
        setFlashState (idle);
        startRequested = false;
    }

    // A finish command can be queued only when no update is running, since finishing sets idle
    // right after sending; it is sent now, before reset calls link.resetState.
    if (! wasUpdating)
        link.sendWaitingFramesNow();

    reset();
}

void FirmwareFlasher::checkReplyTimeout()
{
    const juce::ScopedLock sl (stateLock);
    const auto state = getFlashState();

    if (state == idle || state == failed)
        return;

    // Committing and device flashing get the longer limit. The message divides by 1000 as an
    // integer, so a limit of 2500 ms would read as 2 seconds.
    const auto limit = (state == committing || state == deviceFlashing) ? deviceFlashTimeoutMs : replyTimeoutMs;

    // waitingSince is restarted by each command sent, by the acknowledgement of the commit, and by
    // each progress report.
    if (now() - waitingSince > limit)
        handleUpdateFailure ("No reply from the device within " + juce::String (limit / 1000)
                             + " seconds in state: " + juce::String ((int) state));
}

//==============================================================================
bool FirmwareFlasher::isUpdating() const noexcept
{
    // startRequested covers the gap between startUpdate and the thread setting the starting state.
    return startRequested.load() || isStepUnderWay();
}

bool FirmwareFlasher::isStepUnderWay() const noexcept
{
    const auto state = flashState.load();
    return state != idle && state != failed;
}

size_t FirmwareFlasher::getImageSize() const
{
    const juce::ScopedLock sl (stateLock);
    return image.getSize();
}

juce::uint32 FirmwareFlasher::getImageCrc() const
{
    const juce::ScopedLock sl (stateLock);
    return imageCrc;
}

juce::uint64 FirmwareFlasher::getTotalBlocks() const
{
    const juce::ScopedLock sl (stateLock);
    return totalBlocks;
}

juce::uint64 FirmwareFlasher::getCurrentBlock() const
{
    const juce::ScopedLock sl (stateLock);
    return currentBlock;
}

int FirmwareFlasher::getRetryCount() const
{
    const juce::ScopedLock sl (stateLock);
    return retryCount;
}

juce::String FirmwareFlasher::getFailureReason() const
{
    const juce::ScopedLock sl (stateLock);
    return failureReason;
}

//==============================================================================
void FirmwareFlasher::run()
{
    startFirmwareUpdateSequence();

    // The loop ends once the state is idle or failed and no start is pending, or when the thread
    // is told to stop.
    while (! threadShouldExit() && isUpdating())
    {
        wait (timeoutWatchPeriodMs);
        checkReplyTimeout();
    }
}

void FirmwareFlasher::startFirmwareUpdateSequence()
{
    const auto outputOpen = link.isOutputOpen();
    const juce::ScopedLock sl (stateLock);

    // A reset, or the way out, made before this thread got to run has withdrawn the request.
    if (! startRequested.load() || threadShouldExit())
        return;

    if (! outputOpen)
    {
        // With the request cleared, isUpdating turns false and run's loop ends at once.
        startRequested = false;

        postToMessageThread ([] (FirmwareFlasher& flasher)
        {
            if (flasher.onWarning != nullptr)
                flasher.onWarning ("Error", "MIDI output not available");
        });
        return;
    }

    // The state is set before the request is cleared, so the update never looks over in between.
    setFlashState (starting);
    startRequested = false;
    retryCount = 0;
    currentBlock = 0;
    transferProgress = 0.0;
    deviceProgress = 0.0;
    failureReason = {};

    postToMessageThread ([] (FirmwareFlasher& flasher)
    {
        if (flasher.onDeviceBarVisibilityChanged != nullptr)
            flasher.onDeviceBarVisibilityChanged (false);
    });

    totalBlocks = FirmwareProtocol::getNumBlocks (image.getSize());
    link.resetState();
    // The watchdog stays suppressed until the done reply, a failure, a reset or destruction.
    link.watchdogSuppressed = true;
    processNextStep();
}

void FirmwareFlasher::processNextStep()
{
    switch (getFlashState())
    {
        case starting:
            sendSysExFirmwareCommand (FirmwareProtocol::buildStartCommand ((juce::uint32) image.getSize(), imageCrc));
            break;

        case sendingBlocks:
            // Once every block is acknowledged, the state moves to ending and the end command goes
            // out in the same step.
            if (currentBlock < totalBlocks)
            {
                sendSysExFirmwareCommand (FirmwareProtocol::buildBlockCommand (FirmwareProtocol::getBlock (image, currentBlock)));
                break;
            }

            setFlashState (ending);
            sendSysExFirmwareCommand (FirmwareProtocol::buildSimpleCommand (FirmwareProtocol::endCommand));
            break;

        case ending:
            sendSysExFirmwareCommand (FirmwareProtocol::buildSimpleCommand (FirmwareProtocol::endCommand));
            break;

        case crcQuery:
            sendSysExFirmwareCommand (FirmwareProtocol::buildSimpleCommand (FirmwareProtocol::crcQueryCommand));
            break;

        case committing:
            sendSysExFirmwareCommand (FirmwareProtocol::buildSimpleCommand (FirmwareProtocol::commitCommand));
            break;

        case finishing:
            sendSysExFirmwareCommand (FirmwareProtocol::buildSimpleCommand (FirmwareProtocol::finishCommand));

            postToMessageThread ([] (FirmwareFlasher& flasher)
            {
                if (flasher.onSuccess != nullptr)
                    flasher.onSuccess();
            });

            // Setting idle ends the update: isUpdating turns false, the thread's loop exits, and
            // later replies are ignored.
            transferProgress = 1.0;
            setFlashState (idle);
            break;

        case idle:
        case deviceFlashing:
        case failed:
        default:
            break;
    }
}

void FirmwareFlasher::sendSysExFirmwareCommand (const std::vector<juce::uint8>& command)
{
    link.sendRawMessage (command);
    // Every command sent restarts the reply clock that checkReplyTimeout measures.
    waitingSince = now();
}

//==============================================================================
void FirmwareFlasher::firmwareUpdateMessageReceived (const juce::uint8* payload, size_t length, juce::uint32 value)
{
    if (payload == nullptr || length == 0)
        return;

    const juce::ScopedLock sl (stateLock);

    // Replies with no update running (a device that talks late, or another program's update) change nothing;
    // nor do those that come before the start command has gone out.
    if (! isStepUnderWay())
        return;

    switch (payload[0])
    {
        case FirmwareProtocol::acknowledgeReply:
            onAckReceived();
            break;

        case FirmwareProtocol::refuseReply:
            onRefusalReceived();
            break;

        case FirmwareProtocol::crcReply:
            if (getFlashState() != crcQuery)
                break;

            // Only the low 16 bits are compared: a host CRC of 0x1234ABCD matches a device value
            // of 0x0000ABCD. The failure message shows both full values.
            if ((value & 0xFFFF) == (imageCrc & 0xFFFF))
            {
                retryCount = 0;
                setFlashState (committing);
                processNextStep();
            }
            else
            {
                handleUpdateFailure ("CRC mismatch: Host CRC = " + juce::String::toHexString (imageCrc)
                                     + ", Device CRC = " + juce::String::toHexString (value));
            }
            break;

        case FirmwareProtocol::doneReply:
            if (getFlashState() != deviceFlashing)
                break;

            retryCount = 0;
            setFlashState (finishing);
            // The watchdog comes back as soon as the device reports done, before the finish
            // command goes out.
            link.watchdogSuppressed = false;
            processNextStep();
            break;

        case FirmwareProtocol::progressReply:
            if (getFlashState() == deviceFlashing && length >= 3)
                onSubTransferProgress ((unsigned short) FirmwareProtocol::readProgress (payload, length));
            break;

        default:
            break;
    }
}

void FirmwareFlasher::onAckReceived()
{
    retryCount = 0;

    switch (getFlashState())
    {
        case starting:
            setFlashState (sendingBlocks);
            processNextStep();
            break;

        case sendingBlocks:
            ++currentBlock;
            // For example, the third acknowledgement out of 12 blocks gives 3 / 12 = 0.25.
            transferProgress = (double) currentBlock / (double) totalBlocks;
            processNextStep();
            break;

        case ending:
            setFlashState (crcQuery);
            processNextStep();
            break;

        case committing:
            setFlashState (deviceFlashing);
            // No command is sent while the device flashes. The clock restarts here, so the long
            // limit counts from the acknowledgement of the commit until a progress report or done
            // reply.
            waitingSince = now();

            postToMessageThread ([] (FirmwareFlasher& flasher)
            {
                if (flasher.onDeviceBarVisibilityChanged != nullptr)
                    flasher.onDeviceBarVisibilityChanged (true);
            });
            break;

        case idle:
        case crcQuery:
        case deviceFlashing:
        case finishing:
        case failed:
        default:
            break;
    }
}

void FirmwareFlasher::onRefusalReceived()
{
    if (retryCount++ < refusalsBeforeFailure - 1)
    {
        // Resends the command of the current step, and it restarts the reply clock.
        processNextStep();
        return;
    }

    handleUpdateFailure ("No acknowledgment received after " + juce::String (refusalsBeforeFailure)
                         + " retries in state: " + juce::String ((int) getFlashState()));
}

void FirmwareFlasher::onSubTransferProgress (unsigned short progress)
{
    // Progress comes in hundredths of a percent: 2500 becomes 0.25.
    const auto value = progress / 10000.0;
    deviceProgress = value;
    waitingSince = now();

    postToMessageThread ([value] (FirmwareFlasher& flasher)
    {
        if (flasher.onDeviceProgress != nullptr)
            flasher.onDeviceProgress (value);
    });
}

void FirmwareFlasher::handleUpdateFailure (const juce::String& reason)
{
    // Once failed, isStepUnderWay is false, so further replies are ignored and run's loop ends.
    setFlashState (failed);
    failureReason = reason;
    link.watchdogSuppressed = false;

    postToMessageThread ([reason] (FirmwareFlasher& flasher)
    {
        if (flasher.onWarning != nullptr)
            flasher.onWarning ("Firmware Update Failed", reason);
    });
}

void FirmwareFlasher::setFlashState (FlashState newState)
{
    flashState = newState;
}

juce::int64 FirmwareFlasher::now() const
{
    return clock();
}

void FirmwareFlasher::postToMessageThread (std::function<void (FirmwareFlasher&)> function)
{
    // The shared flag is captured by value, so it outlives the flasher; this is dereferenced only
    // while the flag is still true.
    juce::MessageManager::callAsync ([this, stillAlive = alive, function = std::move (function)]
    {
        if (*stillAlive)
            function (*this);
    });
}
