#include "app/MainComponent.h"
#include "app/SharedDataRoot.h"

namespace
{
    enum PageNumber
    {
        mixPage = 0,
        recallPage = 1,
        filePage = 2,
        setupPage = 3,
        devicePage = 4,
        firmwarePage = 10
    };
}

MainComponent::MainComponent()
{
    setupView.setPageLayout();
    setupView.setActiveButtonsInSetupView();

    readConfiguration();

    recallView.onShowFilePage = [this]
    {
        selectPage (filePage);
        drawCurrentView();
    };

    recallView.onTargetChannelChanged = [this] (int channel)
    {
        if (midiController != nullptr)
            midiController->sendConfigUpdate (49, channel & 0xff);
    };

    fileView.onFolderRescanned = [this] (FileViewComponent& page)
    {
        if (topMenu.currentView == mixPage && mixView.snapshotManager.mode != 1 && mixView.snapshotManager.mode != 2)
        {
            mixView.snapshotManager.syncWithFileView (page);
            mixView.snapshotManager.updateButtonStates();
            mixView.snapshotManager.repaint();
        }
    };

    mixView.systemType = systemType;
    mixView.repaint();
    mixView.largeFaderPanel.setInterfaceBankSize (bankCountForSize (systemSize));
    mixView.smallFaderPanel.setInterfaceBankSize (bankCountForSize (systemSize));
    mixView.init_UI();

    for (int i = 0; i < 4; ++i)
        topMenu.buttonVisible[i] = true;

    topMenu.setSystemType (systemType);

    fileView.listState = 0;
    fileView.projectListViewport.setVisible (true);
    fileView.mixSnapshotsViewport.setVisible (false);
    fileView.recallSnapshotsViewport.setVisible (false);
    fileView.newProjectButton.setVisible (true);
    fileView.backToProjectsButton.setVisible (false);
    fileView.updateProjectList();
    fileView.showLabels();
    fileView.systemType = systemType;
    fileView.showLabels();
    fileView.resized();

    setupView.setActiveButtonsInSetupView();
    setupView.setPageLayout();
    setupView.resized();
    const auto previousSetupType = setupView.systemType;
    setupView.systemType = systemType;
    setupView.updateConsoleTitleLabel();

    if (previousSetupType != systemType)
    {
        setupView.setActiveButtonsInSetupView();
        setupView.setPageLayout();
        setupView.resized();
        setupView.repaint();
    }

    testPatternWindow = std::make_unique<TestPatternWindow>();
    calibrationWindow = std::make_unique<CalibrationWindow>();

    setupViewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xfff17a26));

    topMenu.addChangeListener (this);
    setupView.addChangeListener (this);
    recallView.addChangeListener (this);
    statusView.addChangeListener (this);
    fileView.addChangeListener (this);

    fileView.onProjectsFolderChanged = [this] { saveConfig(); };

    fileView.onRecallSnapshotSaved = [this]
    {
        recallView.snapshotFilePath = fileView.selectedRecallSnapshotPath;
        recallView.refresh();
        selectPage (recallPage);
        drawCurrentView();
    };

    fileView.onProjectChanged = [this] (const juce::String&)
    {
        mixView.snapshotManager.syncWithFileView (fileView);
        mixView.snapshotManager.updateButtonStates();
        mixView.snapshotManager.repaint();
        saveConfig();
    };

    fileView.getEmbeddedMixScene = [this] { return buildEmbeddedMixScene(); };
    fileView.applyEmbeddedMixScene = [this] (const juce::var& scene) { applyEmbeddedMixScene (scene); };

    mixView.addChangeListener (this);
    firmwareView.addActionListener (this);

    addAndMakeVisible (topMenu);
    addAndMakeVisible (mixView);
    addChildComponent (recallView);
    addChildComponent (setupViewport);
    addChildComponent (statusView);
    addChildComponent (fileView);
    addChildComponent (firmwareView);
    setupViewport.setViewedComponent (&setupView, false);

    shownView = &mixView;
    drawCurrentView();

    recallView.setSystemSize (systemSize);
    recallView.refresh();

    midiController = std::make_unique<MidiController>();
    midiController->addListener (this);
    mixView.setMidiController (midiController.get());

    statusView.onInputOpen = [this] (juce::String identifier)
    {
        auto* entry = statusView.inputEntries[statusView.pendingInputRow].get();

        if (entry == nullptr)
            return;

        entry->input = juce::MidiInput::openDevice (identifier, this);

        if (entry->input != nullptr)
            entry->input->start();
    };

    setSize (1024, 760);

    juce::HighResolutionTimer::startTimer (1);
    juce::Timer::startTimer (1);

    simulatorPanel = std::make_unique<DevSimulatorPanel>();
    addChildComponent (*simulatorPanel);

    addKeyListener (this);
    setWantsKeyboardFocus (true);
}

