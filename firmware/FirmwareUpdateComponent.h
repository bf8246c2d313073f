#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ApplicationDataFolder.h"
#include "firmware/FirmwareFlasher.h"
#include "firmware/GiteaUpdateChecker.h"
#include "link/MidiController.h"
#include "lookandfeel/FocusCaretTextEditor.h"

class ReleaseServerSettings;

/**
    The firmware page (page number 10): finds a firmware image on the release server (downloading a newer
    release by itself) or takes a local file, and flashes it into the hardware through a hardware link of
    its own. It talks upward only through the action messages "BACK_TO_SETUP" and "BACK_TO_MIX".

    A running flash is never abandoned by the page: opening the page again and the Back button leave it
    running, and after a failure Start Update and Browse can be used again at once.

    A downloaded image is flashed only as it came from the server: the page writes the checker's bytes into the
    firmware folder, and Start Update refuses a file it wrote a download into once that file holds other bytes.
*/
class FirmwareUpdateComponent : public juce::Component,
                                public juce::Button::Listener,
                                public juce::ChangeListener,
                                public MidiControllerListener,
                                public juce::ActionBroadcaster
{
public:
    enum Mode
    {
        onlineCheck = 0,
        localFile = 1
    };

    /** Builds the page and its own hardware link over the given ports; the link starts searching at once.
        Downloads go into "AppUpdates" in temporaryFolder when that is this user's alone, otherwise into
        "Brisvane"/"AppUpdates" inside applicationDataFolder, and are then moved into "Brisvane"/"fw" there. */
    explicit FirmwareUpdateComponent (MidiPortSystem& ports = MidiPortSystem::getDefault(),
                                      const juce::File& applicationDataFolder = ApplicationDataFolder::get(),
                                      const juce::File& temporaryFolder = juce::File::getSpecialLocation (juce::File::tempDirectory));
    ~FirmwareUpdateComponent() override;

    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void midiConnectionStatusChanged (bool connected, const juce::String& inputName, const juce::String& outputName) override;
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
    void firmwareUpdateMessageReceived (const juce::uint8*, size_t, juce::uint32) override {}

    /** What the main component does before it shows the page for the setup page's "Updates" button:
        resets the page, the engine and its own link (watchdog on again, send queue emptied) and
        configures the release checker. While a flash runs nothing is
        reset and false is returned; the page is shown as it is. */
    bool prepareForOpening (const juce::String& versionText, const ReleaseServerSettings& settings);

    /** Shows the controls of online mode (0) or local-file mode (1). */
    void setMode (int newMode);

    /** Opens the file chooser for a "*.hex" file; a chosen file's path goes into the path editor. */
    void browseFirmwareFile();

    /** Shows what the last check found in the status label. */
    void updateStatusDisplay();

    /** True while the engine flashes the hardware. */
    bool isFlashing() const;

    /** Once this returns the page's link sends nothing more: a running flash is stopped where it stands and what
        it queued is dropped (it must then be run again); with none running, what still waits (the finish command
        of a flash that has just completed) is sent first. The program calls it on its way out, before it tells
        the console that it leaves. */
    void stopSending();

    /** Called on the message thread when a flash has ended by itself, completed or failed (or could not start), just
        before the page shows the box that says so. */
    std::function<void()> onFlashEnded;

    /** The folder downloaded images are moved into. */
    juce::File getFirmwareFolder() const;

    /** The repository of the firmware releases. */
    static constexpr const char* firmwareRepository = "9R_ORORAVED";

    //==============================================================================
    /** Every visible control of the page, and the 100 ms timer that moves the transfer bar while a flash runs. */
    class ContentComponent : public juce::Component,
                             public juce::Timer
    {
    public:
        explicit ContentComponent (FirmwareUpdateComponent& owner);
        ~ContentComponent() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        void timerCallback() override;

        juce::Label titleLabel;
        juce::Label statusLabel;
        juce::Label versionLabel;
        juce::TextButton checkButton { "Check & Update Firmware" };
        juce::TextButton localFileButton { "Browse for Local File" };
        juce::TextButton backButton { "Back" };
        juce::Label fileLabel;
        FocusCaretTextEditor pathEditor;
        juce::TextButton browseButton { "Browse" };
        juce::TextButton startButton { "Start Update" };
        double transferValue = 0.0;
        double deviceValue = 0.0;
        juce::ProgressBar transferBar { transferValue };
        juce::ProgressBar deviceBar { deviceValue };

    private:
        FirmwareUpdateComponent& owner;
    };

    ContentComponent& getContent() noexcept          { return *content; }
    MidiController& getLink() noexcept               { return *link; }
    FirmwareFlasher& getFlasher() noexcept           { return *flasher; }
    GiteaUpdateChecker& getChecker() noexcept        { return updateChecker; }
    int getMode() const noexcept                     { return mode; }

    bool updateAvailable = false;

    /** The release the last check found has been downloaded and a file of it waits to be flashed; cleared by every
        later answer of the server. */
    bool updateDownloaded = false;
    juce::String currentVersion;
    juce::String latestVersion;
    bool updateSystemConfigured = false;

private:
    void startUpdate();
    void showStatus (const juce::String& text);
    /** Keeps the checker's download in the firmware folder, where Start Update flashes it from, or where it was
        downloaded when it cannot be written there. False, with the reason in the status, when there is no
        file to flash. */
    bool moveDownloadedFile();

    /** True when the bytes read from the file are not those downloaded into it: a file the page wrote a
        download into flashes only the bytes that came from the server. */
    bool differsFromDownload (const juce::File& file, const juce::MemoryBlock& bytes) const;
    void enableStartAndBrowse();

    std::unique_ptr<MidiController> link;
    std::unique_ptr<FirmwareFlasher> flasher;
    GiteaUpdateChecker updateChecker;
    std::unique_ptr<juce::FileChooser> fileChooser;
    const juce::File applicationData;

    /** The last download, as it came from the server, and the files the page knows to hold it. */
    juce::MemoryBlock downloadedImage;
    juce::Array<juce::File> filesOfDownload;

    /** The download the page last started has been reported and handled. */
    bool downloadHandled = false;
    int mode = onlineCheck;
    std::unique_ptr<ContentComponent> content;

    /** Cleared when the page is destroyed; tasks posted from the link's threads check it on the message thread. */
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareUpdateComponent)
};
