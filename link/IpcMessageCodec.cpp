#include "IpcMessageCodec.h"
#include "StrictUtf8.h"

namespace
{
    void appendInt32 (juce::MemoryOutputStream& out, juce::uint32 value)
    {
        const juce::uint8 bytes[4] { (juce::uint8) value,
                                     (juce::uint8) (value >> 8),
                                     (juce::uint8) (value >> 16),
                                     (juce::uint8) (value >> 24) };
        out.write (bytes, sizeof (bytes));
    }

    void appendText (juce::MemoryOutputStream& out, const juce::String& text)
    {
        const auto utf8 = text.toUTF8();
        out.write (utf8.getAddress(), utf8.sizeInBytes()); // includes the terminating NUL
    }

    /** Walks a payload front to back; every read stops at the end of the bytes. */
    class PayloadReader
    {
    public:
        PayloadReader (const juce::uint8* d, size_t n) : data (d), size (n) {}

        size_t remaining() const noexcept   { return size - position; }

        /** Text up to the next NUL byte (which is consumed) or the end of the payload; empty when the
            bytes are not valid UTF-8, which JUCE's string handling cannot be trusted with. */
        std::optional<juce::String> readText()
        {
            const auto* start = data + position;
            const auto* nul = static_cast<const juce::uint8*> (std::memchr (start, 0, remaining()));
            const auto length = nul != nullptr ? (size_t) (nul - start) : remaining();
            position += nul != nullptr ? length + 1 : length;

            if (! StrictUtf8::isValid (start, length))
                return {};

            // A NUL-terminated copy, so that nothing reads past the text.
            const std::string text (reinterpret_cast<const char*> (start), length);

            return juce::String (juce::CharPointer_UTF8 (text.c_str()));
        }

        /** A 32-bit little-endian value; 0 (and the rest of the payload consumed) when fewer than 4 bytes remain. */
        juce::uint32 readUInt32()
        {
            if (remaining() < 4)
            {
                position = size;
                return 0;
            }

            const auto* p = data + position;
            position += 4;
            return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
        }

        /** The next byte, or 0 at the end of the payload. */
        juce::uint8 readByte()
        {
            return remaining() > 0 ? data[position++] : 0;
        }

    private:
        const juce::uint8* data;
        size_t size;
        size_t position = 0;
    };
}

juce::MemoryBlock IpcMessageCodec::encode (const juce::OSCMessage& message)
{
    juce::MemoryOutputStream out (64);
    appendText (out, message.getAddressPattern().toString());
    appendInt32 (out, (juce::uint32) message.size());

    for (const auto& argument : message)
    {
        if (argument.isInt32())
        {
            out.writeByte ('i');
            appendInt32 (out, (juce::uint32) argument.getInt32());
        }
        else if (argument.isFloat32())
        {
            const auto value = argument.getFloat32();
            juce::uint32 bits;
            std::memcpy (&bits, &value, sizeof (bits));
            out.writeByte ('f');
            appendInt32 (out, bits);
        }
        else if (argument.isString())
        {
            out.writeByte ('s');
            appendText (out, argument.getString());
        }
        else
        {
            return {};
        }
    }

    return out.getMemoryBlock();
}

std::optional<juce::OSCMessage> IpcMessageCodec::decode (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    try
    {
        PayloadReader reader (static_cast<const juce::uint8*> (data), size);
        const auto address = reader.readText();

        if (! address.has_value() || address->isEmpty())
            return {};

        // Throws for text that is not a valid OSC address; trailing slashes are dropped, which leaves
        // nothing of "/" alone.
        juce::OSCMessage message { juce::OSCAddressPattern (*address) };

        if (message.getAddressPattern().toString().isEmpty())
            return {};

        if (reader.remaining() < 4)
            return message;

        const auto count = reader.readUInt32();

        if (count > maxArgumentCount)
            return {};

        for (juce::uint32 i = 0; i < count; ++i)
        {
            switch (reader.readByte())
            {
                case 'i':
                    message.addInt32 ((juce::int32) reader.readUInt32());
                    break;

                case 'f':
                {
                    const auto bits = reader.readUInt32();
                    float value;
                    std::memcpy (&value, &bits, sizeof (value));
                    message.addFloat32 (value);
                    break;
                }

                case 's':
                {
                    const auto text = reader.readText();

                    if (! text.has_value())
                        return {};

                    message.addString (*text);
                    break;
                }

                default:
                    return {};
            }
        }

        return message;
    }
    catch (...)
    {
        return {};
    }
}
