// Feeds arbitrary frame payloads to the plug-in link's message decoder. Whatever it accepts must encode
// again and decode to the same message.

#include "link/IpcMessageCodec.h"

namespace
{
    // Two messages are the same when their address patterns, argument counts and argument types
    // match. int32 values are compared by value, float32 values by their bytes, and other argument
    // types by type only.
    bool sameMessage (const juce::OSCMessage& a, const juce::OSCMessage& b)
    {
        if (a.getAddressPattern().toString() != b.getAddressPattern().toString() || a.size() != b.size())
            return false;

        for (int i = 0; i < a.size(); ++i)
        {
            if (a[i].getType() != b[i].getType())
                return false;

            if (a[i].isInt32() && a[i].getInt32() != b[i].getInt32())
                return false;

            if (a[i].isFloat32())
            {
                const auto x = a[i].getFloat32(), y = b[i].getFloat32();

                // Comparing bytes rather than using == makes a NaN that round-trips unchanged
                // count as equal, and +0 and -0 count as different.
                if (std::memcmp (&x, &y, sizeof (x)) != 0)
                    return false;
            }
        }

        return true;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto decoded = IpcMessageCodec::decode (data, size);

    if (decoded.has_value())
    {
        const auto encoded = IpcMessageCodec::encode (*decoded);
        const auto again = IpcMessageCodec::decode (encoded.getData(), encoded.getSize());

        // A decoded message must re-encode into bytes that decode accepts and that compare equal.
        // Anything else traps, which the fuzzer reports as a crash.
        if (! again.has_value() || ! sameMessage (*decoded, *again))
            __builtin_trap();
    }

    return 0;
}
