#include <gtest/gtest.h>
#include "HeldSend.h"
#include "PumpUntil.h"

#include <algorithm>
#include <thread>

#include "firmware/FirmwareFlasher.h"
#include "firmware/FirmwareProtocol.h"
#include "link/MidiController.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"
#include "standin/StandInFirmwareDevice.h"
#include "MidiControllerTestSupport.h"

using Bytes = std::vector<juce::uint8>;

namespace
{
    // Builds a test image whose bytes vary from one to the next (byte 0 is 1, byte 1 is 14, byte 2
    // is 27, wrapping modulo 256), so a block stored at the wrong place or out of order shows up
    // when the device's stored image is compared.
    juce::MemoryBlock fileOf (size_t size)
    {
        juce::MemoryBlock data (size);

        for (size_t i = 0; i < size; ++i)
            data[i] = (char) (i * 13 + 1);

        return data;
    }

    class FirmwareFlasherTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The console must keep what it receives, or firmwareFramesSent would have nothing to
            // inspect.
            console.setKeepsReceived (true);
            ports.simulated.addConsole (console);
            // Every outgoing message passes through HeldSend first, which lets a test freeze the
            // link's sender in the middle of a send.
            ports.beforeSend = [this] (const juce::MidiMessage& message) { heldSend.holdIf (message); };
            link = std::make_unique<MidiController> (ports, clock);
            // The timer is stopped so the test alone decides when the link polls its ports; the
            // single timerCallback here is what opens the connection, which the assertion checks.
            link->stopTimer();
            link->timerCallback();
            ASSERT_TRUE (link->connected.load());

            // The flasher uses the same fake clock as the link, so moving fakeNow ages both of
            // them together.
            flasher = std::make_unique<FirmwareFlasher> (*link, clock);
            // Added after the flasher was built on the link; see the note on replies below.
            link->addListener (&replies);

            flasher->onWarning = [this] (const juce::String& title, const juce::String& text) { warnings.push_back ({ title, text }); };
            flasher->onSuccess = [this] { ++successes; };
            flasher->onDeviceBarVisibilityChanged = [this] (bool visible) { deviceBar.push_back (visible); };
            flasher->onDeviceProgress = [this] (double value) { deviceProgress.push_back (value); };
        }

        void TearDown() override
        {
            // Released first so a send blocked in beforeSend can finish before the objects it runs
            // through are destroyed; the flasher goes before the link it was built on.
            heldSend.release();
            link->removeListener (&replies);
            flasher.reset();
            link.reset();
        }

        /** Pumps the message loop (where the engine's notices arrive) until the condition holds. */
        bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = patientWaitMs)
        {
            // Succeeds once the condition holds; the extra short dispatch afterwards lets notices
            // posted just after that moment, such as a final callback, arrive before the test
            // checks them.
            if (! pumpMessagesUntil (condition, timeoutMs, 2))
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            return true;
        }

        bool pumpUntilEnded()
        {
            // An update has ended once it reports success or raises any warning; both failures and
            // successes end it.
            return pumpUntil ([this] { return successes > 0 || ! warnings.empty(); });
        }

        bool deviceHasReceived (int command)
        {
            return pumpUntil ([this, command]
            {
                // Scans every command the device has logged so far, so a command seen earlier
                // still counts.
                for (auto& c : device.getCommands())
                    if (c.command == command)
                        return true;

                return false;
            });
        }

        void start (const juce::MemoryBlock& file)
        {
            // Both steps must succeed; a refused load or a start result other than started aborts
            // the test here.
            ASSERT_TRUE (flasher->loadImage (file));
            ASSERT_EQ (flasher->startUpdate(), FirmwareFlasher::StartResult::started);
        }

        std::vector<Bytes> firmwareFramesSent() const
        {
            std::vector<Bytes> frames;

            for (auto& m : console.getReceived())
            {
                auto* data = m.getRawData();

                // Only messages longer than three bytes whose third byte is the firmware message
                // type are kept, copied whole with their framing bytes, so other traffic the
                // console received is filtered out.
                if (m.getRawDataSize() > 3 && data[2] == FirmwareProtocol::messageType)
                    frames.emplace_back (data, data + m.getRawDataSize());
            }

            return frames;
        }

        std::vector<int> commandsReceived() const
        {
            std::vector<int> commands;

            for (auto& c : device.getCommands())
                commands.push_back (c.command);

            return commands;
        }

        size_t firmwareRepliesDelivered() const
        {
            const auto events = replies.events();
            // An event counts as a firmware reply when its text begins with "firmware "; rfind
            // from position 0 is a prefix test.
            return (size_t) std::count_if (events.begin(), events.end(), [] (const std::string& e) { return e.rfind ("firmware ", 0) == 0; });
        }

        void sendRepliesAndWait (const std::vector<Bytes>& payloads)
        {
            // The target is taken before sending, so the wait covers exactly these payloads and
            // not replies delivered earlier.
            const auto target = firmwareRepliesDelivered() + payloads.size();

            for (auto& p : payloads)
                console.sendFirmwareReply (p);

            // Since replies is registered after the engine, reaching the target means the engine
            // has handled every one of these replies too.
            ASSERT_TRUE (pumpUntil ([&] { return firmwareRepliesDelivered() >= target; }));
        }

        // A large starting value so that stepping it forward never comes near zero; the link and
        // the flasher read it through clock.
        std::atomic<juce::int64> fakeNow { 1000000 };
        std::function<juce::int64()> clock = [this] { return fakeNow.load(); };

        HeldSend heldSend;
        linktest::InstrumentedPortSystem ports;
        StandInConsole console { "Quorvella Automation 9k", 64 };
        StandInFirmwareDevice device { console };
        std::unique_ptr<MidiController> link;
        std::unique_ptr<FirmwareFlasher> flasher;
        /** Registered after the engine, so a reply it has recorded has been handled by the engine too. */
        linktest::RecordingListener replies;

        std::vector<std::pair<juce::String, juce::String>> warnings;
        int successes = 0;
        std::vector<bool> deviceBar;
        std::vector<double> deviceProgress;
    };
}

