#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

/**
    A local display of the test's own in front of a real X server (a BareXServer): each connection a client makes
    to it is relayed, byte for byte, to a connection of its own to the server.

    Told to, it cuts what its clients write: from then on a client's next write to its connection fails as one to
    a server that has gone does (EPIPE, and SIGPIPE), while what the server sends still reaches the client and the
    client's reads see no end. What a client wrote before the cut still reaches the server, so a client waiting for
    the answer to a request it made before gets it. A client then learns of the loss from a write, at a moment the
    test picks, and not from a read. The connections close with this object.

    It takes a display number as an X server does: the first one from firstNumber whose lock file it can create,
    holding its process id, so no X server started meanwhile takes the same number.
*/
class XServerRelay
{
public:
    /** Relays to the local X server named (":N"); getName() is empty when that could not be set up. */
    explicit XServerRelay (const juce::String& serverName)
        : serverPath ("/tmp/.X11-unix/X" + serverName.fromFirstOccurrenceOf (":", false, false).toStdString())
    {
        for (int number = firstNumber; number < firstNumber + 100 && listener < 0; ++number)
        {
            const auto lock = "/tmp/.X" + std::to_string (number) + "-lock";
            const auto lockFd = ::open (lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);

            if (lockFd < 0)
                continue;

            char pid[16];
            const auto length = std::snprintf (pid, sizeof (pid), "%10d\n", (int) ::getpid());
            [[maybe_unused]] const auto written = ::write (lockFd, pid, (size_t) length);
            ::close (lockFd);

            const auto path = "/tmp/.X11-unix/X" + std::to_string (number);
            ::unlink (path.c_str());   // left by a relay or server that was killed; the lock is ours now
            const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);

            if (fd >= 0 && bindTo (fd, path) && ::listen (fd, 16) == 0)
            {
                listener = fd;
                lockPath = lock;
                socketPath = path;
                name = ":" + juce::String (number);
                break;
            }

            if (fd >= 0)
                ::close (fd);

            ::unlink (lock.c_str());
        }

        if (listener < 0 || ::pipe2 (wake, O_CLOEXEC) != 0)
            return;

        relaying = std::thread ([this] { run(); });
    }

    ~XServerRelay()
    {
        if (relaying.joinable())
        {
            stopping = true;
            [[maybe_unused]] const auto written = ::write (wake[1], "x", 1);
            relaying.join();
        }

        for (auto& pair : pairs)
            closePair (pair);

        for (auto fd : { listener, wake[0], wake[1] })
            if (fd >= 0)
                ::close (fd);

        if (! socketPath.empty())
            ::unlink (socketPath.c_str());

        if (! lockPath.empty())
            ::unlink (lockPath.c_str());
    }

    /** The relay's display, such as ":5000"; empty when none could be set up. */
    const juce::String& getName() const noexcept  { return name; }

    /** From now on every client's next write fails: its connections so far at once, any later one as it is made.
        What the server sends still reaches them. */
    void cutClientWrites()
    {
        const std::lock_guard<std::mutex> hold (lock);
        writesCut = true;

        for (auto& pair : pairs)
            if (pair.client >= 0)
                ::shutdown (pair.client, SHUT_RD);
    }

    /** The display numbers it tries from. */
    static constexpr int firstNumber = 5000;

private:
    struct Pair
    {
        int client = -1, server = -1;

        /** Set once everything the client wrote before the cut has been passed on: it is not read any more. */
        bool drained = false;
    };

    static bool bindTo (int fd, const std::string& path)
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;

        if (path.size() >= sizeof (address.sun_path))
            return false;

        std::copy (path.begin(), path.end(), address.sun_path);
        return ::bind (fd, (const sockaddr*) &address, sizeof (address)) == 0;
    }

    int connectToServer() const
    {
        const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::copy (serverPath.begin(), serverPath.end(), address.sun_path);

        if (fd >= 0 && ::connect (fd, (const sockaddr*) &address, sizeof (address)) == 0)
            return fd;

        if (fd >= 0)
            ::close (fd);

        return -1;
    }

    static void closePair (Pair& pair)
    {
        for (auto* fd : { &pair.client, &pair.server })
        {
            if (*fd >= 0)
                ::close (*fd);

            *fd = -1;
        }
    }

    /** Moves what is waiting on one end to the other; false once either end is done with. */
    static bool pass (int from, int to)
    {
        char buffer[65536];
        const auto got = ::read (from, buffer, sizeof (buffer));

        if (got <= 0)
            return false;

        for (ssize_t sent = 0; sent < got;)
        {
            const auto n = ::send (to, buffer + sent, (size_t) (got - sent), MSG_NOSIGNAL);

            if (n <= 0)
                return false;

            sent += n;
        }

        return true;
    }

    void run()
    {
        while (! stopping)
        {
            std::vector<pollfd> watched { { listener, POLLIN, 0 }, { wake[0], POLLIN, 0 } };
            std::vector<std::pair<size_t, bool>> whose;   // for each pair end watched: its pair, and whether it is the client's

            {
                const std::lock_guard<std::mutex> hold (lock);

                for (size_t i = 0; i < pairs.size(); ++i)
                {
                    if (pairs[i].server < 0)
                        continue;

                    watched.push_back ({ pairs[i].server, POLLIN, 0 });
                    whose.push_back ({ i, false });

                    if (! pairs[i].drained)
                    {
                        watched.push_back ({ pairs[i].client, POLLIN, 0 });
                        whose.push_back ({ i, true });
                    }
                }
            }

            if (::poll (watched.data(), (nfds_t) watched.size(), -1) < 0)
                continue;

            if (stopping)
                return;

            if ((watched[0].revents & POLLIN) != 0)
            {
                Pair pair;
                pair.client = ::accept4 (listener, nullptr, nullptr, SOCK_CLOEXEC);
                pair.server = pair.client >= 0 ? connectToServer() : -1;

                const std::lock_guard<std::mutex> hold (lock);

                if (pair.server >= 0 && writesCut)
                    ::shutdown (pair.client, SHUT_RD);

                if (pair.server >= 0)
                    pairs.push_back (pair);
                else if (pair.client >= 0)
                    ::close (pair.client);
            }

            for (size_t w = 2; w < watched.size(); ++w)
            {
                if (watched[w].revents == 0)
                    continue;

                const std::lock_guard<std::mutex> hold (lock);
                auto& pair = pairs[whose[w - 2].first];

                if (pair.server < 0)
                    continue;

                const auto fromClient = whose[w - 2].second;

                if (fromClient && pair.drained)
                    continue;

                if (pass (fromClient ? pair.client : pair.server, fromClient ? pair.server : pair.client))
                    continue;

                // A client whose writes are cut reads as ended once what it wrote before is passed on; what the
                // server sends still goes to it.
                if (fromClient && writesCut)
                    pair.drained = true;
                else
                    closePair (pair);
            }
        }
    }

    const std::string serverPath;
    std::string lockPath, socketPath;
    juce::String name;
    int listener = -1;
    int wake[2] = { -1, -1 };
    std::mutex lock;
    std::vector<Pair> pairs;
    bool writesCut = false;
    std::atomic<bool> stopping { false };
    std::thread relaying;

    JUCE_DECLARE_NON_COPYABLE (XServerRelay)
};
