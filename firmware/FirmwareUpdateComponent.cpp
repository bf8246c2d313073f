#include "firmware/FirmwareUpdateComponent.h"
#include "core/AtomicFileWriter.h"
#include "core/OutsideFileReader.h"
#include "firmware/FirmwareProtocol.h"
#include "firmware/ReleaseServerSettings.h"
#include "lookandfeel/MessageBoxes.h"

namespace
{
    void setButtonColours (juce::TextButton& button, juce::Colour off, juce::Colour on, juce::Colour textOff,
                           juce::Colour textOn, juce::Colour outline)
    {
        button.setColour (juce::TextButton::buttonColourId, off);
        button.setColour (juce::TextButton::buttonOnColourId, on);
        button.setColour (juce::TextButton::textColourOffId, textOff);
        button.setColour (juce::TextButton::textColourOnId, textOn);
        button.setColour (juce::ComboBox::outlineColourId, outline);
    }

    const juce::String downloadChangedMessage = "The downloaded firmware file has changed since it was downloaded, so nothing "
                                                "was flashed. Check for updates again to download it anew.";

    /** Centres a control of the given size in a row. */
    juce::Rectangle<int> centredIn (juce::Rectangle<int> row, int width, int height)
    {
        return row.withSizeKeepingCentre (juce::jmin (width, row.getWidth()), juce::jmin (height, row.getHeight()));
    }
}

//==============================================================================
FirmwareUpdateComponent::ContentComponent::ContentComponent (FirmwareUpdateComponent& ownerPage)
    : owner (ownerPage)
{
    titleLabel.setText ("Firmware Update", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (24.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::whitesmoke);

    statusLabel.setText ("Ready to check for firmware updates", juce::dontSendNotification);
    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xffcccccc));

    const juce::Colour orange (0xfff17a26), grey66 (0xff666666), textGrey (0xffcccccc);
    setButtonColours (checkButton, juce::Colour (0xff1e0e05), juce::Colour (0xf0914e22), orange, juce::Colours::white, orange);
    setButtonColours (localFileButton, juce::Colour (0xff222222), juce::Colour (0xff444444), textGrey, juce::Colours::white, grey66);
    setButtonColours (backButton, juce::Colour (0xff333333), juce::Colour (0xff333333), juce::Colours::lightgrey, juce::Colours::white, grey66);
    setButtonColours (browseButton, juce::Colour (0xff444444), juce::Colour (0xff444444), textGrey, juce::Colours::white, grey66);
    setButtonColours (startButton, juce::Colour (0xff1e0e05), juce::Colour (0xf0914e22), orange, juce::Colours::white, orange);

    fileLabel.setText ("Firmware File:", juce::dontSendNotification);
    fileLabel.setColour (juce::Label::textColourId, textGrey);

    pathEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff333333));
    pathEditor.setColour (juce::TextEditor::textColourId, juce::Colours::lightgrey);
    pathEditor.setColour (juce::TextEditor::outlineColourId, grey66);

    transferBar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff333333));
    transferBar.setColour (juce::ProgressBar::foregroundColourId, orange);
    transferBar.setTextToDisplay ({});
    transferBar.setPercentageDisplay (false);
    deviceBar.setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xff333333));
    deviceBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colour (0xff00c000));
    deviceBar.setTextToDisplay ("FLASHING FIRMWARE");

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &statusLabel, &versionLabel, &checkButton,
                                                                &localFileButton, &backButton, &fileLabel, &pathEditor,
                                                                &browseButton, &startButton, &transferBar, &deviceBar })
        addAndMakeVisible (child);

    for (auto* button : { &checkButton, &localFileButton, &backButton, &browseButton, &startButton })
        button->addListener (&owner);

    transferBar.setVisible (false);
    deviceBar.setVisible (false);
}

FirmwareUpdateComponent::ContentComponent::~ContentComponent()
{
    stopTimer();
}

