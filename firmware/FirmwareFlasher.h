#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

#include "link/MidiController.h"
#include "link/MidiControllerListener.h"

/**
    Flashes a firmware image into the automation hardware over a hardware link of its own.

    The image is padded to a multiple of 256 bytes with 0xFF and sent as 64-byte blocks; the engine moves
    through its flash states one device reply at a time: start, the blocks, end, the CRC query, the commit,
    the device's own flashing (progress reports, then done) and the finish command. A refused command is
    sent again twice; the third refusal in a row fails the update. Every step that waits for the device has
    a time-out, so a silent device fails the update instead of leaving the link's watchdog suppressed.

    "FirmwareUpdateThread" sends the first command and then watches the time-outs until the update ends;
    every later step is taken in the reply handler, on the link's input thread. The owner's notifications
    (the std::function members) are only ever called on the message thread, so a page can be a thin view
    over this engine. The engine registers itself as a listener of the link it is given.
*/
class FirmwareFlasher : public MidiControllerListener,
                        private juce::Thread
{
public:
    /** The flash states. */
    enum FlashState
    {
        idle           = 0,
        starting       = 1,
        sendingBlocks  = 2,
        ending         = 3,
        crcQuery       = 4,
        committing     = 5,
        deviceFlashing = 6,
        finishing      = 7,
        failed         = 8
    };

    /** What startUpdate() did. */
    enum class StartResult
    {
        started,
        emptyImage,
        busy
    };

    /** Time-out of a step that waits for the device's answer to a command. */
    static constexpr juce::int64 replyTimeoutMs = 3000;

    /** Time-out of the commit and of the device's own flashing, between two signs of life. */
    static constexpr juce::int64 deviceFlashTimeoutMs = 60000;

    /** Listens to the link and sends through it. The clock gives "now" in milliseconds for the
        time-outs; by default juce::Time::currentTimeMillis. */
    explicit FirmwareFlasher (MidiController& link, std::function<juce::int64()> clock = {});

    /** Stops "FirmwareUpdateThread", waiting for it to end, and leaves the link. */
    ~FirmwareFlasher() override;

    //==============================================================================
    /** Takes a firmware file's bytes as the image, padded, and computes its CRC.
        Returns false, changing nothing, while an update runs or when the file is larger than
        FirmwareProtocol::maxImageSize. */
    bool loadImage (const juce::MemoryBlock& fileData);

    /** Starts an update of the loaded image on "FirmwareUpdateThread"; isUpdating() is true from the moment
        this returns started. An empty image is refused before anything is sent; so is a start while an update runs. */
    StartResult startUpdate();

    /** Stops the flashing thread and returns to idle with no image, the link's watchdog active again and
        its send queue emptied. Called on the message thread when the firmware page is opened. */
    void reset();

    /** For the program's way out: once this returns, the link sends nothing more of the engine's. A running update
        is stopped where it stands, as reset() stops it, and what it queued is dropped; the update must then be run
        again. With none running, what waits in the link's queue is sent first, on the calling thread: the finish
        command of an update that has just completed ends the device's update. */
    void stopSendingForGood();

    /** Fails the update when the device has not answered within its step's time-out.
        Called by "FirmwareUpdateThread" while an update runs; public so that tests can drive it. */
    void checkReplyTimeout();

    //==============================================================================
    FlashState getFlashState() const noexcept     { return (FlashState) flashState.load(); }

    /** True from a successful startUpdate() until the update has completed or failed (or could not start). */
    bool isUpdating() const noexcept;

    /** Acknowledged blocks / total blocks, 0 to 1; 1 once the finish command has been sent. */
    double getTransferProgress() const noexcept    { return transferProgress.load(); }

    /** The device's last progress report / 10000. */
    double getDeviceProgress() const noexcept      { return deviceProgress.load(); }

    size_t getImageSize() const;
    juce::uint32 getImageCrc() const;
    juce::uint64 getTotalBlocks() const;
    juce::uint64 getCurrentBlock() const;
    int getRetryCount() const;

    /** The reason of the last failed update; empty when none failed since the last start. */
    juce::String getFailureReason() const;

    //==============================================================================
    /** A warning box to show: ("Error", "MIDI output not available") or ("Firmware Update Failed", reason). */
    std::function<void (const juce::String& title, const juce::String& message)> onWarning;

    /** The update completed: the page shows "Success" and goes back to the mix view. */
    std::function<void()> onSuccess;

    /** The device bar is to be shown (the device flashes) or hidden, with its value set to 0. */
    std::function<void (bool visible)> onDeviceBarVisibilityChanged;

    /** The device reported progress (its value / 10000, passed on unchanged even above 1). */
    std::function<void (double progress)> onDeviceProgress;

    //==============================================================================
    void firmwareUpdateMessageReceived (const juce::uint8* payload, size_t length, juce::uint32 value) override;

    void midiConnectionStatusChanged (bool, const juce::String&, const juce::String&) override {}
    void midiMessageReceived (const juce::MidiMessage&) override {}
    void systemInfoUpdated (juce::uint8, juce::uint8) override {}
    void faderValueChanged (juce::uint8, juce::uint8, juce::uint16) override {}
    void faderBankUpdated (juce::uint8, juce::uint8) override {}
    void heartbeatReceived() override {}
    void automationObjectsChanged (juce::uint8, juce::uint16) override {}
    void cutStateChanged (juce::uint8, bool, bool) override {}
    void configRegisterUpdated (juce::uint8, juce::uint32) override {}
    void automationModeChanged (juce::uint8, juce::uint8, juce::uint8) override {}
    void recallObjectsReceived (juce::uint8, juce::uint8, const juce::uint8*, const juce::uint8*) override {}

private:
    void run() override;

    void startFirmwareUpdateSequence();
    void processNextStep();
    void sendSysExFirmwareCommand (const std::vector<juce::uint8>& command);
    void onAckReceived();
    void onRefusalReceived();
    void onSubTransferProgress (unsigned short progress);
    void handleUpdateFailure (const juce::String& reason);
    void setFlashState (FlashState newState);

    /** True while the state is one of the update's steps; false before the thread has taken the request up. */
    bool isStepUnderWay() const noexcept;
    juce::int64 now() const;

    /** Runs the function on the message thread, unless this engine is gone by then. */
    void postToMessageThread (std::function<void (FirmwareFlasher&)> function);

    MidiController& link;
    std::function<juce::int64()> clock;

    // The reply handler (input thread), the time-out watch (flashing thread) and the owner (message thread)
    // all advance or read the flashing state, so it is kept under this lock.
    mutable juce::CriticalSection stateLock;
    juce::MemoryBlock image;
    juce::uint32 imageCrc = 0;
    juce::uint64 currentBlock = 0;
    juce::uint64 totalBlocks = 0;
    int retryCount = 0;
    juce::int64 waitingSince = 0;
    juce::String failureReason;

    std::atomic<int> flashState { idle };

    /** Set by startUpdate() and cleared once the thread has taken the request up, or by a reset before that. */
    std::atomic<bool> startRequested { false };
    std::atomic<double> transferProgress { 0.0 };
    std::atomic<double> deviceProgress { 0.0 };

    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareFlasher)
};
