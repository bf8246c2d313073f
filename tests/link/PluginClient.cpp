// A stand-in for the DAW plug-in: connects to the plug-in pipe as its client, with JUCE's own
// interprocess connection, and is driven by tests through its standard input and output.
//
// Started with "--write-only" it behaves as a plug-in that misbehaves: it opens only the FIFO it writes
// ("_in") and reads nothing until told to open "_out", and then reads as slowly as it is told.
//
// Commands, one per line; each is answered with "ok" or "fail" once done:
//   send <address> <argument>...  a message; arguments are integers, "f:<float>" or "s:<text>"
//   frame <hex>                   a frame with the given payload bytes
//   raw <hex>                     bytes written to the pipe as they are, with no frame header
//   open-out                      (--write-only) opens "_out" and starts reading it
//   read-delay <ms>               (--write-only) waits this long after reading each frame
//   playback <count> <gapUs> <zones> <eventEvery>
//                                 plays back automation: <count> "/read/fader" commands <gapUs> apart, bank
//                                 i % 12 in zone <zones>[(i / 12) % n] (zones given as "0" or "0,2"), strip s
//                                 at level playbackLevel (i, s) below; after every <eventEvery>-th command also
//                                 "/cmd/config 21 <k>" and "/read/objects <k % 96> <1 << (k % 9)>", k = 0, 1, ...
//   flood <count> <perSecond> <register> [no-hb]
//                                 on a thread of its own, writes "/cmd/config <register> <k>" for k = 0 to count - 1
//                                 at up to <perSecond> a second, and "/hb" once a second among them unless "no-hb"
//                                 is given; answered at once. Send no other command until "flood-wait" has been
//                                 answered.
//   flood-wait                    waits until the flood has sent everything; "fail" when a send failed
//   quit                          disconnects and exits
// Every message received is printed as "recv <payload hex> <address> <arguments>", arguments as
// "i:<int>", "f:<float>" or "s:<text>", or "recv <payload hex> malformed".
// The client writes its encoding and reads the server's on its own, so that the server's codec is
// checked against an independent one.

