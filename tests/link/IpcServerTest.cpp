#include <gtest/gtest.h>
#include "ChildStartUp.h"
#include "FreshTestProcess.h"
#include "PluginClientProcess.h"
#include "link/SimplifiedIPCServer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <thread>

namespace
{
    /** Writes every listener call as a line, e.g. "fader 0 1 255 1,2,3,4,5,6,7,8". */
    class RecordingListener  : public SimplifiedIPCServer::Listener
    {
    public:
        void pluginCommandMode (juce::uint8 zone, juce::int16 channel, juce::uint8 mode) override
        {
            events.add ("mode " + juce::String (zone) + " " + juce::String (channel) + " " + juce::String (mode));
        }

        void pluginReadFader (juce::uint8 zone, juce::uint8 bank, juce::uint8 mask, const juce::uint16* levels) override
        {
            juce::StringArray values;

            for (int i = 0; i < 8; ++i)
                values.add (juce::String (levels[i]));

            events.add ("fader " + juce::String (zone) + " " + juce::String (bank) + " " + juce::String (mask) + " "
                        + values.joinIntoString (","));
        }

        void pluginReadCut (juce::uint8 zone, juce::uint8 bank, juce::uint8 bits) override
        {
            events.add ("cut " + juce::String (zone) + " " + juce::String (bank) + " " + juce::String (bits));
        }

        void pluginReadObjects (juce::uint8 channel, juce::uint16 objects) override
        {
            events.add ("objects " + juce::String (channel) + " " + juce::String (objects));
        }

        void pluginCommandTransport (bool play) override    { events.add ("transport " + juce::String ((int) play)); }

        void pluginCommandConfig (juce::uint8 reg, juce::uint32 value) override
        {
            events.add ("config " + juce::String (reg) + " " + juce::String ((juce::int64) value));
        }

        void oscConnectionChanged (bool connected) override  { events.add ("connection " + juce::String ((int) connected)); }

        void pluginNeedsResync() override                    { events.add ("resync"); }

        juce::StringArray events;
    };

    ino_t inodeOf (const juce::String& path)
    {
        struct stat info;
        return lstat (path.toRawUTF8(), &info) == 0 ? info.st_ino : 0;
    }

    /** The messages of the lines, without the timer's and the greeting's two-zero heartbeats. */
    juce::StringArray withoutTwoZeroHeartbeats (const juce::StringArray& recvLines)
    {
        juce::StringArray messages;

        for (const auto& line : recvLines)
            if (PluginClientProcess::describedMessage (line) != "/hb i:0 i:0")
                messages.add (PluginClientProcess::describedMessage (line));

        return messages;
    }

    constexpr auto sentinel = "send /cmd/config 127 424242";
    constexpr auto sentinelEvent = "config 127 424242";

    /** The highest descriptor this process has open. */
    int highestOpenDescriptor()
    {
        int highest = STDERR_FILENO;

        if (auto* folder = opendir ("/proc/self/fd"))
        {
            while (auto* entry = readdir (folder))
                highest = std::max (highest, std::atoi (entry->d_name));

            closedir (folder);
        }

        return highest;
    }

    /**
        Stands in for the display connection that brings the operator's clicks and keys: a descriptor of its own,
        polled by the message loop beside the plug-in pipe's, that the test makes readable when it chooses.

        JUCE's loop polls all its descriptors once a turn, then calls the callback of each ready one, in the order
        of their numbers. This descriptor is numbered above every descriptor open when it is made, so in a turn in
        which the pipe's frames are ready too it is called after them: the latest that input read in that turn is
        handled, as a click reaching the display connection just after a turn's poll is in the next.
    */
    class OperatorInput
    {
    public:
        /** Make it after the connection whose frames it is to follow. */
        OperatorInput()
        {
            const auto made = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);

            if (made < 0)
                return;

            descriptor = fcntl (made, F_DUPFD_CLOEXEC, highestOpenDescriptor() + 1);
            close (made);

            if (descriptor >= 0)
            {
                juce::LinuxEventLoop::registerFdCallback (descriptor, [this] (int fd)
                {
                    eventfd_t count = 0;
                    eventfd_read (fd, &count);

                    if (onInput != nullptr)
                        onInput();
                });
            }
        }

        ~OperatorInput()
        {
            if (descriptor >= 0)
            {
                juce::LinuxEventLoop::unregisterFdCallback (descriptor);
                close (descriptor);
            }
        }

