// A stand-in for the DAW plug-in: connects to the plug-in pipe as its client, with JUCE's own
// interprocess connection, and is driven by tests through its standard input and output.
//
// Commands, one per line; each is answered with "ok" or "fail" once done:
//   send <address> <argument>...  a message; arguments are integers, "f:<float>" or "s:<text>"
//   frame <hex>                   a frame with the given payload bytes
//   raw <hex>                     bytes written to the pipe as they are, with no frame header
//   playback <count> <gapUs> <zones> <eventEvery>
//                                 plays back automation: <count> "/read/fader" commands <gapUs> apart, bank
//                                 i % 12 in zone <zones>[(i / 12) % n] (zones given as "0" or "0,2"), strip s
//                                 at level playbackLevel (i, s) below; after every <eventEvery>-th command also
//                                 "/cmd/config 21 <k>" and "/read/objects <k % 96> <1 << (k % 9)>", k = 0, 1, ...
//   quit                          disconnects and exits
// Every message received is printed as "recv <payload hex> <address> <arguments>", arguments as
// "i:<int>", "f:<float>" or "s:<text>", or "recv <payload hex> malformed".
// The client writes its encoding and reads the server's on its own, so that the server's codec is
// checked against an independent one.

#include <juce_events/juce_events.h>
#include <chrono>
#include <iostream>
#include <thread>
#include <mutex>
#include <string>

namespace
{
    std::mutex outputMutex;

    void printLine (const juce::String& line)
    {
        const std::lock_guard<std::mutex> lock (outputMutex);
        std::cout << line << std::endl;
    }

    void appendLE32 (juce::MemoryOutputStream& out, juce::uint32 value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            out.writeByte ((char) (value >> shift));
    }

    juce::MemoryBlock encodeCommand (const juce::StringArray& words)
    {
        juce::MemoryOutputStream out;
        out.write (words[1].toRawUTF8(), words[1].getNumBytesAsUTF8() + 1);
        appendLE32 (out, (juce::uint32) (words.size() - 2));

        for (int i = 2; i < words.size(); ++i)
        {
            const auto& word = words[i];

            if (word.startsWith ("f:"))
            {
                const auto value = word.substring (2).getFloatValue();
                juce::uint32 bits;
                std::memcpy (&bits, &value, 4);
                out.writeByte ('f');
                appendLE32 (out, bits);
            }
            else if (word.startsWith ("s:"))
            {
                out.writeByte ('s');
                out.write (word.substring (2).toRawUTF8(), word.substring (2).getNumBytesAsUTF8() + 1);
            }
            else
            {
                out.writeByte ('i');
                appendLE32 (out, (juce::uint32) word.getLargeIntValue());
            }
        }

        return out.getMemoryBlock();
    }