MainComponent::~MainComponent()
{
    if (midiController != nullptr)
    {
        // Tells the hardware the program is leaving; the controller's sender thread drains its queue meanwhile.
        midiController->sendConfigUpdate (70, 0);
        juce::Thread::sleep (50);
    }

    juce::HighResolutionTimer::stopTimer();
    juce::Timer::stopTimer();

    if (midiController != nullptr)
    {
        midiController->removeListener (this);
        midiController = nullptr;
    }

    firmwareView.removeActionListener (this);
    removeKeyListener (this);
}

void MainComponent::readConfiguration()
{
    versionText = juce::String ("V3.0.0") + __DATE__;

    const auto defaultProjectsFolder = SharedDataRoot::getMainConfigFolder().getChildFile ("projects");
    defaultConfigTexts["config"] = ConfigFile::makeDefaultText (defaultProjectsFolder.getFullPathName());

    configFile.createIfMissing (defaultConfigTexts[configFile.getFile().getFileNameWithoutExtension()]);

    const auto settings = configFile.read();

    if (settings.projectsFolderPath.isNotEmpty())
    {
        juce::File (settings.projectsFolderPath).createDirectory();
        fileView.setProjectsFolder (settings.projectsFolderPath);
    }

    if (settings.currentProject.isNotEmpty())
        fileView.loadProject (settings.currentProject);

    if (settings.recallConsoleType)
    {
        recallView.consoleType = *settings.recallConsoleType;
        recallView.loadConfigsFile();
        recallView.drawObjects();
        recallView.resized();
        recallView.repaint();

        if (auto* consoleButton = setupView.buttons[38])
        {
            const auto caption = "Console: " + *settings.recallConsoleType;

            if (consoleButton->getButtonText() != caption)
            {
                consoleButton->setButtonText (caption);
                consoleButton->repaint();
            }
        }
    }

    if (settings.systemType)
        systemType = (juce::uint8) *settings.systemType;

    if (settings.systemSize)
        systemSize = *settings.systemSize;

    recallView.configFile = configFile.getFile();
    recallView.snapshotFilePath = {};
    recallView.fileView = &fileView;
}

void MainComponent::saveConfig()
{
    ConfigFile::State state;

    if (fileView.projectsFolder != juce::File())
        state.projectsFolderPath = fileView.projectsFolder.getFullPathName();

    state.currentProject = fileView.currentProjectName;
    state.recallConsoleType = recallView.consoleType;
    state.systemType = systemType;
    state.systemSize = systemSize;

    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        state.windowSize = juce::Point<int> (window->getWidth(), window->getHeight());

    configFile.save (state);
}

void MainComponent::resized()
{
    const auto w = getWidth();
    const auto h = (float) getHeight();
    const auto top = (int) (h / 9.0f);
    const auto body = (int) (8.0f * h / 9.0f);

    topMenu.setBounds (0, 0, w, top);
    mixView.setBounds (0, top, w, body);
    recallView.setBounds (0, top, w, getHeight());
    fileView.setBounds (0, top, w, body);

    setupView.setSize (w - setupViewport.getScrollBarThickness(),
                       juce::jmax (body, (setupView.adminBottom + 9) * body / 100));
    setupViewport.setBounds (0, top, w, body);
    setupView.resized();

    statusView.setBounds (0, top, w, body);
    firmwareView.setBounds (0, top, w, body);

    if (simulatorPanel != nullptr && simulatorPanel->isVisible())
        simulatorPanel->setBounds (w - 310, 10, 300, 200);

    if (shownView != nullptr)
        shownView->resized();
}