        bool isOpen() const noexcept    { return descriptor >= 0; }

        /** Input arrives: the loop's next turn calls onInput once. */
        bool makeReadable()             { return descriptor >= 0 && eventfd_write (descriptor, 1) == 0; }

        /** Called on the message thread as the loop handles the input. */
        std::function<void()> onInput;

    private:
        int descriptor = -1;

        JUCE_DECLARE_NON_COPYABLE (OperatorInput)
    };
}

class IpcServerTest  : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const auto testName = juce::String (info->test_suite_name()) + "_" + juce::String (info->name());
        const auto name = "brisvane_test_" + juce::String ((int) getpid()) + "_"
                            + testName.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_");
        setenv ("BRISVANE_IPC_PIPE", name.toRawUTF8(), 1);
        pipePath = "/tmp/" + name;
        removeFiles();
    }

    void TearDown() override
    {
        server.reset();
        removeFiles();
    }

    void removeFiles()
    {
        unlink (inPath().toRawUTF8());
        unlink (outPath().toRawUTF8());
    }

    juce::String inPath() const     { return pipePath + "_in"; }
    juce::String outPath() const    { return pipePath + "_out"; }

    void createServer()
    {
        server = std::make_unique<SimplifiedIPCServer> ([this] { return now.load(); });
        server->setListener (&listener);
        server->startServer();
    }

    void startServer()
    {
        createServer();
        ASSERT_TRUE (waitForOpenPipe());
    }

    /** Waits for the pipe to be open. The server opens it on a thread it starts, which a machine busy on
        every core has been seen to start twenty seconds late: the bound only ends an opening that hangs. */
    bool waitForOpenPipe()
    {
        return pumpUntil ([this] { return server->isConnected(); }, patientWaitMs);
    }

    std::unique_ptr<PluginClientProcess> connectClient (bool writeOnly = false)
    {
        auto client = std::make_unique<PluginClientProcess> (writeOnly);
        EXPECT_TRUE (client->waitUntilConnected());
        return client;
    }

    /** Sends the commands, then a last one whose effect shows that the server has handled them all. */
    void sendAll (PluginClientProcess& client, const juce::StringArray& commands)
    {
        for (const auto& c : commands)
            ASSERT_TRUE (client.command (c)) << c;

        ASSERT_TRUE (client.command (sentinel));
        ASSERT_TRUE (pumpUntil ([this] { return listener.events.contains (sentinelEvent); }));
        listener.events.removeString (sentinelEvent);
    }

    /** A client that has been heard, so the plug-in counts as present. */
    std::unique_ptr<PluginClientProcess> heardClient (bool writeOnly = false)
    {
        auto client = connectClient (writeOnly);
        sendAll (*client, {});
        EXPECT_EQ (listener.events, juce::StringArray ("connection 1"));
        listener.events.clear();
        return client;
    }

    std::atomic<juce::int64> now { 1000000 };
    juce::String pipePath;
    RecordingListener listener;
    std::unique_ptr<SimplifiedIPCServer> server;
};

//==============================================================================
TEST_F (IpcServerTest, GreetsANewClientWithATwoZeroHeartbeat)
{
    startServer();
    auto client = connectClient();

    const auto line = client->waitForMessage ("/hb");
    EXPECT_EQ (line, "recv 2F686200" "02000000" "6900000000" "6900000000" " /hb i:0 i:0");
}

