/*
 * Checks IpcMessageCodec's byte layout in both directions. A message is laid out as the address
 * with its NUL, a 4-byte little-endian argument count, then for each argument a tag byte ('i', 'f'
 * or 's') followed by a 4-byte little-endian value or NUL-terminated text, with no padding. encode
 * gives an empty block for arguments it cannot carry. decode forgives truncated values and
 * trailing bytes. It drops bad addresses, missing or unknown tags, counts above 1000 and text that
 * is not valid UTF-8. The helpers build payloads and turn decode results into comparable strings.
 */
#include <gtest/gtest.h>
#include "link/IpcMessageCodec.h"
#include "link/Protocol.h"

namespace
{
    // Appends one byte per value, the first byte of the int in memory, which is its low byte on a
    // little-endian machine.
    juce::MemoryBlock bytes (std::initializer_list<int> values)
    {
        juce::MemoryBlock block;

        for (auto v : values)
            block.append (&v, 1);

        return block;
    }

    juce::MemoryBlock hex (const char* text)
    {
        juce::MemoryBlock block;
        block.loadFromHexString (text);
        return block;
    }

    std::optional<juce::OSCMessage> decodeHex (const char* text)
    {
        const auto block = hex (text);
        return IpcMessageCodec::decode (block.getData(), block.getSize());
    }

    /** The decoded message as "address i:1 f:0.5 s:x", or "dropped". */
    juce::String describe (const std::optional<juce::OSCMessage>& message)
    {
        if (! message.has_value())
            return "dropped";

        auto text = message->getAddressPattern().toString();

        // Any argument that is neither int32 nor float32 is printed as text, with an "s:" prefix.
        for (const auto& argument : *message)
        {
            if (argument.isInt32())         text << " i:" << argument.getInt32();
            else if (argument.isFloat32())  text << " f:" << argument.getFloat32();
            else                            text << " s:" << argument.getString();
        }

        return text;
    }
}

TEST (IpcMessageCodec, HeartbeatEncodesToTheDocumentedEighteenBytes)
{
    // 18 bytes: "/hb" plus NUL is 4, the count 2 is 4, and two arguments of a tag plus 4 bytes
    // each are 10.
    const juce::OSCMessage hb (juce::OSCAddressPattern (Protocol::HEARTBEAT_MSG), (juce::int32) 0, (juce::int32) 0);

    EXPECT_EQ (IpcMessageCodec::encode (hb),
               bytes ({ 0x2F, 0x68, 0x62, 0x00, 0x02, 0x00, 0x00, 0x00,
                        0x69, 0x00, 0x00, 0x00, 0x00, 0x69, 0x00, 0x00, 0x00, 0x00 }));
}

TEST (IpcMessageCodec, EncodesEveryArgumentKindWithoutPadding)
{
    const juce::OSCMessage message (juce::OSCAddressPattern ("/state/fader"),
                                    (juce::int32) -2, 1.5f, juce::String ("ab"));

    // The 12-character address plus NUL is 13 bytes, not padded to 16. -2 is FE FF FF FF, 1.5f
    // (0x3FC00000) is 00 00 C0 3F, and "ab" ends in a NUL.
    EXPECT_EQ (IpcMessageCodec::encode (message),
               hex ("2F73746174652F666164657200" "03000000"
                    "69FEFFFFFF" "660000C03F" "73616200"));
}

TEST (IpcMessageCodec, RefusesArgumentsTheLinkCannotCarry)
{
    juce::OSCMessage message (juce::OSCAddressPattern ("/hb"));
    // A blob has no tag in this format, so the encoding comes back empty.
    message.addBlob (juce::MemoryBlock (4, true));

    EXPECT_TRUE (IpcMessageCodec::encode (message).isEmpty());
}