void MainComponent::selectPage (int pageNumber)
{
    for (auto* tab : topMenu.viewButtons)
        tab->setToggleState (false, juce::dontSendNotification);

    if (auto* tab = topMenu.viewButtons[pageNumber])
        tab->setToggleState (true, juce::dontSendNotification);

    topMenu.currentView = pageNumber;
}

void MainComponent::drawCurrentView()
{
    if (shownView == &recallView && recallView.softwareScanRunning)
        recallView.stopSoftwareSnapshot();

    if (shownView == &mixView && topMenu.currentView != mixPage && mixView.largeFaderPanel.editMode)
        mixView.largeFaderPanel.exitEditMode();

    if (shownView != nullptr)
        shownView->setVisible (false);

    switch (topMenu.currentView)
    {
        case mixPage:
            shownView = &mixView;

            if (fileView.listState == 1 && fileView.currentProjectName.isNotEmpty())
            {
                fileView.updateMixSnaps();

                if (systemType == 7)
                    fileView.updateRecallSnaps();
            }

            if (fileView.listState == 0)
                fileView.updateProjectList();

            mixView.snapshotManager.syncWithFileView (fileView);
            mixView.snapshotManager.updateButtonStates();
            mixView.snapshotManager.repaint();
            break;

        case recallPage:    shownView = &recallView; break;
        case filePage:      shownView = &fileView; break;
        case setupPage:     shownView = &setupViewport; break;
        case devicePage:    shownView = &statusView; break;
        case firmwarePage:  shownView = &firmwareView; break;
        default:            shownView = &mixView; break;
    }

    shownView->setVisible (true);
    shownView->setWantsKeyboardFocus (true);
    resized();
}

void MainComponent::manageTopMenuBar()
{
    switch (topMenu.currentView)
    {
        case filePage:
            fileView.setListView (true, fileView.isMix);
            break;

        case setupPage:
            setupView.updateSetupPage();
            selectPage (setupPage);
            break;

        default:
            break;
    }

    drawCurrentView();
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &topMenu)
        manageTopMenuBar();
}

void MainComponent::actionListenerCallback (const juce::String& message)
{
    if (message == "BACK_TO_SETUP")
        selectPage (setupPage);
    else if (message == "BACK_TO_MIX")
        selectPage (mixPage);
    else
        return;

    drawCurrentView();
}

juce::var MainComponent::buildEmbeddedMixScene()
{
    return {};
}

void MainComponent::applyEmbeddedMixScene (const juce::var&) {}

void MainComponent::timerCallback() {}
void MainComponent::hiResTimerCallback() {}
void MainComponent::handleMessage (const juce::Message&) {}
void MainComponent::buttonClicked (juce::Button*) {}
bool MainComponent::keyPressed (const juce::KeyPress&, juce::Component*) { return false; }

void MainComponent::midiConnectionStatusChanged (bool, const juce::String&, const juce::String&) {}
void MainComponent::midiMessageReceived (const juce::MidiMessage&) {}
void MainComponent::systemInfoUpdated (juce::uint8, juce::uint8) {}
void MainComponent::faderValueChanged (juce::uint8, juce::uint8, juce::uint16) {}
void MainComponent::faderBankUpdated (juce::uint8, juce::uint8) {}
void MainComponent::heartbeatReceived() {}
void MainComponent::automationObjectsChanged (juce::uint8, juce::uint16) {}
void MainComponent::cutStateChanged (juce::uint8, bool, bool) {}
void MainComponent::configRegisterUpdated (juce::uint8, juce::uint32) {}
void MainComponent::automationModeChanged (juce::uint8, juce::uint8, juce::uint8) {}
void MainComponent::recallObjectsReceived (juce::uint8, juce::uint8, const juce::uint8*, const juce::uint8*) {}
void MainComponent::firmwareUpdateMessageReceived (const juce::uint8*, size_t, juce::uint32) {}
void MainComponent::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) {}