TEST_F (IpcServerTest, DispatchesEachAddressOnlyWithEnoughArguments)
{
    startServer();
    auto client = connectClient();

    struct Case { const char* command; const char* event; };

    const Case cases[] = {
        { "send /cmd/mode 1 5",                                    nullptr },
        { "send /cmd/mode 1 5 3",                                  "mode 1 5 3" },
        { "send /cmd/mode 4 -1 8",                                 "mode 4 -1 8" },
        { "send /cmd/mode 0 256 2",                                "mode 0 256 2" },
        { "send /cmd/mode 0 65535 2",                              "mode 0 -1 2" },    // the same 16 bits as -1: all channels
        { "send /cmd/mode 0 65536 2",                              nullptr },          // more than 16 bits
        { "send /cmd/mode 0 -32769 2",                             nullptr },
        { "send /cmd/mode 256 1 2",                                nullptr },
        { "send /read/fader 0 1 255 1 2 3 4 5 6 7",                nullptr },
        { "send /read/fader 2 11 129 1 2 3 4 5 6 7 1023",          "fader 2 11 129 1,2,3,4,5,6,7,1023" },
        { "send /read/fader 0 256 255 1 2 3 4 5 6 7 8",            nullptr },          // bank 256 is not wrapped to 0
        { "send /read/fader 0 1 255 1 2 3 4 5 6 7 65536",          nullptr },
        { "send /read/fader 0 1 255 1 2 3 4 5 6 7 65535 99",       "fader 0 1 255 1,2,3,4,5,6,7,65535" },
        { "send /read/cut 1 2",                                    nullptr },
        { "send /read/cut 3 2 170",                                "cut 3 2 170" },
        { "send /read/cut 1 -1 0",                                 nullptr },
        { "send /read/objects 5",                                  nullptr },
        { "send /read/objects 95 511",                             "objects 95 511" },
        { "send /read/objects 256 1",                              nullptr },          // channel 256 is not wrapped to 0
        { "send /read/objects f:3.0 7",                            "objects 0 7" },    // a float counts as 0
        { "send /cmd/config 13",                                   nullptr },
        { "send /cmd/config 13 -1",                                "config 13 4294967295" },
        { "send /cmd/config 256 1",                                nullptr },
        { "send /cmd/transport",                                   nullptr },
        { "send /cmd/transport 1",                                 "transport 1" },
        { "send /cmd/transport f:1.0",                             "transport 0" },
        { "send /cmd/transport s:1",                               "transport 0" },
        { "send /cmd/transport/ 7",                                "transport 1" },    // a trailing slash is dropped
        { "send /cmd/* 1",                                         nullptr },
        { "send /state/fader 0 1 2",                               nullptr },
        { "send /hb",                                              nullptr },
        { "frame FFFF00",                                          nullptr },
    };

    juce::StringArray commands, expected { "connection 1" };

    for (const auto& c : cases)
    {
        commands.add (c.command);

        if (c.event != nullptr)
            expected.add (c.event);
    }

    sendAll (*client, commands);
    EXPECT_EQ (listener.events, expected);
}

TEST_F (IpcServerTest, AcceptsAFrameWrittenByteForByte)
{
    startServer();
    auto client = connectClient();

    ASSERT_TRUE (client->command ("raw 3412CAF9" "12000000" "2F686200" "02000000" "6900000000" "6900000000"));
    sendAll (*client, {});
    EXPECT_EQ (listener.events, juce::StringArray ("connection 1"));
}

TEST_F (IpcServerTest, AMalformedFrameIsStillASignOfLife)
{
    startServer();
    auto client = connectClient();

    ASSERT_TRUE (client->command ("frame 2F686200" "01000000" "78"));
    ASSERT_TRUE (pumpUntil ([this] { return listener.events.size() > 0; }));
    EXPECT_EQ (listener.events, juce::StringArray ("connection 1"));
    EXPECT_TRUE (server->isPluginAlive());
}

TEST_F (IpcServerTest, PresenceEndsAfterFiveSecondsOfSilence)
{
    startServer();
    auto client = heardClient();
    const auto heardAt = now.load();

    now = heardAt + 4999;
    EXPECT_TRUE (server->isPluginAlive());

    now = heardAt + 5000;
    EXPECT_FALSE (server->isPluginAlive());
    server->timerCallback();
    EXPECT_TRUE (listener.events.isEmpty());

    now = heardAt + 5001;
    server->timerCallback();
    EXPECT_EQ (listener.events, juce::StringArray ("connection 0"));

    // The next frame brings the plug-in back before its own command is handled.
    sendAll (*client, { "send /cmd/transport 1" });
    EXPECT_EQ (listener.events, juce::StringArray ({ "connection 0", "connection 1", "transport 1" }));
    EXPECT_TRUE (server->isPluginAlive());
}

TEST_F (IpcServerTest, TimerSendsHeartbeatsOnlyWhileThePluginIsPresent)
{
    startServer();
    auto client = connectClient();
    ASSERT_FALSE (client->waitForMessage ("/hb i:0 i:0").isEmpty());

    server->timerCallback();
    EXPECT_TRUE (client->takeMessages (300).isEmpty());

    sendAll (*client, {});
    server->timerCallback();
    EXPECT_FALSE (client->waitForMessage ("/hb i:0 i:0").isEmpty());
}

