#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/**
    The byte-level rules of flashing firmware over the hardware link, shared by the host's flashing engine
    and the stand-in device: image padding, the image CRC-32, 64-byte blocks with their checksum, and the
    encodings that keep every byte of a firmware message below 0x80.

    Commands are built as the type byte followed by the payload, ready for MidiController::sendRawMessage.
*/
class FirmwareProtocol
{
public:
    /** The hardware message type that carries firmware commands and replies. */
    static constexpr juce::uint8 messageType = 5;

    /** Commands from the host. */
    enum Command : juce::uint8
    {
        startCommand    = 1,
        blockCommand    = 2,
        endCommand      = 3,
        crcQueryCommand = 4,
        commitCommand   = 6,
        finishCommand   = 8
    };

    /** Reply codes from the device (the first payload byte of a firmware reply). */
    enum Reply : juce::uint8
    {
        crcReply         = 5,
        doneReply        = 7,
        progressReply    = 9,
        refuseReply      = 0x1F,
        acknowledgeReply = 0x79
    };

    static constexpr size_t blockSize = 64;
    static constexpr size_t imageGranule = 256;

    /** The largest image the host flashes: far above any image the hardware holds, even as Intel HEX text,
        and small enough that reading a wrong file or an endless download cannot exhaust memory or disk. */
    static constexpr size_t maxImageSize = 16 * 1024 * 1024;

    /** "Firmware file is larger than 16 MB": what the page and the downloader say of a larger image. */
    static juce::String getImageTooLargeMessage();
    static constexpr int numberGroups = 5;

    /** Bytes of a block command: type, command, checksum groups, then two bytes per data byte. */
    static constexpr size_t blockCommandSize = 2 + numberGroups + 2 * blockSize;

    using Block = std::array<juce::uint8, blockSize>;

    //==============================================================================
    /** Appends 0xFF bytes up to the next multiple of 256; an empty image stays empty. */
    static void padImage (juce::MemoryBlock& image);

    /** The standard CRC-32 (zlib, PNG): reflected polynomial 0xEDB88320, start 0xFFFFFFFF, final inversion. */
    static juce::uint32 crc32 (const void* data, size_t numBytes);

    /** Number of 64-byte blocks that cover an image of this size. */
    static juce::uint64 getNumBlocks (juce::uint64 imageSize);

    /** Block i of the image; bytes past the image's end are 0xFF. */
    static Block getBlock (const juce::MemoryBlock& image, juce::uint64 index);

    /** The sum of (255 - b) over the block's bytes. */
    static juce::uint32 getBlockChecksum (const Block& block);

    //==============================================================================
    /** Appends a 32-bit number as five 7-bit groups, least significant first (the fifth holds the top 4 bits). */
    static void appendNumber (std::vector<juce::uint8>& bytes, juce::uint32 value);

    /** Reads five groups written by appendNumber. */
    static juce::uint32 readNumber (const juce::uint8* groups);

    /** Appends a data byte as its low 7 bits, then its top bit. */
    static void appendDataByte (std::vector<juce::uint8>& bytes, juce::uint8 value);

    /** Reads a data byte written by appendDataByte. */
    static juce::uint8 readDataByte (const juce::uint8* twoBytes);

    //==============================================================================
    /** Start: the padded image size and the image CRC. */
    static std::vector<juce::uint8> buildStartCommand (juce::uint32 imageSize, juce::uint32 imageCrc);

    /** Block: the block's checksum and its 64 data bytes. */
    static std::vector<juce::uint8> buildBlockCommand (const Block& block);

    /** A command without parameters (end, CRC query, commit, finish). */
    static std::vector<juce::uint8> buildSimpleCommand (Command command);

    /** A device progress reply's value (0 to 16383 ten-thousandths) from its two 7-bit bytes after the code. */
    static int readProgress (const juce::uint8* payload, size_t length);
};
