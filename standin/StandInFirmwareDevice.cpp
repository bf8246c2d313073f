/*
 * Plays the device end of the firmware flashing protocol for tests. The console's firmware hook
 * passes each command payload to handleCommand. Under one mutex, handleCommand logs the command
 * and applies any stall or refusal the test set up; otherwise answer builds the protocol's replies
 * and updates the stored image. The replies are then sent through the console after the lock is
 * released. The public setters and getters only take the same mutex and touch the shared Device,
 * and waitForFinish sleeps on a condition variable that handled commands notify. The Device lives
 * in a shared_ptr that the hook captures, so a command being handled keeps it alive while the
 * wrapper is destroyed.
 */
#include "standin/StandInFirmwareDevice.h"
#include "standin/StandInConsole.h"
#include "firmware/FirmwareProtocol.h"

#include <condition_variable>
#include <map>
#include <mutex>

/** The device's state, shared with the console's firmware hook so that a reply in progress may outlive the device object. */
class StandInFirmwareDevice::Device
{
public:
    explicit Device (StandInConsole& consoleToAnswerThrough) : console (consoleToAnswerThrough) {}

    void handleCommand (const std::vector<juce::uint8>& payload)
    {
        // An empty payload has no command byte, so it is dropped before being logged and never
        // shows in getCommands().
        if (payload.empty())
            return;

        // Replies are gathered here and sent only after the lock below is released, so the
        // console's sending never runs while the device's state is locked.
        std::vector<std::vector<juce::uint8>> replies;
        bool vanish = false;

        {
            std::lock_guard<std::mutex> sl (lock);
            const int command = payload[0];
            // For a block command, the index is the number of whole blocks already stored, which
            // is the block about to be stored. With 2 blocks stored, the next block is index 2,
            // and a refused block keeps that index when resent, so blockReceiveCounts counts
            // retries.
            const int blockIndex = command == FirmwareProtocol::blockCommand ? (int) (stored.getSize() / FirmwareProtocol::blockSize) : -1;

            commands.push_back ({ command, blockIndex });

            if (blockIndex >= 0)
                ++blockReceiveCounts[blockIndex];

            // Once a matching command arrives, stallCommand becomes anyCommand. Every later
            // command is still logged but left unanswered until stopStalling(). The early return
            // skips the notification, since finished is unchanged.
            if (stallCommand != noStall && (stallCommand == anyCommand || stallCommand == command))
            {
                stallCommand = anyCommand;
                return;
            }

            // A refusal needs both filters to match. Non-block commands carry blockIndex -1, so
            // they match only when refuseBlock is anyBlock. A refused block is not stored, so its
            // resend carries the same index.
            if (refusalsLeft > 0 && (refuseCommand == anyCommand || refuseCommand == command)
                && (refuseBlock == anyBlock || refuseBlock == blockIndex))
            {
                --refusalsLeft;
                replies.push_back ({ FirmwareProtocol::refuseReply });
            }
            else
            {
                answer (command, payload, replies, vanish);
            }
        }

        for (auto& reply : replies)
            console.sendFirmwareReply (reply);

        // Vanishing comes after the replies are sent, so the acknowledgement of the last block
        // goes out before the console's ports disappear.
        if (vanish)
            console.setPresent (false);

        // Wakes waitForFinish after each command that was not stalled; the waiter rechecks
        // finished itself under the lock.
        finishedChanged.notify_all();
    }