TEST_F (IpcServerTest, StateSendersKeepToTheirZonesAndChannels)
{
    startServer();
    auto client = heardClient();

    server->sendZoneFaderState (0, 3, 100);
    server->sendZoneFaderState (1, 3, 100);
    server->sendZoneFaderState (2, 95, 1023);
    server->sendZoneFaderState (0, 96, 1);
    server->sendZoneCutState (1, 0, true);
    server->sendZoneCutState (3, 95, false);
    server->sendZoneCutState (0, 1, true);
    server->sendZoneCutState (1, 96, true);
    server->sendZoneModeState (4, 95, 8);
    server->sendZoneModeState (5, 0, 1);
    server->sendZoneModeState (0, 96, 1);
    server->sendObjectsState (95, 0x1FF);
    server->sendObjectsState (96, 1);
    server->sendConfigState (10, 0xFFFFFFFFu);
    server->sendHeartbeatToPlugin (7, 96, true, false);

    EXPECT_EQ (withoutTwoZeroHeartbeats (client->collectMessagesUntil ("/hb i:7")),
               juce::StringArray ({ "/state/fader i:0 i:3 i:100",
                                    "/state/fader i:2 i:95 i:1023",
                                    "/state/cut i:1 i:0 i:1",
                                    "/state/cut i:3 i:95 i:0",
                                    "/state/mode i:4 i:95 i:8",
                                    "/state/objects i:95 i:511",
                                    "/state/config i:10 i:-1",
                                    "/hb i:7 i:96 i:1 i:0" }));
}

TEST_F (IpcServerTest, StateSendersWaitForThePluginButTheHeartbeatDoesNot)
{
    startServer();
    auto client = heardClient();
    now = now.load() + 5000;

    server->sendZoneModeState (0, 1, 1);
    server->sendZoneFaderState (0, 1, 1);
    server->sendZoneCutState (1, 1, true);
    server->sendObjectsState (1, 1);
    server->sendConfigState (10, 1);
    server->sendHeartbeatToPlugin (0, 0, false, true);

    EXPECT_EQ (withoutTwoZeroHeartbeats (client->collectMessagesUntil ("/hb i:0 i:0 i:0 i:1")),
               juce::StringArray ("/hb i:0 i:0 i:0 i:1"));
}

TEST_F (IpcServerTest, EncodesAStateMessageAsTheClientDecodesIt)
{
    startServer();
    auto client = heardClient();

    server->sendZoneFaderState (2, 17, 1023);
    EXPECT_EQ (client->waitForMessage ("/state/fader"),
               "recv 2F73746174652F666164657200" "03000000" "6902000000" "6911000000" "69FF030000"
               " /state/fader i:2 i:17 i:1023");
}

//==============================================================================
TEST_F (IpcServerTest, APluginThatDoesNotReadDelaysNoSenderAndLaterGetsTheLatestStateInOrder)
{
    startServer();
    auto client = heardClient (true);

    // Nobody reads "_out": each send returns at once, and only the latest message of each kind waits.
    for (int round = 0; round < 50; ++round)
    {
        for (int channel = 0; channel < 96; ++channel)
            server->sendZoneFaderState (0, (juce::uint8) channel, (juce::uint16) (round * 10 + channel % 10));

        server->sendConfigState (10, (juce::uint32) (round % 2));
        server->sendHeartbeatToPlugin (7, 96, true, round % 2 == 0);
    }

    EXPECT_LE (server->getNumWaitingFrames(), (size_t) (96 + 3));

    juce::StringArray expected;

    for (int channel = 0; channel < 96; ++channel)
        expected.add ("/state/fader i:0 i:" + juce::String (channel) + " i:" + juce::String (490 + channel % 10));

    expected.add ("/state/config i:10 i:1");
    expected.add ("/hb i:7 i:96 i:1 i:0");

    ASSERT_TRUE (client->command ("open-out"));
    EXPECT_EQ (withoutTwoZeroHeartbeats (client->collectMessagesUntil ("/hb i:7")), expected);
    EXPECT_TRUE (listener.events.isEmpty()) << listener.events.joinIntoString (", ");
}