//==============================================================================
TEST_F (FirmwareFlasherTest, AThreeHundredByteImageIsFlashedEndToEnd)
{
    // 300 bytes pad to 512 with 0xFF filler, as the expected padded image below shows, which the
    // device receives as eight blocks of 64 bytes.
    const auto file = fileOf (300);
    start (file);
    ASSERT_TRUE (pumpUntilEnded());

    EXPECT_TRUE (warnings.empty());
    EXPECT_EQ (successes, 1);
    EXPECT_EQ (flasher->getFlashState(), FirmwareFlasher::idle);
    EXPECT_EQ (flasher->getTransferProgress(), 1.0);
    EXPECT_EQ (flasher->getTotalBlocks(), 8u);
    EXPECT_FALSE (link->watchdogSuppressed.load());
    EXPECT_TRUE (device.waitForFinish (patientWaitMs));

    auto padded = file;
    padded.setSize (512, false);
    std::memset (static_cast<char*> (padded.getData()) + 300, 0xFF, 212);
    const auto crc = FirmwareProtocol::crc32 (padded.getData(), padded.getSize());

    EXPECT_EQ (flasher->getImageCrc(), crc);
    EXPECT_EQ (device.getStoredImage(), padded);
    EXPECT_EQ (device.getAnnouncedSize(), 512u);
    EXPECT_EQ (device.getAnnouncedCrc(), crc);

    // One start command, eight block commands, then four single commands that close the update.
    EXPECT_EQ (commandsReceived(), (std::vector<int> { 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 4, 6, 8 }));

    const auto frames = firmwareFramesSent();
    ASSERT_EQ (frames.size(), 13u);

    // The start frame carries the start command, then the announced size and the CRC of the padded
    // image, then the closing byte.
    Bytes startFrame { 0xF0, 0x7D, 5, 1, 0, 4, 0, 0, 0 };
    FirmwareProtocol::appendNumber (startFrame, crc);
    startFrame.push_back (0xF7);
    EXPECT_EQ (frames[0], startFrame);

    // Frames 1 to 8 are the data blocks, each the same length; the last four are short command
    // frames.
    for (size_t i = 1; i <= 8; ++i)
        EXPECT_EQ (frames[i].size(), 138u);

    for (size_t i = 9; i < 13; ++i)
        EXPECT_EQ (frames[i].size(), 5u);

    // The device bar is first hidden, then shown once the device takes over; device progress is
    // reported as 0, a half and complete.
    EXPECT_EQ (deviceBar, (std::vector<bool> { false, true }));
    EXPECT_EQ (deviceProgress, (std::vector<double> { 0.0, 0.5, 1.0 }));
}