    /** Builds the replies to a command that is not refused or stalled; the lock is held. */
    void answer (int command, const std::vector<juce::uint8>& payload, std::vector<std::vector<juce::uint8>>& replies, bool& vanish)
    {
        const auto ack = std::vector<juce::uint8> { FirmwareProtocol::acknowledgeReply };

        switch (command)
        {
            case FirmwareProtocol::startCommand:
                // The start command needs the command byte plus two numbers of numberGroups bytes
                // each, size then CRC. A shorter start is ignored without any reply.
                if (payload.size() < 1 + 2 * FirmwareProtocol::numberGroups)
                    return;

                announcedSize = FirmwareProtocol::readNumber (payload.data() + 1);
                announcedCrc = FirmwareProtocol::readNumber (payload.data() + 1 + FirmwareProtocol::numberGroups);
                // A new start discards the bytes stored so far and the done and finish state, so a
                // restarted update stores from block 0 again.
                stored.reset();
                finished = false;
                doneReported = false;
                replies.push_back (ack);
                return;

            case FirmwareProtocol::blockCommand:
            {
                // A block of the wrong length gets no reply at all, unlike a block with a bad
                // checksum, which is refused.
                if (payload.size() != FirmwareProtocol::blockCommandSize - 1)
                    return;

                FirmwareProtocol::Block block;

                // The payload holds the command byte, then the checksum as a number of
                // numberGroups bytes, then each data byte spread over two payload bytes.
                for (size_t i = 0; i < block.size(); ++i)
                    block[i] = FirmwareProtocol::readDataByte (payload.data() + 1 + FirmwareProtocol::numberGroups + 2 * i);

                if (FirmwareProtocol::readNumber (payload.data() + 1) != FirmwareProtocol::getBlockChecksum (block))
                {
                    replies.push_back ({ FirmwareProtocol::refuseReply });
                    return;
                }

                stored.append (block.data(), block.size());
                replies.push_back (ack);

                // The test is equality, so the vanish fires on the block that brings the stored
                // count to vanishAfter; for example, with vanishAfter 3 it fires on the third
                // acknowledged block. A value of 0 turns it off.
                if (vanishAfter > 0 && (int) (stored.getSize() / FirmwareProtocol::blockSize) == vanishAfter)
                    vanish = true;

                return;
            }

            case FirmwareProtocol::endCommand:
                replies.push_back (ack);
                return;

            case FirmwareProtocol::crcQueryCommand:
            {
                // The CRC is computed over the bytes actually stored, not taken from the announced
                // values, so the host can compare it with the image it sent.
                auto crc = FirmwareProtocol::crc32 (stored.getData(), stored.getSize());

                if (wrongCrc)
                    crc ^= 0x00005A5Au;

                std::vector<juce::uint8> reply { FirmwareProtocol::crcReply };
                FirmwareProtocol::appendNumber (reply, crc);
                replies.push_back (reply);
                return;
            }

            case FirmwareProtocol::commitCommand:
                replies.push_back (ack);

                // With reportsDone false, only the acknowledgement goes out and doneReported stays
                // false, so a later finish command leaves finished false.
                if (! reportsDone)
                    return;

                for (auto progress : progressReports)
                    replies.push_back ({ FirmwareProtocol::progressReply, (juce::uint8) (progress & 0x7F), (juce::uint8) ((progress >> 7) & 0x7F) });

                replies.push_back ({ FirmwareProtocol::doneReply });
                doneReported = true;
                return;

            case FirmwareProtocol::finishCommand:
                // The finish command is never acknowledged. It marks the update finished only if
                // done was reported since the last start.
                finished = doneReported;
                return;

            default:
                return;
        }
    }

    // This value is kept distinct from anyCommand (-1), which stallAt uses to mean stalling at
    // once.
    static constexpr int noStall = -2;

    StandInConsole& console;

    mutable std::mutex lock;
    mutable std::condition_variable finishedChanged;
    // Holds every logged command in arrival order, including stalled and refused ones.
    std::vector<ReceivedCommand> commands;
    std::map<int, int> blockReceiveCounts;
    juce::MemoryBlock stored;
    juce::uint32 announcedSize = 0, announcedCrc = 0;
    bool finished = false, doneReported = false;