TEST_F (IpcServerTest, MessagesDroppedWhileThePluginDidNotReadBringAResyncOnceItReads)
{
    startServer();
    auto client = heardClient (true);

    // Messages of no state kind are never replaced, so enough of them fill the queue and the rest are dropped.
    const auto count = (int) SimplifiedIPCServer::maxWaitingMessages + 10;

    for (int i = 0; i < count; ++i)
        server->sendOSCMessage (juce::OSCMessage (juce::OSCAddressPattern ("/test/unkeyed"), (juce::int32) i));

    EXPECT_LE (server->getNumWaitingFrames(), SimplifiedIPCServer::maxWaitingMessages);
    EXPECT_TRUE (listener.events.isEmpty());

    ASSERT_TRUE (client->command ("open-out"));
    ASSERT_TRUE (pumpUntil ([this] { return listener.events.contains ("resync"); }));
    EXPECT_EQ (listener.events, juce::StringArray ("resync"));

    // Those that waited arrive in the order they were sent.
    const auto lines = withoutTwoZeroHeartbeats (client->collectMessagesUntil ("/test/unkeyed i:2040"));
    ASSERT_FALSE (lines.isEmpty());

    for (int i = 0; i < lines.size(); ++i)
        ASSERT_EQ (lines[i], "/test/unkeyed i:" + juce::String (i));
}

TEST_F (IpcServerTest, MessagesDroppedBeforeAPluginWasHeardBringNoResyncBesideItsConnection)
{
    startServer();

    // Nobody has connected: the queue fills and the rest are dropped.
    const auto count = (int) SimplifiedIPCServer::maxWaitingMessages + 10;

    for (int i = 0; i < count; ++i)
        server->sendOSCMessage (juce::OSCMessage (juce::OSCAddressPattern ("/test/unkeyed"), (juce::int32) i));

    // The plug-in is heard, so the whole state goes to it anyway: those drops need no second one.
    auto client = connectClient();
    sendAll (*client, { "send /cmd/transport 1" });
    EXPECT_TRUE (listener.events.contains ("transport 1"));
    ASSERT_FALSE (client->collectMessagesUntil ("/test/unkeyed i:2040").isEmpty());
    pumpUntil ([this] { return listener.events.contains ("resync"); }, 300);
    EXPECT_FALSE (listener.events.contains ("resync")) << listener.events.joinIntoString (", ");
}

TEST_F (IpcServerTest, APluginThatReadsSlowlyGetsItsFramesInOrderOrAResync)
{
    startServer();
    auto client = heardClient (true);
    ASSERT_TRUE (client->command ("read-delay 1"));
    ASSERT_TRUE (client->command ("open-out"));

    juce::StringArray sent;

    for (int i = 0; i < 4000; ++i)
    {
        const auto channel = i % 96, level = i / 96;
        server->sendZoneFaderState (0, (juce::uint8) channel, (juce::uint16) level);
        sent.add ("/state/fader i:0 i:" + juce::String (channel) + " i:" + juce::String (level));
    }

    server->sendConfigState (127, 1);
    sent.add ("/state/config i:127 i:1");

    const auto received = withoutTwoZeroHeartbeats (client->collectMessagesUntil ("/state/config i:127", patientWaitMs));
    ASSERT_FALSE (received.isEmpty());

    // In order: what arrives is what was sent, with some messages left out but none moved.
    int at = 0;

    for (const auto& message : received)
    {
        while (at < sent.size() && sent[at] != message)
            ++at;

        ASSERT_LT (at, sent.size()) << message << " arrived out of order";
        ++at;
    }

    // Complete: the last level of every channel arrived, or a drop brought a request for the whole state. The
    // request is posted by the writing thread once the frame after the drop is out, which may be after the
    // plug-in has read that frame: a missing level waits for the request itself.
    juce::StringArray missing;

    for (int channel = 0; channel < 96; ++channel)
        if (! received.contains (sent[3999 - (3999 - channel) % 96]))
            missing.add (juce::String (channel));

    if (! missing.isEmpty())
        EXPECT_TRUE (pumpUntil ([this] { return listener.events.contains ("resync"); }))
            << "the last levels of channels " << missing.joinIntoString (", ") << " were lost without a resync";
}

