#pragma once

#include <juce_osc/juce_osc.h>
#include <optional>

/**
    The compact message encoding of the plug-in link: one message per pipe frame.

    Layout, with no padding anywhere: the address in UTF-8 and one NUL byte, the argument count as a
    32-bit little-endian integer, then per argument a tag byte ('i', 'f' or 's') followed by a 32-bit
    little-endian integer, a float's bit pattern as 4 little-endian bytes, or NUL-terminated UTF-8 text.
    This is not the OSC 1.0 packet layout, which pads to 4 bytes and carries a type-tag string.
*/
class IpcMessageCodec
{
public:
    /** Frames claiming more arguments than this are dropped. */
    static constexpr juce::uint32 maxArgumentCount = 1000;

    /** Encodes the message; empty when it holds an argument the link cannot carry (a blob or colour). */
    static juce::MemoryBlock encode (const juce::OSCMessage& message);

    /** Decodes one frame's payload; empty when the payload is malformed and must be dropped.
        Never throws and never reads outside the given bytes. */
    static std::optional<juce::OSCMessage> decode (const void* data, size_t size);
};