TEST_F (FirmwareFlasherTest, TwoRefusalsOfABlockAreSentAgainThenTheUpdateGoesOn)
{
    // Block 5 is refused twice and then accepted, so it arrives three times while its neighbours
    // arrive once; 600 bytes pad to 768, twelve blocks of 64.
    device.refuseNext (2, FirmwareProtocol::blockCommand, 5);
    start (fileOf (600));
    ASSERT_TRUE (pumpUntilEnded());

    EXPECT_TRUE (warnings.empty());
    EXPECT_EQ (successes, 1);
    EXPECT_EQ (device.getBlockReceiveCount (4), 1);
    EXPECT_EQ (device.getBlockReceiveCount (5), 3);
    EXPECT_EQ (device.getBlockReceiveCount (6), 1);
    EXPECT_EQ (device.getStoredImage().getSize(), 768u);
}

struct RefusalCase { const char* label; int command; int block; int state; };

class FirmwareFlasherRefusals : public FirmwareFlasherTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P (FirmwareFlasherRefusals, ThreeInARowFailTheUpdate)
{
    const auto& c = GetParam();
    device.refuseNext (3, c.command, c.block);
    start (fileOf (300));
    ASSERT_TRUE (pumpUntilEnded());

    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_EQ (warnings[0].first, "Firmware Update Failed");
    EXPECT_EQ (warnings[0].second, "No acknowledgment received after 3 retries in state: " + juce::String (c.state));
    EXPECT_EQ (flasher->getFlashState(), FirmwareFlasher::failed);
    EXPECT_FALSE (link->watchdogSuppressed.load());
    EXPECT_EQ (successes, 0);

    const auto commands = commandsReceived();
    // A refused block command counts the blocks sent before it as well: with block 2 refused,
    // blocks 0 and 1 once plus three tries give 5, that is 3 + 2.
    EXPECT_EQ (std::count (commands.begin(), commands.end(), c.command), c.command == FirmwareProtocol::blockCommand ? 3 + c.block : 3);
    // A failed update never reaches the finishing command.
    EXPECT_EQ (std::count (commands.begin(), commands.end(), (int) FirmwareProtocol::finishCommand), 0);
}