void FirmwareUpdateComponent::ContentComponent::timerCallback()
{
    transferValue = owner.getFlasher().getTransferProgress();

    // The bar has moved for the last time once the flash has ended: nothing is left to poll.
    if (! owner.isFlashing())
        stopTimer();
}

void FirmwareUpdateComponent::ContentComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    const auto panel = juce::Rectangle<float> (20.0f, 20.0f, juce::jmax (0.0f, (float) getWidth() - 40.0f),
                                               juce::jmax (0.0f, (float) getHeight() - 40.0f));
    g.setColour (juce::Colour (0xff222222));
    g.fillRoundedRectangle (panel, 10.0f);
    g.setColour (juce::Colours::whitesmoke);
    g.drawRoundedRectangle (panel, 10.0f, 1.0f);
}

void FirmwareUpdateComponent::ContentComponent::resized()
{
    auto area = getLocalBounds().reduced (30);
    const auto width = area.getWidth();

    backButton.setBounds (centredIn (area.removeFromBottom (35), 120, 35));

    titleLabel.setBounds (area.removeFromTop (35));

    if (owner.getMode() == onlineCheck)
    {
        area.removeFromTop (20);
        versionLabel.setBounds (area.removeFromTop (25));
        area.removeFromTop (10);
        statusLabel.setBounds (area.removeFromTop (25));
        area.removeFromTop (30);
        checkButton.setBounds (centredIn (area.removeFromTop (40), 220, 40));
        area.removeFromTop (15);
        localFileButton.setBounds (centredIn (area.removeFromTop (40), 220, 40));
        area.removeFromTop (30);
        transferBar.setBounds (centredIn (area.removeFromTop (30), 550, 30));
        return;
    }

    area.removeFromTop (15);
    statusLabel.setBounds (area.removeFromTop (25));
    area.removeFromTop (20);

    auto fileRow = centredIn (area.removeFromTop (35), juce::jmin (width, 500), 35);
    fileLabel.setBounds (centredIn (fileRow.removeFromLeft (100), 100, 30));
    fileRow.removeFromLeft (10);
    browseButton.setBounds (centredIn (fileRow.removeFromRight (80), 80, 30));
    fileRow.removeFromRight (10);
    pathEditor.setBounds (centredIn (fileRow, fileRow.getWidth(), 30));

    area.removeFromTop (25);
    startButton.setBounds (centredIn (area.removeFromTop (40), 180, 40));
    area.removeFromTop (40);

    auto band = area.removeFromTop (80);
    const auto barWidth = juce::jmin (width, 590) - 40;
    const auto barX = band.getX() + (band.getWidth() - barWidth) / 2;
    transferBar.setBounds (barX, band.getY(), barWidth, 30);
    deviceBar.setBounds (barX, band.getY() + 50, barWidth, 30);
}

//==============================================================================
FirmwareUpdateComponent::FirmwareUpdateComponent (MidiPortSystem& ports, const juce::File& applicationDataFolder,
                                                  const juce::File& temporaryFolder)
    : updateChecker (temporaryFolder, GiteaUpdateChecker::getFallbackFolder (applicationDataFolder)),
      applicationData (applicationDataFolder)
{
    link = std::make_unique<MidiController> (ports);
    link->addListener (this);
    flasher = std::make_unique<FirmwareFlasher> (*link);

    flasher->onWarning = [this] (const juce::String& title, const juce::String& message)
    {
        // A failed or refused start leaves the image loaded: the user may retry at once. The status
        // keeps naming the failure once its box is gone, instead of the start that preceded it.
        enableStartAndBrowse();
        showStatus (title + ": " + message);

        if (onFlashEnded != nullptr)
            onFlashEnded();

        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, title, message);
    };

    flasher->onSuccess = [this]
    {
        enableStartAndBrowse();
        showStatus ("Firmware update completed successfully");

        if (onFlashEnded != nullptr)
            onFlashEnded();

        MessageBoxes::showMessage (juce::MessageBoxIconType::InfoIcon, "Success", "Firmware update completed successfully");
        sendActionMessage ("BACK_TO_MIX");
    };

    flasher->onDeviceBarVisibilityChanged = [this] (bool visible)
    {
        content->deviceValue = 0.0;
        content->deviceBar.setVisible (visible);
    };

    flasher->onDeviceProgress = [this] (double progress) { content->deviceValue = progress; };

    content = std::make_unique<ContentComponent> (*this);
    addAndMakeVisible (*content);
    updateChecker.addChangeListener (this);
    setMode (onlineCheck);
}