TEST (IpcMessageCodec, DecodesAsTheLinkReadsIt)
{
    struct Case { const char* payloadHex; const char* expected; };

    // Each row is a payload in hex and the description decode should yield. The count 1001 is
    // 0x3E9, written as E9 03 00 00. A truncated count means no arguments, while a truncated value
    // reads as 0.
    const Case cases[] = {
        { "2F686200" "02000000" "6900000000" "6900000000",   "/hb i:0 i:0" },
        { "2F686200",                                          "/hb" },                       // ends after the address
        { "2F6862",                                            "/hb" },                       // no NUL at all
        { "2F686200" "0200",                                   "/hb" },                       // count cut short: no arguments
        { "2F686200" "01000000" "690100",                      "/hb i:0" },                   // value cut short reads 0
        { "2F686200" "01000000" "6600",                        "/hb f:0" },
        { "2F686200" "01000000" "73414243",                    "/hb s:ABC" },                 // text up to the end
        { "2F686200" "01000000" "6907000000" "FFFF",           "/hb i:7" },                   // trailing bytes ignored
        { "2F6362642F7472616E73706F72742F00" "00000000",       "/cbd/transport" },            // trailing slash dropped
        { "2F686200" "E9030000" "6901000000",                  "dropped" },                   // 1001 arguments claimed
        { "2F636D642F2A00" "00000000",                         "/cmd/*" },                    // wildcards are valid text
        { "2F686200" "02000000" "6901000000",                  "dropped" },                   // second tag missing
        { "2F686200" "01000000" "6201000000",                  "dropped" },                   // unknown tag
        { "00" "00000000",                                     "dropped" },                   // empty address
        { "2F2F00" "00000000",                                 "dropped" },                   // nothing left once trailing slashes go
        { "686200" "00000000",                                 "dropped" },                   // no leading slash
        { "2F682062" "00",                                     "dropped" },                   // space is not allowed
        { "2FC3A900",                                          "dropped" },                   // non-ASCII
        { "AF2F3108",                                          "dropped" },                   // not UTF-8
        { "2F686200" "01000000" "73FF00",                      "dropped" },                   // text that is not UTF-8
        { "2F2FC0AF2F2F6600",                                  "dropped" },                   // overlong "/" in the address
        { "2F686200" "01000000" "73EDA08000",                  "dropped" },                   // a UTF-16 surrogate as text
        { "",                                                  "dropped" },
    };

    // The payload is printed beside a failing row to show which case broke.
    for (const auto& c : cases)
        EXPECT_EQ (describe (decodeHex (c.payloadHex)), c.expected) << c.payloadHex;
}

TEST (IpcMessageCodec, DecodeReadsWhatEncodeWrites)
{
    juce::OSCMessage message { juce::OSCAddressPattern (Protocol::READ_FADER) };

    // Eleven ints from -3 to 9997, including a negative, must survive an encode and decode.
    for (int i = 0; i < 11; ++i)
        message.addInt32 (i * 1000 - 3);

    const auto payload = IpcMessageCodec::encode (message);
    EXPECT_EQ (describe (IpcMessageCodec::decode (payload.getData(), payload.getSize())),
               describe (message));
}

TEST (IpcMessageCodec, AcceptsAThousandArgumentsButNotMore)
{
    // The 1000 limit is inclusive: a count of 1000 decodes fully, while 1001 drops the message.
    for (const juce::uint32 count : { 1000u, 1001u })
    {
        juce::MemoryOutputStream out;
        // Four bytes, so the address's NUL is written too. writeInt writes the count
        // little-endian, as the format wants.
        out.write ("/hb", 4);
        out.writeInt ((int) count);

        for (juce::uint32 i = 0; i < count; ++i)
        {
            out.writeByte ('i');
            out.writeInt ((int) i);
        }

        const auto decoded = IpcMessageCodec::decode (out.getData(), out.getDataSize());
        // -1 stands for a dropped message on both sides, so one comparison covers both counts.
        EXPECT_EQ (decoded.has_value() ? decoded->size() : -1, count == 1000u ? 1000 : -1);
    }
}