#include <juce_events/juce_events.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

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

    template <typename Send>
    bool playBack (Send&& sendPayload, const juce::StringArray& words)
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

            if (! sendPayload (encodeCommand (command)))
                return false;

            if (eventEvery > 0 && (i + 1) % eventEvery == 0)
            {
                const auto k = events++;

                if (! sendPayload (encodeCommand ({ "send", "/cmd/config", "21", juce::String (k) }))
                     || ! sendPayload (encodeCommand ({ "send", "/read/objects", juce::String (k % 96),
                                                                   juce::String (1 << (k % 9)) })))
                    return false;
            }
        }

        return true;
    }

    /** Writes one register as fast as the rate allows and the pipe takes, with a heartbeat once a second if asked. */
    template <typename Send>
    bool flood (Send&& sendPayload, int count, int perSecond, int reg, bool heartbeats, const std::atomic<bool>& stop)
    {
        const auto period = std::chrono::nanoseconds (1000000000LL / juce::jmax (1, perSecond));
        auto due = std::chrono::steady_clock::now();
        auto nextHeartbeat = due + std::chrono::seconds (1);

        for (int k = 0; k < count && ! stop; ++k)
        {
            std::this_thread::sleep_until (due);
            due += period;

            if (heartbeats && std::chrono::steady_clock::now() >= nextHeartbeat)
            {
                nextHeartbeat += std::chrono::seconds (1);

                if (! sendPayload (encodeCommand ({ "send", "/hb" })))
                    return false;
            }

            if (! sendPayload (encodeCommand ({ "send", "/cmd/config", juce::String (reg), juce::String (k) })))
                return false;
        }

        return true;
    }

    juce::MemoryBlock fromHex (const juce::String& hex)
    {
        juce::MemoryBlock block;
        block.loadFromHexString (hex);
        return block;
    }

    juce::MemoryBlock makeFrame (const juce::MemoryBlock& payload)
    {
        juce::MemoryOutputStream out;
        appendLE32 (out, 0xF9CA1234);
        appendLE32 (out, (juce::uint32) payload.getSize());
        out.write (payload.getData(), payload.getSize());
        return out.getMemoryBlock();
    }

    /** The misbehaving plug-in: its own descriptors, "_in" written from the start, "_out" read only when asked. */
    class WriteOnlyConnection
    {
    public:
        explicit WriteOnlyConnection (const juce::String& pipeName)
            : path ("/tmp/" + pipeName)
        {
            // The server holds "_in" open for reading; without it a write must fail rather than end this program.
            signal (SIGPIPE, SIG_IGN);
        }

        ~WriteOnlyConnection()
        {
            stopReading = true;

            if (reader.joinable())
                reader.join();

            if (input >= 0)  close (input);
            if (output >= 0) close (output);
        }

        bool connect()
        {
            input = open ((path + "_in").toRawUTF8(), O_WRONLY | O_NONBLOCK);

            if (input < 0)
                return false;

            fcntl (input, F_SETFL, fcntl (input, F_GETFL) & ~O_NONBLOCK);
            return true;
        }

        bool write (const juce::MemoryBlock& bytes)
        {
            return ::write (input, bytes.getData(), bytes.getSize()) == (ssize_t) bytes.getSize();
        }

        bool openOutput()
        {
            if (output >= 0)
                return true;

            // Read and write, as JUCE's client does, so that a server without a writer open is no end of file.
            output = open ((path + "_out").toRawUTF8(), O_RDWR | O_NONBLOCK);

            if (output < 0)
                return false;

            reader = std::thread ([this] { readFrames(); });
            return true;
        }

        std::atomic<int> readDelayMs { 0 };

    private:
        void readFrames()
        {
            while (! stopReading)
            {
                juce::uint8 header[8];

                if (! readFully (header, sizeof (header)))
                    return;

                const auto length = juce::ByteOrder::littleEndianInt (header + 4);

                if (juce::ByteOrder::littleEndianInt (header) != 0xF9CA1234 || length > 65536)
                {
                    printLine ("lost");
                    return;
                }

                juce::MemoryBlock payload ((size_t) length);

                if (! readFully (payload.getData(), length))
                    return;

                printLine (describePayload (payload));

                if (const auto delay = readDelayMs.load(); delay > 0)
                    std::this_thread::sleep_for (std::chrono::milliseconds (delay));
            }
        }

        bool readFully (void* destination, size_t size)
        {
            auto* bytes = static_cast<char*> (destination);
            size_t done = 0;

            while (done < size)
            {
                if (stopReading)
                    return false;

                const auto n = ::read (output, bytes + done, size - done);

                if (n > 0)
                {
                    done += (size_t) n;
                    continue;
                }

                pollfd pfd { output, POLLIN, 0 };
                poll (&pfd, 1, 20);
            }

            return true;
        }

        const juce::String path;
        int input = -1, output = -1;
        std::atomic<bool> stopReading { false };
        std::thread reader;
    };

    /** Reads command lines and answers each with "ok" or "fail"; the commands this connection lacks fail. */
    template <typename Send, typename WriteRaw, typename Other>
    void runCommands (Send&& sendPayload, WriteRaw&& writeRaw, Other&& other)
    {
        std::thread flooding;
        std::atomic<bool> floodSent { true }, stopFlood { false };

        auto endFlood = [&]
        {
            if (flooding.joinable())
                flooding.join();
        };

        for (std::string input; std::getline (std::cin, input);)
        {
            const auto words = juce::StringArray::fromTokens (juce::String (input), " ", {});
            const auto command = words[0];
            bool done = false;

            if (command == "send" && words.size() >= 2)
                done = sendPayload (encodeCommand (words));
            else if (command == "frame")
                done = sendPayload (fromHex (words[1]));
            else if (command == "raw")
                done = writeRaw (fromHex (words[1]));
            else if (command == "playback" && words.size() == 5)
                done = playBack (sendPayload, words);
            else if (command == "flood" && (words.size() == 4 || (words.size() == 5 && words[4] == "no-hb")))
            {
                endFlood();
                floodSent = true;
                flooding = std::thread ([&, count = words[1].getIntValue(), perSecond = words[2].getIntValue(),
                                         reg = words[3].getIntValue(), heartbeats = words.size() == 4]
                {
                    floodSent = flood (sendPayload, count, perSecond, reg, heartbeats, stopFlood);
                });
                done = true;
            }
            else if (command == "flood-wait")
            {
                endFlood();
                done = floodSent;
            }
            else if (command == "quit")
                break;
            else
                done = other (words);

            printLine (done ? "ok" : "fail");
        }

        stopFlood = true;
        endFlood();
    }

    /** Tries to connect until it does, as a plug-in started before the program would, however long the program
        takes to open its pipe: the test decides when to give up, never the clock. Anything on the standard input
        (the test's "quit", or its end when the test goes) ends the tries. */
    template <typename Connect>
    bool connectUntilConnectedOrTold (Connect&& connect)
    {
        while (! connect())
        {
            pollfd commands { 0, POLLIN, 0 };

            if (poll (&commands, 1, 20) > 0)
            {
                printLine ("unreachable");
                return false;
            }
        }

        printLine ("connected");
        return true;
    }

    int runWriteOnly (const juce::String& pipeName)
    {
        WriteOnlyConnection connection (pipeName);

        if (! connectUntilConnectedOrTold ([&] { return connection.connect(); }))
            return 1;

        runCommands ([&] (const juce::MemoryBlock& payload) { return connection.write (makeFrame (payload)); },
                     [&] (const juce::MemoryBlock& bytes) { return connection.write (bytes); },
                     [&] (const juce::StringArray& words)
                     {
                         if (words[0] == "open-out")
                             return connection.openOutput();

                         if (words[0] == "read-delay")
                         {
                             connection.readDelayMs = words[1].getIntValue();
                             return true;
                         }

                         return false;
                     });
        return 0;
    }
}

int main (int argc, char** argv)
{
    const auto env = juce::SystemStats::getEnvironmentVariable ("BRISVANE_IPC_PIPE", {});
    const auto pipeName = env.isNotEmpty() ? env : juce::String ("ZOL_9K_IPC");

    if (argc > 1 && juce::String (argv[1]) == "--write-only")
        return runWriteOnly (pipeName);

    PluginConnection connection;

    if (! connectUntilConnectedOrTold ([&] { return connection.connectToPipe (pipeName, -1); }))
        return 1;

    runCommands ([&] (const juce::MemoryBlock& payload) { return connection.sendMessage (payload); },
                 [&] (const juce::MemoryBlock& bytes)
                 {
                     auto* pipe = connection.getPipe();
                     return pipe != nullptr && pipe->write (bytes.getData(), (int) bytes.getSize(), -1) == (int) bytes.getSize();
                 },
                 [] (const juce::StringArray&) { return false; });

    connection.disconnect();
    return 0;
}