INSTANTIATE_TEST_SUITE_P (Table, FirmwareFlasherRefusals, ::testing::Values (
    RefusalCase { "Start", FirmwareProtocol::startCommand, StandInFirmwareDevice::anyBlock, 1 },
    RefusalCase { "Block", FirmwareProtocol::blockCommand, 2, 2 },
    RefusalCase { "End", FirmwareProtocol::endCommand, StandInFirmwareDevice::anyBlock, 3 },
    RefusalCase { "CrcQuery", FirmwareProtocol::crcQueryCommand, StandInFirmwareDevice::anyBlock, 4 },
    RefusalCase { "Commit", FirmwareProtocol::commitCommand, StandInFirmwareDevice::anyBlock, 5 }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST_F (FirmwareFlasherTest, ACrcMismatchFailsWithBothValues)
{
    device.setReportWrongCrc (true);
    start (fileOf (300));
    ASSERT_TRUE (pumpUntilEnded());

    const auto crc = flasher->getImageCrc();
    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_EQ (warnings[0].first, "Firmware Update Failed");
    EXPECT_EQ (warnings[0].second, "CRC mismatch: Host CRC = " + juce::String::toHexString (crc)
                                   + ", Device CRC = " + juce::String::toHexString (crc ^ 0x5A5Au));
    EXPECT_EQ (flasher->getFlashState(), FirmwareFlasher::failed);

    const auto commands = commandsReceived();
    EXPECT_EQ (std::count (commands.begin(), commands.end(), (int) FirmwareProtocol::commitCommand), 0);
}

TEST_F (FirmwareFlasherTest, DeviceProgressIsPassedOnUnchanged)
{
    // Raw reports divided by 10000 reach the callback unclamped, so 16383 yields 1.6383, above
    // one.
    device.setProgressReports ({ 2500, 10000, 16383 });
    start (fileOf (256));
    ASSERT_TRUE (pumpUntilEnded());

    EXPECT_EQ (successes, 1);
    EXPECT_EQ (deviceProgress, (std::vector<double> { 0.25, 1.0, 1.6383 }));
    EXPECT_EQ (flasher->getDeviceProgress(), 1.6383);
}

TEST_F (FirmwareFlasherTest, TransferProgressCountsAcknowledgedBlocks)
{
    // The device stops answering block commands, leaving the test to acknowledge each block
    // itself.
    device.stallAt (FirmwareProtocol::blockCommand);
    start (fileOf (512));
    ASSERT_TRUE (deviceHasReceived (FirmwareProtocol::blockCommand));
    EXPECT_EQ (flasher->getTransferProgress(), 0.0);

    for (int acknowledged = 1; acknowledged <= 3; ++acknowledged)
    {
        sendRepliesAndWait ({ { FirmwareProtocol::acknowledgeReply } });
        EXPECT_EQ (flasher->getCurrentBlock(), (juce::uint64) acknowledged);
        // With 512 bytes there are eight blocks, so each acknowledgement adds an eighth: 0.125,
        // 0.25, 0.375.
        EXPECT_EQ (flasher->getTransferProgress(), acknowledged / 8.0);
    }
}

TEST_F (FirmwareFlasherTest, RepliesOutsideTheirStateChangeNothingButAcknowledgementsClearRefusals)
{
    device.stallAt (FirmwareProtocol::blockCommand);
    start (fileOf (300));
    ASSERT_TRUE (deviceHasReceived (FirmwareProtocol::blockCommand));

    Bytes crcReport { FirmwareProtocol::crcReply };
    FirmwareProtocol::appendNumber (crcReport, flasher->getImageCrc());
    // While blocks are being sent, a CRC report, a done reply, a progress report and an unknown
    // reply byte are all ignored by the engine.
    sendRepliesAndWait ({ crcReport, { FirmwareProtocol::doneReply }, { FirmwareProtocol::progressReply, 0x10, 0x27 }, { 0x42 } });

    EXPECT_EQ (flasher->getFlashState(), FirmwareFlasher::sendingBlocks);
    EXPECT_EQ (flasher->getCurrentBlock(), 0u);
    EXPECT_TRUE (deviceProgress.empty());

    // Two refusals resend block 0 twice, so the device has it three times, and the retry count
    // stands at 2, one short of failing.
    sendRepliesAndWait ({ { FirmwareProtocol::refuseReply }, { FirmwareProtocol::refuseReply } });
    EXPECT_EQ (flasher->getRetryCount(), 2);
    EXPECT_TRUE (pumpUntil ([this] { return device.getBlockReceiveCount (0) == 3; }));

    // The acknowledgement moves on to block 1 and clears the count, so two more refusals stay
    // below three and raise no warning.
    sendRepliesAndWait ({ { FirmwareProtocol::acknowledgeReply }, { FirmwareProtocol::refuseReply }, { FirmwareProtocol::refuseReply } });
    EXPECT_EQ (flasher->getFlashState(), FirmwareFlasher::sendingBlocks);
    EXPECT_EQ (flasher->getCurrentBlock(), 1u);
    EXPECT_TRUE (warnings.empty());
}

TEST_F (FirmwareFlasherTest, RepliesWhileIdleOrAfterAFailureAreIgnored)
{
    Bytes crcReport { FirmwareProtocol::crcReply, 1, 2, 3, 4, 5 };
    const std::vector<Bytes> everyReply { { FirmwareProtocol::refuseReply }, { FirmwareProtocol::refuseReply },
                                          { FirmwareProtocol::refuseReply }, { FirmwareProtocol::acknowledgeReply },
                                          crcReport, { FirmwareProtocol::doneReply },
                                          { FirmwareProtocol::progressReply, 1, 1 }, { FirmwareProtocol::refuseReply } };
    // While idle, even three refusals in a row start nothing, send no frame and leave the retry
    // count at zero.
    sendRepliesAndWait (everyReply);

    EXPECT_EQ (flasher->getFlashState(), FirmwareFlasher::idle);
    EXPECT_EQ (flasher->getRetryCount(), 0);
    EXPECT_TRUE (firmwareFramesSent().empty());

    device.setReportWrongCrc (true);
    start (fileOf (300));
    ASSERT_TRUE (pumpUntilEnded());
    ASSERT_EQ (warnings.size(), 1u);

    // After a failure the same replies neither change the failed state nor add a second warning.
    sendRepliesAndWait (everyReply);
    EXPECT_EQ (flasher->getFlashState(), FirmwareFlasher::failed);
    EXPECT_EQ (warnings.size(), 1u);
    EXPECT_EQ (successes, 0);
}

struct StallCase { const char* label; int command; bool reportsDone; int state; int seconds; };

class FirmwareFlasherStalls : public FirmwareFlasherTest, public ::testing::WithParamInterface<StallCase> {};

TEST_P (FirmwareFlasherStalls, ASilentDeviceTimesOut)
{
    const auto& c = GetParam();
    device.setReportsDone (c.reportsDone);

    if (c.command != StandInFirmwareDevice::anyCommand)
        device.stallAt (c.command);

    start (fileOf (300));
    ASSERT_TRUE (pumpUntil ([this, &c] { return flasher->getFlashState() == c.state; }));

    // The engine enters a state and sends its command under one lock, so the state can be seen before the
    // wait has begun; a check with no time passed waits for that step to end, and fails nothing.
    flasher->checkReplyTimeout();
    EXPECT_EQ (flasher->getFlashState(), c.state);
    // The link's watchdog stays held off for as long as the update waits in a state.
    EXPECT_TRUE (link->watchdogSuppressed.load());

    // Exactly the limit in seconds has passed, which is not yet a timeout; one millisecond more
    // is.
    fakeNow += c.seconds * 1000;
    flasher->checkReplyTimeout();
    EXPECT_EQ (flasher->getFlashState(), c.state);

    fakeNow += 1;
    flasher->checkReplyTimeout();
    ASSERT_TRUE (pumpUntilEnded());

    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_EQ (warnings[0].first, "Firmware Update Failed");
    EXPECT_EQ (warnings[0].second, "No reply from the device within " + juce::String (c.seconds)
                                   + " seconds in state: " + juce::String (c.state));
    EXPECT_EQ (flasher->getFlashState(), FirmwareFlasher::failed);
    EXPECT_FALSE (link->watchdogSuppressed.load());
}

// Each row gives the state number the engine reports and its limit: three seconds for the first
// four states, sixty for commit and for the device's own flashing, where the device never reports
// done.
INSTANTIATE_TEST_SUITE_P (Table, FirmwareFlasherStalls, ::testing::Values (
    StallCase { "Start", FirmwareProtocol::startCommand, true, 1, 3 },
    StallCase { "Block", FirmwareProtocol::blockCommand, true, 2, 3 },
    StallCase { "End", FirmwareProtocol::endCommand, true, 3, 3 },
    StallCase { "CrcQuery", FirmwareProtocol::crcQueryCommand, true, 4, 3 },
    StallCase { "Commit", FirmwareProtocol::commitCommand, true, 5, 60 },
    StallCase { "DeviceFlashing", StandInFirmwareDevice::anyCommand, false, 6, 60 }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST_F (FirmwareFlasherTest, ProgressReportsKeepTheDeviceAlive)
{
    device.setReportsDone (false);
    start (fileOf (300));
    ASSERT_TRUE (pumpUntil ([this] { return flasher->getFlashState() == FirmwareFlasher::deviceFlashing; }));

    for (int report = 1; report <= 3; ++report)
    {
        // Each step alone stays under the flashing limit, but three together would pass it, so the
        // test only passes if each progress report restarts the wait.
        fakeNow += FirmwareFlasher::deviceFlashTimeoutMs - 1000;
        sendRepliesAndWait ({ { FirmwareProtocol::progressReply, (juce::uint8) report, 0 } });
        flasher->checkReplyTimeout();
        EXPECT_EQ (flasher->getFlashState(), FirmwareFlasher::deviceFlashing);
    }

    sendRepliesAndWait ({ { FirmwareProtocol::doneReply } });
    ASSERT_TRUE (pumpUntilEnded());
    EXPECT_EQ (successes, 1);
}

TEST_F (FirmwareFlasherTest, ADeviceThatVanishesMidFlashTimesOut)
{
    // The device drops off after three blocks; 1024 bytes make sixteen blocks, hence progress
    // 3/16.
    device.vanishAfterBlocks (3);
    start (fileOf (1024));
    ASSERT_TRUE (pumpUntil ([this] { return flasher->getCurrentBlock() == 3; }));

    // The link notices the vanished ports; the update itself only learns of it by the silence.
    link->timerCallback();
    EXPECT_FALSE (link->connected.load());
    EXPECT_EQ (flasher->getFlashState(), FirmwareFlasher::sendingBlocks);
    EXPECT_EQ (flasher->getTransferProgress(), 3.0 / 16.0);

    fakeNow += FirmwareFlasher::replyTimeoutMs + 1;
    flasher->checkReplyTimeout();
    ASSERT_TRUE (pumpUntilEnded());

    ASSERT_EQ (warnings.size(), 1u);
    EXPECT_EQ (warnings[0].second, "No reply from the device within 3 seconds in state: 2");
    EXPECT_FALSE (link->watchdogSuppressed.load());
    // Only the three blocks sent before the device vanished, 192 bytes, were stored.
    EXPECT_EQ (device.getStoredImage().getSize(), 3u * 64u);
}

TEST_F (FirmwareFlasherTest, AnEmptyImageIsRefusedBeforeAnythingIsSent)
{
    // An empty image loads, with size and CRC both zero, but the start is refused at once and
    // nothing is sent or warned.
    ASSERT_TRUE (flasher->loadImage ({}));
    EXPECT_EQ (flasher->getImageSize(), 0u);
    EXPECT_EQ (flasher->getImageCrc(), 0u);
    EXPECT_EQ (flasher->startUpdate(), FirmwareFlasher::StartResult::emptyImage);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (flasher->getFlashState(), FirmwareFlasher::idle);
    EXPECT_TRUE (firmwareFramesSent().empty());
    EXPECT_TRUE (warnings.empty());
}

TEST_F (FirmwareFlasherTest, AnImageAboveTheLargestIsRefusedAndTheLoadedOneKept)
{
    ASSERT_TRUE (flasher->loadImage (fileOf (300)));
    // A load over the largest size fails and leaves the image loaded before, padded to 512, in
    // place; exactly the largest size is accepted.
    EXPECT_FALSE (flasher->loadImage (fileOf (FirmwareProtocol::maxImageSize + 1)));
    EXPECT_EQ (flasher->getImageSize(), 512u);

    EXPECT_TRUE (flasher->loadImage (fileOf (FirmwareProtocol::maxImageSize)));
    EXPECT_EQ (flasher->getImageSize(), FirmwareProtocol::maxImageSize);
}

TEST_F (FirmwareFlasherTest, NoSecondUpdateStartsWhileOneRuns)
{
    device.stallAt (FirmwareProtocol::blockCommand);
    start (fileOf (300));
    ASSERT_TRUE (deviceHasReceived (FirmwareProtocol::blockCommand));

    // While an update runs, both a new load and a second start are refused and the running image
    // stays.
    EXPECT_FALSE (flasher->loadImage (fileOf (100)));
    EXPECT_EQ (flasher->startUpdate(), FirmwareFlasher::StartResult::busy);
    EXPECT_EQ (flasher->getImageSize(), 512u);
}

TEST_F (FirmwareFlasherTest, WithoutAnOutputTheUpdateDoesNotStart)
{
    // Its timer is stopped before any poll, so this controller never connects and has no output.
    MidiController unconnected (ports, clock);
    unconnected.stopTimer();
    FirmwareFlasher other (unconnected, clock);
    std::vector<std::pair<juce::String, juce::String>> otherWarnings;
    other.onWarning = [&] (const juce::String& title, const juce::String& text) { otherWarnings.push_back ({ title, text }); };

    ASSERT_TRUE (other.loadImage (fileOf (300)));
    // The start is accepted; the missing output is reported afterwards through the message loop,
    // and the state returns to idle without holding off the watchdog.
    ASSERT_EQ (other.startUpdate(), FirmwareFlasher::StartResult::started);
    ASSERT_TRUE (pumpUntil ([&] { return ! otherWarnings.empty(); }));

    EXPECT_EQ (otherWarnings[0], (std::pair<juce::String, juce::String> { "Error", "MIDI output not available" }));
    EXPECT_EQ (other.getFlashState(), FirmwareFlasher::idle);
    EXPECT_FALSE (unconnected.watchdogSuppressed.load());
}

TEST_F (FirmwareFlasherTest, ResetReturnsToIdleAndReleasesTheWatchdog)
{
    device.stallAt (FirmwareProtocol::crcQueryCommand);
    start (fileOf (300));
    // Stalled at the CRC query, the update is mid-way with the watchdog held off when reset is
    // called.
    ASSERT_TRUE (pumpUntil ([this] { return flasher->getFlashState() == FirmwareFlasher::crcQuery; }));
    EXPECT_TRUE (link->watchdogSuppressed.load());

    flasher->reset();

    // Reset clears the image and the progress as well as the state, so a fresh image must be
    // loaded before the next start.
    EXPECT_EQ (flasher->getFlashState(), FirmwareFlasher::idle);
    EXPECT_EQ (flasher->getImageSize(), 0u);
    EXPECT_EQ (flasher->getTransferProgress(), 0.0);
    EXPECT_FALSE (link->watchdogSuppressed.load());

    device.stopStalling();
    start (fileOf (200));
    ASSERT_TRUE (pumpUntilEnded());
    EXPECT_EQ (successes, 1);
}

// On a busy machine the engine's thread may not run for a while after the start: the update is under way from
// the start all the same, and a reset meanwhile waits for the thread (never killing it) and withdraws the start.
TEST_F (FirmwareFlasherTest, AnUpdateWhoseThreadHasNotRunIsUnderWayAndAResetWaitsForThatThread)
{
    // The link's sender is held in the middle of a send, so the engine's thread stops at its first look at the
    // link, before it has taken the start up.
    const juce::uint8 gate[] { 0x04, 99, 0, 0, 0, 1 };
    // Arms HeldSend for this exact message and sends it, so the link's sender blocks inside
    // beforeSend until it is released.
    heldSend.arm (HardwareFrame ({ std::begin (gate), std::end (gate) }).getMessage());
    link->sendRawMessage ({ std::begin (gate), std::end (gate) });
    ASSERT_TRUE (heldSend.waitUntilHeld());

    start (fileOf (300));
    // Even though the engine's thread is stuck, the update already counts as running, so starts
    // and loads are refused.
    EXPECT_TRUE (flasher->isUpdating());
    EXPECT_EQ (flasher->startUpdate(), FirmwareFlasher::StartResult::busy);
    EXPECT_FALSE (flasher->loadImage (fileOf (100)));

    std::atomic<bool> resetDone { false };
    // Reset runs on its own thread because it is expected to block until the engine's thread ends.
    std::thread resetter ([&] { flasher->reset(); resetDone = true; });

    // Waits longer than any stop could last; if reset had returned by then, it would have given up
    // on the engine's thread instead of waiting for it.
    juce::Thread::sleep (HeldSend::heldLongerThanAnyStopMs);
    EXPECT_FALSE (resetDone.load()) << "the reset gave the engine's thread up";

    heldSend.release();
    resetter.join();

    EXPECT_FALSE (flasher->isUpdating());
    EXPECT_EQ (flasher->getFlashState(), FirmwareFlasher::idle);
    EXPECT_FALSE (link->watchdogSuppressed.load());
    // Once released, the engine's thread finds the start withdrawn, so no firmware frame goes out
    // and a later update runs normally.
    EXPECT_TRUE (firmwareFramesSent().empty()) << "the withdrawn start was sent";

    start (fileOf (200));
    ASSERT_TRUE (pumpUntilEnded());
    EXPECT_EQ (successes, 1);
    EXPECT_TRUE (warnings.empty());
}