    int refusalsLeft = 0, refuseCommand = anyCommand, refuseBlock = anyBlock;
    bool wrongCrc = false;
    int stallCommand = noStall;
    int vanishAfter = 0;
    std::vector<int> progressReports { 0, 5000, 10000 };
    bool reportsDone = true;
};

//==============================================================================
StandInFirmwareDevice::StandInFirmwareDevice (StandInConsole& consoleToPlugInto)
    : console (consoleToPlugInto),
      device (std::make_shared<Device> (consoleToPlugInto))
{
    // The lambda holds its own shared_ptr to the Device rather than a pointer to this object, so a
    // command in progress can complete after the wrapper is gone.
    console.setFirmwareHandler ([d = device] (const std::vector<juce::uint8>& payload) { d->handleCommand (payload); });
}

StandInFirmwareDevice::~StandInFirmwareDevice()
{
    console.setFirmwareHandler ({});
}

void StandInFirmwareDevice::refuseNext (int count, int command, int blockIndex)
{
    std::lock_guard<std::mutex> sl (device->lock);
    // A new call replaces any refusal still pending, and a count of 0 cancels refusals.
    device->refusalsLeft = count;
    device->refuseCommand = command;
    device->refuseBlock = blockIndex;
}

void StandInFirmwareDevice::setReportWrongCrc (bool shouldReportWrongCrc)
{
    std::lock_guard<std::mutex> sl (device->lock);
    device->wrongCrc = shouldReportWrongCrc;
}

void StandInFirmwareDevice::stallAt (int command)
{
    std::lock_guard<std::mutex> sl (device->lock);
    device->stallCommand = command;
}

void StandInFirmwareDevice::stopStalling()
{
    std::lock_guard<std::mutex> sl (device->lock);
    device->stallCommand = Device::noStall;
}

void StandInFirmwareDevice::vanishAfterBlocks (int blockCount)
{
    std::lock_guard<std::mutex> sl (device->lock);
    device->vanishAfter = blockCount;
}

void StandInFirmwareDevice::setProgressReports (const std::vector<int>& reports)
{
    std::lock_guard<std::mutex> sl (device->lock);
    device->progressReports = reports;
}

void StandInFirmwareDevice::setReportsDone (bool shouldReportDone)
{
    std::lock_guard<std::mutex> sl (device->lock);
    device->reportsDone = shouldReportDone;
}

std::vector<StandInFirmwareDevice::ReceivedCommand> StandInFirmwareDevice::getCommands() const
{
    std::lock_guard<std::mutex> sl (device->lock);
    return device->commands;
}

int StandInFirmwareDevice::getBlockReceiveCount (int blockIndex) const
{
    std::lock_guard<std::mutex> sl (device->lock);
    const auto found = device->blockReceiveCounts.find (blockIndex);
    // A block that was never received reports 0 without adding an entry to the map.
    return found != device->blockReceiveCounts.end() ? found->second : 0;
}

juce::MemoryBlock StandInFirmwareDevice::getStoredImage() const
{
    std::lock_guard<std::mutex> sl (device->lock);
    return device->stored;
}

juce::uint32 StandInFirmwareDevice::getAnnouncedSize() const
{
    std::lock_guard<std::mutex> sl (device->lock);
    return device->announcedSize;
}

juce::uint32 StandInFirmwareDevice::getAnnouncedCrc() const
{
    std::lock_guard<std::mutex> sl (device->lock);
    return device->announcedCrc;
}

bool StandInFirmwareDevice::isFinished() const
{
    std::lock_guard<std::mutex> sl (device->lock);
    return device->finished;
}

bool StandInFirmwareDevice::waitForFinish (int timeoutMs) const
{
    std::unique_lock<std::mutex> sl (device->lock);
    // The predicate is checked under the lock before sleeping and after each wake, so a finish
    // that has already happened returns true at once.
    return device->finishedChanged.wait_for (sl, std::chrono::milliseconds (timeoutMs), [this] { return device->finished; });
}