FirmwareUpdateComponent::~FirmwareUpdateComponent()
{
    *alive = false;
    updateChecker.removeChangeListener (this);
    link->removeListener (this);
    flasher = nullptr;
    fileChooser = nullptr;
    updateChecker.cancel();
    updateChecker.stopThread (-1);
    content = nullptr;
    link = nullptr;
}

bool FirmwareUpdateComponent::isFlashing() const
{
    return flasher->isUpdating();
}

void FirmwareUpdateComponent::stopSending()
{
    flasher->stopSendingForGood();
}

juce::File FirmwareUpdateComponent::getFirmwareFolder() const
{
    return ApplicationDataFolder::getProgramFolder (applicationData).getChildFile ("fw");
}

void FirmwareUpdateComponent::resized()
{
    content->setBounds (getLocalBounds());
}

void FirmwareUpdateComponent::setMode (int newMode)
{
    mode = newMode == localFile ? localFile : onlineCheck;

    if (content == nullptr)
        return;

    const auto online = mode == onlineCheck;
    content->versionLabel.setVisible (online);
    content->checkButton.setVisible (online);
    content->localFileButton.setVisible (online);
    content->fileLabel.setVisible (! online);
    content->pathEditor.setVisible (! online);
    content->browseButton.setVisible (! online);
    content->startButton.setVisible (! online);
    content->transferBar.setVisible (false);
    content->resized();
}

void FirmwareUpdateComponent::enableStartAndBrowse()
{
    if (content == nullptr)
        return;

    content->startButton.setEnabled (true);
    content->browseButton.setEnabled (true);
}

bool FirmwareUpdateComponent::prepareForOpening (const juce::String& versionText, const ReleaseServerSettings& settings)
{
    // Resetting the engine would stop a running flash half way and leave the hardware without firmware.
    if (isFlashing())
        return false;

    updateAvailable = false;
    updateDownloaded = false;
    latestVersion = {};
    flasher->reset();
    setMode (onlineCheck);

    // A check or download still under way from the last visit (left through the top menu rather than Back)
    // goes on, and the status says so instead of offering a check.
    if (! updateChecker.isTaskUnderWay())
        showStatus ("Click 'Check for Updates' to see if a new firmware is available.");
    else if (updateChecker.state.load() == GiteaUpdateChecker::downloadingState)
        showStatus ("Update available, downloading...");
    else
        showStatus ("Checking for latest firmware...");

    content->transferValue = 0.0;
    content->transferBar.setTextToDisplay ({});
    content->deviceValue = 0.0;
    content->deviceBar.setVisible (false);
    content->pathEditor.clear();

    for (auto* button : { &content->checkButton, &content->localFileButton, &content->startButton, &content->browseButton })
        button->setEnabled (true);

    // A flash that ended early may have left the watchdog off and firmware messages waiting to go.
    link->watchdogSuppressed = false;
    link->resetState();

    // A check or download still going from the last visit keeps the settings it started with, which come from
    // the same place anyway. One that Back cancelled is over, even while its thread is still ending: the
    // next check takes the settings stored now.
    if (! updateChecker.isTaskUnderWay())
    {
        updateChecker.applySettings (settings);
        updateChecker.repository = firmwareRepository;
        updateChecker.currentVersion = versionText;
    }

    currentVersion = versionText;

    content->versionLabel.setText ("Current Version: " + currentVersion, juce::dontSendNotification);
    updateSystemConfigured = true;
    return true;
}

