#pragma once

#include "link/InboundBacklog.h"
#include "link/SimplifiedIPCServer.h"

#include <fcntl.h>
#include <unistd.h>
#include <memory>
#include <vector>

/**
    Holds the reader of the plug-in's pipe for a test: the places the test takes in the server's inbound backlog keep
    the reader from reading, so the test decides how much of what the plug-in wrote the program has taken in.
*/
class HeldPluginReader
{
public:
    explicit HeldPluginReader (std::shared_ptr<InboundBacklog> backlogToHold) : backlog (std::move (backlogToHold)) {}

    /** The program keeps its FIFO to one page, and a page takes no new frame once the reader has taken frames from
        its start: when a flood outruns the reader, the room left where the held reader stops can be less than the
        rest of the flood, which would then wait for the reader and be written after the test acts. This gives the
        FIFO room for a whole flood of a few hundred frames; false when it could not. */
    static bool makeRoomForAFlood()
    {
        const auto fifo = ::open ((SimplifiedIPCServer::getPipePath() + "_in").toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);

        if (fifo < 0)
            return false;

        const bool enlarged = ::fcntl (fifo, F_SETPIPE_SZ, 65536) >= 65536;
        ::close (fifo);
        return enlarged;
    }

    /** Takes every place the reader could read into. */
    void hold()
    {
        while ((int) held.size() < backlog->getLimit())
            held.push_back (backlog->take());
    }

    /** Gives back this many places and waits, without running the message loop, until the reader has read as many
        frames, which then wait for the message thread; false when it did not. */
    bool letIn (int frames)
    {
        held.resize (held.size() - (size_t) frames);

        for (int i = 0; i < 20000 && backlog->getNumHeld() < backlog->getLimit(); ++i)
            juce::Thread::sleep (1);

        return backlog->getNumHeld() == backlog->getLimit();
    }

    /** Gives back every place the test holds. */
    void release()      { held.clear(); }

private:
    std::shared_ptr<InboundBacklog> backlog;
    std::vector<InboundBacklog::Place> held;
};