    juce::String describePayload (const juce::MemoryBlock& payload)
    {
        const auto* bytes = static_cast<const juce::uint8*> (payload.getData());
        const auto size = payload.getSize();
        size_t pos = 0;

        auto readText = [&]
        {
            const auto start = pos;

            while (pos < size && bytes[pos] != 0)
                ++pos;

            juce::String text (juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + start)),
                               juce::CharPointer_UTF8 (reinterpret_cast<const char*> (bytes + pos)));
            ++pos;
            return text;
        };

        auto readLE32 = [&]
        {
            const auto value = (juce::uint32) bytes[pos] | ((juce::uint32) bytes[pos + 1] << 8)
                             | ((juce::uint32) bytes[pos + 2] << 16) | ((juce::uint32) bytes[pos + 3] << 24);
            pos += 4;
            return value;
        };

        auto line = "recv " + juce::String::toHexString (bytes, (int) size, 0).toUpperCase() + " ";
        const auto address = readText();

        if (pos + 4 > size)
            return line + "malformed";

        line << address;

        for (auto count = readLE32(); count > 0; --count)
        {
            if (pos >= size)
                return line + " malformed";

            const auto tag = bytes[pos++];

            if ((tag == 'i' || tag == 'f') && pos + 4 > size)
                return line + " malformed";

            if (tag == 'i')
            {
                line << " i:" << (int) (juce::int32) readLE32();
            }
            else if (tag == 'f')
            {
                const auto bits = readLE32();
                float value;
                std::memcpy (&value, &bits, 4);
                line << " f:" << value;
            }
            else if (tag == 's')
            {
                line << " s:" << readText();
            }
            else
            {
                return line + " malformed";
            }
        }

        return line;
    }

    class PluginConnection  : public juce::InterprocessConnection
    {
    public:
        PluginConnection() : juce::InterprocessConnection (false, 0xF9CA1234) {}
        ~PluginConnection() override   { disconnect(); }

        void connectionMade() override {}
        void connectionLost() override                                  { printLine ("lost"); }
        void messageReceived (const juce::MemoryBlock& payload) override { printLine (describePayload (payload)); }
    };

    /** The level strip s gets from the i-th command of a playback; tests compute the same. */
    int playbackLevel (int i, int strip)
    {
        return (i * 7 + strip * 111) % 1024;
    }

    bool playBack (juce::InterprocessConnection& connection, const juce::StringArray& words)
    {
        const auto count = words[1].getIntValue();
        const auto gap = std::chrono::microseconds (words[2].getIntValue());
        const auto zones = juce::StringArray::fromTokens (words[3], ",", {});
        const auto eventEvery = words[4].getIntValue();
        auto due = std::chrono::steady_clock::now();
        int events = 0;

        for (int i = 0; i < count; ++i)
        {
            std::this_thread::sleep_until (due);
            due += gap;

            juce::StringArray command { "send", "/read/fader", zones[(i / 12) % zones.size()], juce::String (i % 12), "255" };

            for (int s = 0; s < 8; ++s)
                command.add (juce::String (playbackLevel (i, s)));

            if (! connection.sendMessage (encodeCommand (command)))
                return false;

            if (eventEvery > 0 && (i + 1) % eventEvery == 0)
            {
                const auto k = events++;

                if (! connection.sendMessage (encodeCommand ({ "send", "/cmd/config", "21", juce::String (k) }))
                     || ! connection.sendMessage (encodeCommand ({ "send", "/read/objects", juce::String (k % 96),
                                                                   juce::String (1 << (k % 9)) })))
                    return false;
            }
        }

        return true;
    }

    juce::MemoryBlock fromHex (const juce::String& hex)
    {
        juce::MemoryBlock block;
        block.loadFromHexString (hex);
        return block;
    }
}

int main()
{
    const auto env = juce::SystemStats::getEnvironmentVariable ("BRISVANE_IPC_PIPE", {});
    const auto pipeName = env.isNotEmpty() ? env : juce::String ("ZOL_9K_IPC");

    PluginConnection connection;
    const auto giveUpAt = juce::Time::getMillisecondCounter() + 5000;

    while (! connection.connectToPipe (pipeName, -1))
    {
        if (juce::Time::getMillisecondCounter() > giveUpAt)
        {
            printLine ("unreachable");
            return 1;
        }

        juce::Thread::sleep (20);
    }

    printLine ("connected");

    for (std::string input; std::getline (std::cin, input);)
    {
        const auto words = juce::StringArray::fromTokens (juce::String (input), " ", {});
        const auto command = words[0];
        bool done = false;

        if (command == "send" && words.size() >= 2)
        {
            done = connection.sendMessage (encodeCommand (words));
        }
        else if (command == "frame")
        {
            done = connection.sendMessage (fromHex (words[1]));
        }
        else if (command == "raw")
        {
            const auto bytes = fromHex (words[1]);
            auto* pipe = connection.getPipe();
            done = pipe != nullptr && pipe->write (bytes.getData(), (int) bytes.getSize(), -1) == (int) bytes.getSize();
        }
        else if (command == "playback" && words.size() == 5)
        {
            done = playBack (connection, words);
        }
        else if (command == "quit")
        {
            break;
        }

        printLine (done ? "ok" : "fail");
    }

    connection.disconnect();
    return 0;
}
