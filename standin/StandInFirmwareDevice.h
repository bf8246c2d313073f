#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class StandInConsole;

/**
    The firmware side of a stand-in console: the device end of the flashing protocol.

    It acknowledges the start command, each block whose checksum is right (storing its bytes), the end
    command and the commit; it answers the CRC query with the CRC of the bytes it stored; after the commit it
    reports its progress and then done; the finish command ends the update. A block with a wrong checksum
    is refused.

    Tests can make it refuse commands, report a wrong CRC, stall (stop answering) or vanish (its console's
    ports disappear) in the middle of an update. Replies are sent on the console's worker thread, at once.
    Every member function is thread safe.
*/
class StandInFirmwareDevice
{
public:
    static constexpr int anyCommand = -1;
    static constexpr int anyBlock = -1;

    /** One command as the device received it; blockIndex is the block it addressed, or -1. */
    struct ReceivedCommand
    {
        int command;
        int blockIndex;
    };

    /** Plugs into the console's firmware hook. */
    explicit StandInFirmwareDevice (StandInConsole& console);

    /** Unplugs from the console. */
    ~StandInFirmwareDevice();

    //==============================================================================
    /** Refuses the next `count` commands that match: a command number or anyCommand, and for block commands
        a block index or anyBlock. */
    void refuseNext (int count, int command = anyCommand, int blockIndex = anyBlock);

    /** true: the CRC report differs from the stored image's CRC in its low 16 bits. */
    void setReportWrongCrc (bool shouldReportWrongCrc);

    /** From the first command of this number on, the device stops answering anything; anyCommand stalls at once.
        stopStalling() lets it answer again. */
    void stallAt (int command);
    void stopStalling();

    /** After acknowledging this many blocks, the console's ports vanish (its power is cut mid-flash). */
    void vanishAfterBlocks (int blockCount);

    /** The progress values (ten-thousandths, up to 16383) reported after the commit, before done. */
    void setProgressReports (const std::vector<int>& reports);

    /** false: after the commit's acknowledgement the device reports neither progress nor done. */
    void setReportsDone (bool shouldReportDone);

    //==============================================================================
    /** Every firmware command received, in order. */
    std::vector<ReceivedCommand> getCommands() const;

    /** How many times the block with this index was received. */
    int getBlockReceiveCount (int blockIndex) const;

    /** The bytes of the acknowledged blocks, in order. */
    juce::MemoryBlock getStoredImage() const;

    /** The image size and CRC announced by the last start command. */
    juce::uint32 getAnnouncedSize() const;
    juce::uint32 getAnnouncedCrc() const;

    /** True once the finish command has arrived after a done report. */
    bool isFinished() const;

    /** Waits until the finish command has arrived or the time-out passes; returns isFinished(). */
    bool waitForFinish (int timeoutMs) const;

    class Device;

private:
    StandInConsole& console;
    std::shared_ptr<Device> device;

    JUCE_DECLARE_NON_COPYABLE (StandInFirmwareDevice)
};