void FirmwareUpdateComponent::buttonClicked (juce::Button* button)
{
    if (content == nullptr)
        return;

    if (button == &content->checkButton)
    {
        if (! updateSystemConfigured)
        {
            content->statusLabel.setText ("Error: Update system not configured", juce::dontSendNotification);
            return;
        }

        content->statusLabel.setText ("Checking for latest firmware...", juce::dontSendNotification);
        updateChecker.addChangeListener (this);

        // A check or download under way goes on; one cancelled by Back is replaced by a new request.
        updateChecker.startCheck();
    }
    else if (button == &content->localFileButton)
    {
        setMode (localFile);
        browseFirmwareFile();
    }
    else if (button == &content->backButton)
    {
        // Leaving the page while the hardware is being flashed would hide the only view of it.
        if (isFlashing())
        {
            content->statusLabel.setText ("Please wait: the firmware update is still running", juce::dontSendNotification);
            return;
        }

        if (mode == localFile)
        {
            setMode (onlineCheck);
        }
        else if (getParentComponent() != nullptr)
        {
            // Leaving the page ends its request: a server that trickles would otherwise hold it for as long
            // as it sends, and its late answer would land on a page that shows the idle prompt again.
            updateChecker.cancel();
            sendActionMessage ("BACK_TO_SETUP");
        }
    }
    else if (button == &content->browseButton)
    {
        browseFirmwareFile();
    }
    else if (button == &content->startButton)
    {
        startUpdate();
    }
}

void FirmwareUpdateComponent::browseFirmwareFile()
{
    fileChooser = std::make_unique<juce::FileChooser> ("Select Firmware File", juce::File(), "*.hex");

    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [this] (const juce::FileChooser& chooser)
                              {
                                  const auto chosen = chooser.getResult();

                                  if (chosen != juce::File() && content != nullptr)
                                      content->pathEditor.setText (chosen.getFullPathName(), true);
                              });
}

void FirmwareUpdateComponent::startUpdate()
{
    if (isFlashing())
        return;

    const auto path = content->pathEditor.getText().trim();
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    if (path.isEmpty() || ! file.exists() || file.isDirectory())
    {
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", "Firmware file does not exist");
        return;
    }

    // A file larger than any image is refused before it is read, so a wrong choice cannot take the memory.
    if (file.getSize() > (juce::int64) FirmwareProtocol::maxImageSize)
    {
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", FirmwareProtocol::getImageTooLargeMessage());
        return;
    }

    // Only a regular file is read: a FIFO chosen by mistake would hold the window in open() for good, and a
    // device such as /dev/zero would never end.
    const auto data = OutsideFileReader::read (file, FirmwareProtocol::maxImageSize);

    if (! data.has_value())
    {
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", "Failed to load firmware file");
        return;
    }

    if (differsFromDownload (file, *data))
    {
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", downloadChangedMessage);
        return;
    }

    if (! flasher->loadImage (*data) || flasher->getImageSize() == 0)
    {
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", "Firmware data is empty");
        return;
    }

    content->transferValue = 0.0;
    content->statusLabel.setText ("Starting firmware update...", juce::dontSendNotification);
    content->transferBar.setVisible (true);
    content->startButton.setEnabled (false);
    content->browseButton.setEnabled (false);

    if (flasher->startUpdate() != FirmwareFlasher::StartResult::started)
    {
        enableStartAndBrowse();
        showStatus ("Error: Firmware data is empty");
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", "Firmware data is empty");
        return;
    }

    content->startTimer (100);
}

bool FirmwareUpdateComponent::differsFromDownload (const juce::File& file, const juce::MemoryBlock& bytes) const
{
    return filesOfDownload.contains (file) && bytes != downloadedImage;
}

void FirmwareUpdateComponent::updateStatusDisplay()
{
    if (content == nullptr)
        return;

    auto text = updateAvailable ? "Update available: " + latestVersion
                                : "You have the latest version: " + currentVersion;

    if (updateDownloaded)
        text = "Update downloaded and ready to install";

    showStatus (text);
}