TEST_F (IpcServerTest, APluginFasterThanItsFramesAreHandledWaitsInThePipeStaysPresentAndLosesNothing)
{
    startServer();
    auto client = heardClient();
    client->takeMessages();
    const auto backlog = server->getInboundBacklog();

    // More than the backlog and the pipe's own buffer hold, so the plug-in itself is held back too.
    constexpr int writes = 5000;
    ASSERT_TRUE (client->command ("flood " + juce::String (writes) + " 20000 21"));

    // The message thread handles nothing meanwhile: the reader stops once every place is held.
    for (int i = 0; i < 2000 && ! server->isReadingHeldBack(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    ASSERT_TRUE (server->isReadingHeldBack());
    EXPECT_EQ (backlog->getNumHeld(), backlog->getLimit());

    // Ten seconds without a frame taken from the pipe: that is not the plug-in's silence.
    now += 10000;
    server->timerCallback();
    EXPECT_TRUE (server->isPluginAlive());

    // Once the frames are handled the reading resumes, and every write arrives, in order.
    ASSERT_TRUE (client->command ("flood-wait", patientWaitMs));
    ASSERT_TRUE (pumpUntil ([this] { return listener.events.contains ("config 21 " + juce::String (writes - 1)); }, patientWaitMs));

    juce::StringArray expected;

    for (int k = 0; k < writes; ++k)
        expected.add ("config 21 " + juce::String (k));

    EXPECT_EQ (listener.events, expected);
    EXPECT_FALSE (server->isReadingHeldBack());
    EXPECT_EQ (backlog->getNumHeld(), 0);

    // The silence is counted again from when the reading resumed.
    server->timerCallback();
    EXPECT_TRUE (server->isPluginAlive());
    EXPECT_FALSE (client->waitForMessage ("/hb i:0 i:0").isEmpty());
}

TEST_F (IpcServerTest, InputReadBesideThePluginsWaitingFramesIsHandledBehindOneTurnOfThemAndNoFrameIsLost)
{
    startServer();
    auto client = heardClient();
    client->takeMessages();

    OperatorInput operatorInput;
    ASSERT_TRUE (operatorInput.isOpen());

    std::vector<juce::StringArray> eventsAtInput;
    operatorInput.onInput = [&] { eventsAtInput.push_back (listener.events); };

    // Without heartbeats in the flood, every frame handled is one event.
    constexpr int writes = 5000;
    ASSERT_TRUE (client->commandHoldingMessages ("flood " + juce::String (writes) + " 20000 21 no-hb"));

    // The message thread handles nothing meanwhile: every place of the backlog fills with a frame read and
    // waiting for it, far more than one turn's worth.
    for (int i = 0; i < 12000 && ! server->isReadingHeldBack(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    ASSERT_TRUE (server->isReadingHeldBack());
    ASSERT_GT (server->getInboundBacklog()->getNumHeld(), FramedPipeConnection::maxCallbacksPerTurn);
    ASSERT_TRUE (listener.events.isEmpty()) << listener.events.joinIntoString (", ");

    // The input is ready before the loop's next turn, as the frames are: that turn handles one turn's worth of
    // the frames and then the input, not every frame waiting and whatever the plug-in writes meanwhile.
    ASSERT_TRUE (operatorInput.makeReadable());
    ASSERT_TRUE (pumpUntil ([&] { return ! eventsAtInput.empty(); }, 60000));

    juce::StringArray oneTurn;

    for (int k = 0; k < FramedPipeConnection::maxCallbacksPerTurn; ++k)
        oneTurn.add ("config 21 " + juce::String (k));

    ASSERT_EQ (eventsAtInput.size(), (size_t) 1);
    EXPECT_EQ (eventsAtInput.front().size(), FramedPipeConnection::maxCallbacksPerTurn);
    EXPECT_EQ (eventsAtInput.front().joinIntoString (", "), oneTurn.joinIntoString (", "));

    // Nothing of the flood is lost on the way, and it arrives in order.
    ASSERT_TRUE (client->command ("flood-wait", 60000));
    ASSERT_TRUE (pumpUntil ([this] { return listener.events.contains ("config 21 " + juce::String (writes - 1)); }, 60000));

    juce::StringArray expected;

    for (int k = 0; k < writes; ++k)
        expected.add ("config 21 " + juce::String (k));

    EXPECT_EQ (listener.events, expected);
    EXPECT_EQ (eventsAtInput.size(), (size_t) 1);
}

TEST_F (IpcServerTest, APluginSilentForSevenSecondsKeepsItsFifosAndIsAnsweredOnItsNextFrame)
{
    startServer();
    const auto fifoIn = inodeOf (inPath()), fifoOut = inodeOf (outPath());
    auto client = heardClient();
    ASSERT_FALSE (client->waitForMessage ("/hb i:0 i:0").isEmpty());

    // A read idle for the pipe's 5000 ms time-out ends the session, and the pipe is opened again.
    ASSERT_TRUE (pumpUntil ([this] { return ! server->isConnected(); }, patientWaitMs));
    ASSERT_TRUE (waitForOpenPipe());
    now = now.load() + 7000;
    server->timerCallback();
    EXPECT_EQ (listener.events, juce::StringArray ("connection 0"));
    EXPECT_EQ (inodeOf (inPath()), fifoIn);
    EXPECT_EQ (inodeOf (outPath()), fifoOut);

    // The re-opened pipe greets the plug-in through the files it already holds, and hears it again.
    ASSERT_FALSE (client->waitForMessage ("/hb i:0 i:0").isEmpty());
    listener.events.clear();
    sendAll (*client, { "send /hb" });
    EXPECT_EQ (listener.events, juce::StringArray ("connection 1"));
    server->timerCallback();
    EXPECT_FALSE (client->waitForMessage ("/hb i:0 i:0").isEmpty());
}

TEST_F (IpcServerTest, APluginThatConnectsJustBeforeAReopenLosesNoFrame)
{
    startServer();
    auto client = connectClient (true);

    // The idle session ends; the frame written meanwhile waits in the FIFO for the re-opened pipe.
    ASSERT_TRUE (pumpUntil ([this] { return ! server->isConnected(); }, patientWaitMs));
    ASSERT_TRUE (client->command ("send /cmd/transport 1"));
    ASSERT_TRUE (waitForOpenPipe());

    sendAll (*client, { "send /cmd/transport 0" });
    EXPECT_EQ (listener.events, juce::StringArray ({ "connection 1", "transport 1", "transport 0" }));
}

//==============================================================================
struct BrokenStream { const char* what; const char* raw; bool killClient; };

class IpcBrokenStreamTest  : public IpcServerTest,
                             public ::testing::WithParamInterface<BrokenStream>
{
};

TEST_P (IpcBrokenStreamTest, IsDroppedThenThePipeReopensForANewClient)
{
    const auto& c = GetParam();
    startServer();

    auto client = connectClient();
    sendAll (*client, {});
    ASSERT_TRUE (server->isPluginAlive());
    listener.events.clear();

    ASSERT_TRUE (client->command ("raw " + juce::String (c.raw)));

    if (c.killClient)
        client->kill();

    // A read that never completes ends with the pipe's 5000 ms time-out.
    ASSERT_TRUE (pumpUntil ([this] { return listener.events.contains ("connection 0"); }, patientWaitMs));
    ASSERT_TRUE (pumpUntil ([this] { return ! server->isConnected(); }));
    ASSERT_TRUE (waitForOpenPipe());
    client.reset();

    listener.events.clear();
    auto next = connectClient();
    sendAll (*next, { "send /cmd/transport 1" });
    EXPECT_EQ (listener.events, juce::StringArray ({ "connection 1", "transport 1" }));
}

INSTANTIATE_TEST_SUITE_P (Frames, IpcBrokenStreamTest, ::testing::Values (
    BrokenStream { "garbage",           "DEADBEEFDEADBEEF00112233",       false },
    BrokenStream { "bad magic number",  "78563412" "04000000" "2F686200", false },
    BrokenStream { "oversized length",  "3412CAF9" "00F0FFFF",            false },
    BrokenStream { "just over the cap", "3412CAF9" "01100000",            false },
    BrokenStream { "truncated frame",   "3412CAF9" "12000000" "2F6862",   false },
    BrokenStream { "killed mid-frame",  "3412CAF9" "12000000" "2F6862",   true }));

TEST_F (IpcServerTest, ALossWhileNobodyWasHeardReportsNothingButReopens)
{
    startServer();
    std::unique_ptr<PluginClientProcess> client;

    const char* streams[] = {
        "00000000" "00000000",                          // a bad magic number at once
        "3412CAF9" "00000000" "00000000" "00000000",    // an empty frame is no message, then a bad magic number
    };

    for (const auto* raw : streams)
    {
        client = connectClient();
        ASSERT_TRUE (client->command ("raw " + juce::String (raw))) << raw;
        ASSERT_TRUE (pumpUntil ([this] { return ! server->isConnected(); })) << raw;
        ASSERT_TRUE (waitForOpenPipe()) << raw;
        EXPECT_TRUE (listener.events.isEmpty()) << raw << ": " << listener.events.joinIntoString (", ");
        EXPECT_FALSE (server->isPluginAlive()) << raw;
    }

    client = connectClient();
    sendAll (*client, {});
    EXPECT_EQ (listener.events, juce::StringArray ("connection 1"));
}

TEST_F (IpcServerTest, ShutsDownWhileTheGreetingStillWaitsForAReader)
{
    startServer();
    server.reset();
    EXPECT_EQ (inodeOf (inPath()), (ino_t) 0);
}

//==============================================================================
class IpcFifoTest  : public IpcServerTest
{
protected:
    struct stat statOf (const juce::String& path)
    {
        struct stat info {};
        lstat (path.toRawUTF8(), &info);
        return info;
    }

    void expectPrivateFifo (const juce::String& path)
    {
        const auto info = statOf (path);
        EXPECT_TRUE (S_ISFIFO (info.st_mode)) << path;
        EXPECT_EQ (info.st_mode & 0777, 0600u) << path;
        EXPECT_EQ (info.st_uid, geteuid()) << path;
    }

    void SetUp() override
    {
        IpcServerTest::SetUp();
        oldMask = umask (0);    // the modes must not depend on the caller's file-creation mask
    }

    void TearDown() override
    {
        umask (oldMask);
        IpcServerTest::TearDown();
    }

    mode_t oldMask = 0;
};

TEST_F (IpcFifoTest, FifosArePrivateToTheUser)
{
    startServer();
    expectPrivateFifo (inPath());
    expectPrivateFifo (outPath());
}

TEST_F (IpcFifoTest, StaleFifosOfAnEarlierRunAreReplaced)
{
    ASSERT_EQ (mkfifo (inPath().toRawUTF8(), 0666), 0);
    ASSERT_EQ (mkfifo (outPath().toRawUTF8(), 0666), 0);
    const auto staleIn = inodeOf (inPath());
    const auto holder = open (inPath().toRawUTF8(), O_RDWR | O_NONBLOCK);   // keeps the old inode from being reused

    startServer();
    EXPECT_NE (inodeOf (inPath()), staleIn);
    close (holder);
    expectPrivateFifo (inPath());
    expectPrivateFifo (outPath());
}

TEST_F (IpcFifoTest, RefusesFilesThatAreNotOurFifosAndRetriesOnTheTick)
{
    // A server that opened the decoy FIFO would wait in open() for good, and the test with it.
    BRISVANE_RUN_IN_FRESH_PROCESS (60)

    const auto decoy = juce::File::createTempFile ("fifo");
    ASSERT_EQ (mkfifo (decoy.getFullPathName().toRawUTF8(), 0666), 0);

    struct Case
    {
        const char* what;
        bool atInput;
        std::function<bool (const juce::String&)> plant;
    };

    const Case cases[] = {
        { "symbolic link to a FIFO", true,  [&] (const juce::String& p) { return symlink (decoy.getFullPathName().toRawUTF8(), p.toRawUTF8()) == 0; } },
        { "symbolic link at _out",   false, [&] (const juce::String& p) { return symlink (decoy.getFullPathName().toRawUTF8(), p.toRawUTF8()) == 0; } },
        { "plain file",              true,  [] (const juce::String& p) { return juce::File (p).replaceWithText ("x"); } },
        { "another user's FIFO",     true,  [] (const juce::String& p)
                                            {
                                                return geteuid() == 0 && mkfifo (p.toRawUTF8(), 0666) == 0
                                                        && chown (p.toRawUTF8(), 65534, 65534) == 0;
                                            } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto path = c.atInput ? inPath() : outPath();

        if (! c.plant (path))
        {
            std::cout << "skipped (needs root): " << c.what << std::endl;
            continue;
        }

        const auto planted = statOf (path);
        createServer();

        // The opening runs on a thread of the server's: its end, not a time, says it has looked at the file.
        ASSERT_TRUE (pumpUntil ([this] { return ! server->isOpening(); }, patientWaitMs));
        EXPECT_FALSE (server->isConnected());

        const auto after = statOf (path);
        EXPECT_EQ (after.st_ino, planted.st_ino);
        EXPECT_EQ (after.st_mode, planted.st_mode);
        EXPECT_EQ (after.st_uid, planted.st_uid);
        EXPECT_EQ (statOf (decoy.getFullPathName()).st_mode & 0777, 0666u);

        unlink (path.toRawUTF8());
        server->timerCallback();
        EXPECT_TRUE (waitForOpenPipe());
        expectPrivateFifo (inPath());
        expectPrivateFifo (outPath());

        server.reset();
        removeFiles();
    }

    decoy.deleteFile();
}
