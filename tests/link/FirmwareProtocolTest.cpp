#include <gtest/gtest.h>

#include "firmware/FirmwareProtocol.h"

using Bytes = std::vector<juce::uint8>;

namespace
{
    juce::MemoryBlock imageOf (size_t size)
    {
        juce::MemoryBlock image (size);

        for (size_t i = 0; i < size; ++i)
            image[i] = (char) (i * 7 + 3);

        return image;
    }
}

struct PaddingCase { size_t size; size_t padded; };

class FirmwarePadding : public ::testing::TestWithParam<PaddingCase> {};

TEST_P (FirmwarePadding, FillsWithFFUpToAMultipleOf256)
{
    const auto original = imageOf (GetParam().size);
    auto image = original;
    FirmwareProtocol::padImage (image);

    ASSERT_EQ (image.getSize(), GetParam().padded);
    if (! original.isEmpty())
        EXPECT_EQ (std::memcmp (image.getData(), original.getData(), original.getSize()), 0);

    for (auto i = original.getSize(); i < image.getSize(); ++i)
        EXPECT_EQ ((juce::uint8) image[i], 0xFF) << i;

    EXPECT_EQ (FirmwareProtocol::getNumBlocks (image.getSize()), GetParam().padded / 64);
}

INSTANTIATE_TEST_SUITE_P (Table, FirmwarePadding, ::testing::Values (
    PaddingCase { 0, 0 }, PaddingCase { 1, 256 }, PaddingCase { 255, 256 }, PaddingCase { 256, 256 },
    PaddingCase { 257, 512 }, PaddingCase { 300, 512 }, PaddingCase { 1024, 1024 }));

TEST (FirmwareProtocol, Crc32IsTheStandardOne)
{
    const juce::String check ("123456789");
    const juce::String fox ("The quick brown fox jumps over the lazy dog");

    EXPECT_EQ (FirmwareProtocol::crc32 (check.toRawUTF8(), 9), 0xCBF43926u);
    EXPECT_EQ (FirmwareProtocol::crc32 (fox.toRawUTF8(), (size_t) fox.length()), 0x414FA339u);
    EXPECT_EQ (FirmwareProtocol::crc32 (nullptr, 0), 0u);
}

TEST (FirmwareProtocol, BlockChecksumCountsTheDistanceFromFF)
{
    FirmwareProtocol::Block block;
    block.fill (0xFF);
    EXPECT_EQ (FirmwareProtocol::getBlockChecksum (block), 0u);

    block.fill (0);
    EXPECT_EQ (FirmwareProtocol::getBlockChecksum (block), 16320u);

    const auto command = FirmwareProtocol::buildBlockCommand (block);
    EXPECT_EQ (Bytes (command.begin(), command.begin() + 7), (Bytes { 5, 2, 0x40, 0x7F, 0, 0, 0 }));
}

TEST (FirmwareProtocol, BlocksPastTheImageEndAreFilledWithFF)
{
    const auto image = imageOf (100);
    const auto block = FirmwareProtocol::getBlock (image, 1);

    EXPECT_EQ (block[0], (juce::uint8) image[64]);
    EXPECT_EQ (block[35], (juce::uint8) image[99]);
    EXPECT_EQ (block[36], 0xFF);
    EXPECT_EQ (block[63], 0xFF);
    EXPECT_EQ (FirmwareProtocol::getBlock (image, 2)[0], 0xFF);
}

struct NumberCase { juce::uint32 value; Bytes groups; };

class FirmwareNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P (FirmwareNumbers, TravelAsFiveGroupsLeastSignificantFirst)
{
    Bytes bytes;
    FirmwareProtocol::appendNumber (bytes, GetParam().value);
    EXPECT_EQ (bytes, GetParam().groups);
    EXPECT_EQ (FirmwareProtocol::readNumber (bytes.data()), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P (Table, FirmwareNumbers, ::testing::Values (
    NumberCase { 0, { 0, 0, 0, 0, 0 } },
    NumberCase { 512, { 0, 4, 0, 0, 0 } },
    NumberCase { 16320, { 0x40, 0x7F, 0, 0, 0 } },
    NumberCase { 0xCBF43926u, { 0x26, 0x72, 0x50, 0x5F, 0x0C } },
    NumberCase { 0xFFFFFFFFu, { 0x7F, 0x7F, 0x7F, 0x7F, 0x0F } }));

TEST (FirmwareProtocol, DataBytesTravelAsLowSevenBitsThenTheTopBit)
{
    for (int value : { 0, 0x7F, 0x80, 0xA5, 0xFF })
    {
        Bytes bytes;
        FirmwareProtocol::appendDataByte (bytes, (juce::uint8) value);
        EXPECT_EQ (bytes, (Bytes { (juce::uint8) (value & 0x7F), (juce::uint8) (value >> 7) }));
        EXPECT_EQ (FirmwareProtocol::readDataByte (bytes.data()), value);
    }
}

TEST (FirmwareProtocol, CommandsHaveTheirSizesAndOnlySevenBitBytes)
{
    auto image = imageOf (300);
    FirmwareProtocol::padImage (image);
    const auto crc = FirmwareProtocol::crc32 (image.getData(), image.getSize());

    const auto start = FirmwareProtocol::buildStartCommand ((juce::uint32) image.getSize(), crc);
    Bytes expectedStart { 5, 1, 0, 4, 0, 0, 0 };
    FirmwareProtocol::appendNumber (expectedStart, crc);
    EXPECT_EQ (start, expectedStart);

    const auto block = FirmwareProtocol::buildBlockCommand (FirmwareProtocol::getBlock (image, 4));
    EXPECT_EQ (block.size(), 135u);   // 138 with F0 7D ... F7

    for (auto b : block)
        EXPECT_LT (b, 0x80);

    for (auto command : { FirmwareProtocol::endCommand, FirmwareProtocol::crcQueryCommand,
                          FirmwareProtocol::commitCommand, FirmwareProtocol::finishCommand })
        EXPECT_EQ (FirmwareProtocol::buildSimpleCommand (command), (Bytes { 5, (juce::uint8) command }));
}

TEST (FirmwareProtocol, ProgressNeedsTwoBytesAfterTheCode)
{
    const Bytes full { 9, 0x7F, 0x7F };
    const Bytes half { 9, 0x10, 0x27 };

    EXPECT_EQ (FirmwareProtocol::readProgress (full.data(), 3), 16383);
    EXPECT_EQ (FirmwareProtocol::readProgress (half.data(), 3), 0x27 * 128 + 0x10);
    EXPECT_EQ (FirmwareProtocol::readProgress (full.data(), 2), -1);
}