void FirmwareUpdateComponent::showStatus (const juce::String& text)
{
    if (content != nullptr)
        content->statusLabel.setText (text, juce::dontSendNotification);
}

void FirmwareUpdateComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &updateChecker || content == nullptr)
        return;

    switch (updateChecker.state.load())
    {
        case GiteaUpdateChecker::updateAvailableState:
        {
            // A download belongs to the release it was made for: every new answer of the server
            // waits for its own download before the page calls anything ready to install.
            latestVersion = updateChecker.latestVersion;
            updateAvailable = true;
            updateDownloaded = false;
            updateStatusDisplay();
            content->statusLabel.setText ("Update available, downloading...", juce::dontSendNotification);

            juce::Timer::callAfterDelay (500, [this, stillAlive = alive]
            {
                // Not after Back, which cancelled the check and left the state idle.
                if (*stillAlive && updateChecker.state.load() == GiteaUpdateChecker::updateAvailableState
                    && ! updateChecker.isThreadRunning() && updateChecker.downloadUrl.isNotEmpty())
                {
                    downloadHandled = false;
                    updateChecker.startDownload();
                }
            });
            break;
        }

        case GiteaUpdateChecker::upToDateState:
            updateAvailable = false;
            updateDownloaded = false;
            updateStatusDisplay();
            content->transferBar.setVisible (false);
            break;

        case GiteaUpdateChecker::downloadingState:
            updateStatusDisplay();
            break;

        case GiteaUpdateChecker::downloadedState:
            // Two change notices can both find the checker downloaded: the second finds the download handled.
            if (downloadHandled)
                break;

            // Ready to install only with a file to flash: otherwise the status keeps saying why there is none.
            downloadHandled = true;
            updateDownloaded = moveDownloadedFile();

            if (updateDownloaded)
                updateStatusDisplay();

            break;

        case GiteaUpdateChecker::errorState:
            updateDownloaded = false;
            content->statusLabel.setText ("Error: " + updateChecker.errorMessage, juce::dontSendNotification);
            content->transferBar.setVisible (false);
            break;

        default:
            break;
    }
}

bool FirmwareUpdateComponent::moveDownloadedFile()
{
    const auto downloaded = updateChecker.downloadedFile;

    if (! downloaded.existsAsFile())
    {
        showStatus ("Error: Downloaded file not found");
        return false;
    }

    // From here on whatever is flashed from these files must be these bytes, whoever changes the files.
    downloadedImage = updateChecker.downloadedImage;
    filesOfDownload = { downloaded };

    const auto folder = getFirmwareFolder();

    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        const juce::String message ("Failed to create application support directory");
        showStatus ("Error: " + message);
        MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Error", message);
        return false;
    }

    const auto target = folder.getChildFile (downloaded.getFileName());
    auto moved = downloaded == target;

    // The bytes the checker kept as the download completed are written, not the file read again now: nothing
    // that changed the file since can reach the firmware folder. Through the checked writer, so the image kept
    // before is replaced only by a complete one.
    if (! moved)
    {
        moved = AtomicFileWriter::write (target, downloadedImage.getData(), downloadedImage.getSize());

        if (moved)
        {
            downloaded.deleteFile();
            filesOfDownload.add (target);
        }
    }

    const auto path = (moved ? target : downloaded).getFullPathName();

    juce::MessageManager::callAsync ([this, stillAlive = alive, path]
    {
        if (! *stillAlive)
            return;

        content->pathEditor.setText (path, true);
        setMode (localFile);
    });

    return true;
}

void FirmwareUpdateComponent::midiConnectionStatusChanged (bool connected, const juce::String& inputName, const juce::String&)
{
    const auto text = connected ? "MIDI Connected: " + inputName : juce::String ("MIDI Disconnected");

    juce::MessageManager::callAsync ([this, stillAlive = alive, text]
    {
        if (*stillAlive && content != nullptr)
            content->statusLabel.setText (text, juce::dontSendNotification);
    });
}
