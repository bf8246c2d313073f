/*
 * Implements the byte-level flashing rules as stateless functions: padding the image and taking
 * its CRC-32, cutting it into 64-byte blocks with their checksum, and splitting numbers and data
 * bytes into 7-bit groups. The build functions put these together into command vectors that begin
 * with the message type. The read functions undo the encodings when reading replies.
 */
#include "firmware/FirmwareProtocol.h"

namespace
{
    // Built at compile time, so the CRC loop needs one table lookup per byte instead of eight
    // shift steps.
    struct Crc32Table
    {
        constexpr Crc32Table()
        {
            for (juce::uint32 i = 0; i < 256; ++i)
            {
                auto c = i;

                // Each step shifts right and folds in the polynomial whenever the bit shifted out
                // was 1.
                for (int bit = 0; bit < 8; ++bit)
                    c = (c & 1) != 0 ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);

                entries[i] = c;
            }
        }

        juce::uint32 entries[256] {};
    };

    constexpr Crc32Table crcTable;
}

void FirmwareProtocol::padImage (juce::MemoryBlock& image)
{
    // Example: 300 bytes leave a remainder of 44, so the image grows to 512 and bytes 300 to 511
    // become 0xFF.
    const auto remainder = image.getSize() % imageGranule;

    if (remainder != 0)
    {
        const auto oldSize = image.getSize();
        image.setSize (oldSize + imageGranule - remainder, false);
        // setSize is asked not to clear the new bytes, because this memset fills them.
        std::memset (static_cast<char*> (image.getData()) + oldSize, 0xFF, image.getSize() - oldSize);
    }
}

juce::uint32 FirmwareProtocol::crc32 (const void* data, size_t numBytes)
{
    // Empty input gets the same 0 the loop would give, since the start value and the final
    // inversion cancel out.
    if (numBytes == 0)
        return 0;

    auto crc = 0xFFFFFFFFu;
    auto* bytes = static_cast<const juce::uint8*> (data);

    for (size_t i = 0; i < numBytes; ++i)
        crc = crcTable.entries[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);

    return crc ^ 0xFFFFFFFFu;
}

juce::uint64 FirmwareProtocol::getNumBlocks (juce::uint64 imageSize)
{
    // Rounds up: 512 bytes give 8 blocks, and 65 bytes give 2.
    return (imageSize + blockSize - 1) / blockSize;
}

FirmwareProtocol::Block FirmwareProtocol::getBlock (const juce::MemoryBlock& image, juce::uint64 index)
{
    Block block;
    block.fill (0xFF);

    const auto start = index * blockSize;

    // A block past the end stays all 0xFF; a partial last block copies only the bytes that remain.
    if (start < image.getSize())
    {
        const auto count = (size_t) juce::jmin ((juce::uint64) blockSize, (juce::uint64) image.getSize() - start);
        std::memcpy (block.data(), static_cast<const char*> (image.getData()) + start, count);
    }

    return block;
}

juce::uint32 FirmwareProtocol::getBlockChecksum (const Block& block)
{
    juce::uint32 sum = 0;

    // Each 0xFF byte adds nothing, so an all-0xFF block sums to 0 and an all-zero block sums to 64
    // × 255 = 16320.
    for (auto b : block)
        sum += 255u - b;

    return sum;
}

void FirmwareProtocol::appendNumber (std::vector<juce::uint8>& bytes, juce::uint32 value)
{
    // Example: 300 gives the groups 44, 2, 0, 0, 0.
    bytes.push_back ((juce::uint8) (value & 0x7F));
    bytes.push_back ((juce::uint8) ((value >> 7) & 0x7F));
    bytes.push_back ((juce::uint8) ((value >> 14) & 0x7F));
    bytes.push_back ((juce::uint8) ((value >> 21) & 0x7F));
    // Only 4 bits remain after shifting by 28, so this group also stays below 0x80.
    bytes.push_back ((juce::uint8) (value >> 28));
}

juce::uint32 FirmwareProtocol::readNumber (const juce::uint8* groups)
{
    return (juce::uint32) (groups[0] & 0x7F)
         | (juce::uint32) (groups[1] & 0x7F) << 7
         | (juce::uint32) (groups[2] & 0x7F) << 14
         | (juce::uint32) (groups[3] & 0x7F) << 21
         | (juce::uint32) (groups[4] & 0x0F) << 28;
}

void FirmwareProtocol::appendDataByte (std::vector<juce::uint8>& bytes, juce::uint8 value)
{
    bytes.push_back ((juce::uint8) (value & 0x7F));
    bytes.push_back ((juce::uint8) (value >> 7));
}

juce::uint8 FirmwareProtocol::readDataByte (const juce::uint8* twoBytes)
{
    // Example: 0xC8 is sent as 0x48 then 1, and is read back as 0xC8.
    return (juce::uint8) ((twoBytes[0] & 0x7F) | ((twoBytes[1] & 0x01) << 7));
}

std::vector<juce::uint8> FirmwareProtocol::buildStartCommand (juce::uint32 imageSize, juce::uint32 imageCrc)
{
    std::vector<juce::uint8> bytes { messageType, startCommand };
    appendNumber (bytes, imageSize);
    appendNumber (bytes, imageCrc);
    return bytes;
}

std::vector<juce::uint8> FirmwareProtocol::buildBlockCommand (const Block& block)
{
    std::vector<juce::uint8> bytes;
    bytes.reserve (blockCommandSize);
    bytes.push_back (messageType);
    bytes.push_back (blockCommand);
    appendNumber (bytes, getBlockChecksum (block));

    for (auto b : block)
        appendDataByte (bytes, b);

    return bytes;
}

std::vector<juce::uint8> FirmwareProtocol::buildSimpleCommand (Command command)
{
    return { messageType, command };
}

int FirmwareProtocol::readProgress (const juce::uint8* payload, size_t length)
{
    if (payload == nullptr || length < 3)
        return -1;

    // Byte 0 is the reply code; for example, bytes 0x10 and 0x4E give 78 × 128 + 16 = 10000.
    return (payload[2] & 0x7F) * 128 + (payload[1] & 0x7F);
}

juce::String FirmwareProtocol::getImageTooLargeMessage()
{
    // Whole megabytes: 16 × 1024 × 1024 bytes gives 16.
    return "Firmware file is larger than " + juce::String ((int) (maxImageSize / (1024 * 1024))) + " MB";
}
