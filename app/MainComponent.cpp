#include "app/MainComponent.h"
#include "mixview/MixViewFeed.h"
#include "link/MonotonicClock.h"
#include "app/setup/SetupAction.h"
#include "core/OutsideFileReader.h"
#include "core/ProjectFolder.h"
#include "core/RecallSnapshotFile.h"
#include "core/SharedDataRoot.h"
#include "firmware/ReleaseServerSettings.h"
#include "lookandfeel/MessageBoxes.h"

#include <iostream>

namespace
{
    /** The file a page names by its full path; an empty path names no file. */
    juce::File fileFromPath (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }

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

MainComponent::MainComponent (MidiPortSystem& portSystem)
    : ports (portSystem),
      statusView (portSystem),
      firmwareView (portSystem)
{
    setupView.setPageLayout();
    setupView.setActiveButtonsInSetupView();

    readConfiguration();

    // A save killed before its rename leaves its temporary file behind; the open project's folders are
    // swept by the FILE page as it opens the project.
    leftoverFiles.removeLater ({ configFile.getFile().getParentDirectory(), SharedDataRoot::getMixViewConfigFile().getParentDirectory(),
                                 firmwareView.getFirmwareFolder(), firmwareView.getChecker().getDownloadFolder() });

    recallView.onShowFilePage = [this]
    {
        selectPage (filePage);
        drawCurrentView();
    };

    // The scan names each channel it selects; a channel picked by the operator is a page action.
    recallView.onTargetChannelChanged = [this] (int channel)
    {
        if (midiController != nullptr)
        {
            // A scan that left bank mode tells the hardware so before it names the first channel.
            if (recallView.restoreBankMode)
            {
                midiController->sendConfigUpdate (51, 0);
                recallView.restoreBankMode = false;
            }

            midiController->sendConfigUpdate (49, channel & 0xff);
        }
    };

    recallView.onSnapshotScanned = [this] (const juce::Array<juce::var>& values)
    {
        fileView.setListView (false, false);
        fileView.savePage.recallValues = values;
    };

    fileView.onFolderRescanned = [this] (FileViewComponent& page)
    {
        // In save or erase mode the slots keep what they show until the mode ends.
        if (topMenu.currentView == mixPage && mixView.snapshotManager.state.panelMode == SnapshotState::loadMode)
            mixView.snapshotManager.syncWithFileView (getOpenProjectFolder (page));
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
    applySystemTypeToSetupPage();

    testPatternWindow = std::make_unique<TestPatternWindow>();
    testPatternWindow->getContent().onPatternChosen = [this] (int pattern)
    {
        core.sendDirect (74, pattern);

        if (pattern == 0)
            testPatternWindow->setVisible (false);
    };
    testPatternWindow->onClose = [this] { core.sendDirect (74, 0); };

    calibrationWindow = std::make_unique<CalibrationWindow>();
    calibrationWindow->getContent().onCalibrate = [this] (int bank) { core.sendDirect (126, bank); };

    setupViewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xfff17a26));

    topMenu.addChangeListener (this);
    setupView.addChangeListener (this);

    // A page's action is handled a moment after its click or key, or later still behind a second change
    // message (the scene panel's); it counts among the plug-in's commands from the click.
    for (auto* actions : { &topMenu.pageActions, &setupView.pageActions, &mixView.pageActions, &mixView.snapshotManager.commands,
                           &recallView.pageActions, &statusView.pageActions, &fileView.pageActions })
        actions->setMarkSource ([this] { return core.markPluginWritten(); });

    recallView.addChangeListener (this);
    statusView.addChangeListener (this);
    fileView.addChangeListener (this);

    fileView.onProjectsFolderChanged = [this] { saveConfig(); };

    fileView.onRecallSnapshotSaved = [this]
    {
        recallView.snapshotFile = fileFromPath (fileView.selectedRecallSnapshotPath);
        recallView.refresh();
        selectPage (recallPage);
        drawCurrentView();
    };

    fileView.onProjectChanged = [this] (const juce::String&)
    {
        syncScenePanel();
        saveConfig();
    };

    fileView.getEmbeddedMixScene = [this] { return buildEmbeddedMixScene(); };
    fileView.applyEmbeddedMixScene = [this] (const juce::var& scene, OperatorMark mark) { applyEmbeddedMixScene (scene, mark); };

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

    core.systemType = systemType;
    core.systemSize = systemSize.load();
    recallView.setSystemSize (systemSize);
    recallView.refresh();

    midiController = std::make_unique<MidiController> (ports);
    midiController->addListener (this);
    core.setPages (this);
    core.setLinks (midiController.get(), nullptr);
    mixView.setMidiController (core.getHardwareLinkHandle());

    statusView.onInputOpen = [this] (juce::String identifier)
    {
        statusView.storeOpenedInput (ports.openInput (identifier, this));
    };

    setSize (1024, 760);

    // Both 1 ms timers run on true time and wake only for ticks with work (see CoreTicks).
    ticks.start();
    core.onMessageTickWork = [this] { messageTickWorkArrived(); };
    core.onHiResTickWork = [this] { wakeHiResTicks(); };
    core.onSystemSizeChanging = [this] (int oldSize, int newSize)
    {
        if (juce::Timer::isTimerRunning())
            ticks.runMessageTicks();

        ticks.systemSizeChanging (oldSize, newSize);
        wakeHiResTicks();
    };

    juce::HighResolutionTimer::startTimer (1);
    juce::Timer::startTimer (1);
    messageTimerDueAt = juce::Time::getMillisecondCounterHiRes() + 1;

    ipcServer = std::make_unique<SimplifiedIPCServer>();
    ipcServer->setListener (this);
    ipcServer->startServer();
    core.setLinks (midiController.get(), ipcServer.get());
    core.pluginConnected = false;
    showPluginLamps (false, juce::jlimit (0, 96, systemSize.load()));
    core.updateConnectionState();

    simulatorPanel = std::make_unique<DevSimulatorPanel>();
    addChildComponent (*simulatorPanel);
    simulatorPanel->onConnect = [this] (bool connected, unsigned char type, unsigned char size)
    {
        core.simulateConnection (connected, type, size);
    };
    simulatorPanel->onHeartbeat = [this] { core.heartbeatReceived(); };

    addKeyListener (this);
    setWantsKeyboardFocus (true);
}

void MainComponent::applySystemTypeToSetupPage()
{
    const auto previousSetupType = setupView.systemType;
    setupView.systemType = systemType;
    setupView.updateConsoleTitleLabel();

    // The rows offered depend on the type, so a new type rebuilds the page.
    if (previousSetupType != systemType)
    {
        setupView.setActiveButtonsInSetupView();
        setupView.setPageLayout();
        sizeSetupPage();
        setupView.repaint();
    }
}

MainComponent::~MainComponent()
{
    leaveConsole();

    firmwareView.removeActionListener (this);
    removeKeyListener (this);
    core.setPages (nullptr);
}

void MainComponent::commitTypedSettings()
{
    for (auto* slider : setupView.sliders)
        slider->commitTyping();

    // The page's change message would be handled after the quit has begun: its actions are handled now.
    changeListenerCallback (&setupView);
}

void MainComponent::leaveConsole()
{
    if (hasLeftConsole)
        return;

    hasLeftConsole = true;

    // The leave notice is the console's last word from the program: a flash still running would send blocks
    // after it, through the firmware page's own link, until that link closes half way through the image.
    firmwareView.stopSending();

    // Neither tick may send after the notice: the high-resolution one would hand on a register write queued
    // meanwhile. Stopping waits for a tick under way; the writes already queued are sent below, ahead of the notice.
    juce::HighResolutionTimer::stopTimer();
    juce::Timer::stopTimer();

    // The register read-back sends its next request as the hardware reports the register it asked for, on the
    // link's input thread, which delivers until the link closes: it ends here, a request under way handed on
    // ahead of the notice. Nothing else of the core sends to the hardware on its reports.
    core.stopReadBack();

    if (midiController != nullptr)
    {
        core.midiSendScan();

        // The operator's frames leave ahead of the plug-in's, so the plug-in's commands still waiting, and any
        // it sends while the program closes, would follow the leave notice: those waiting go out first, and
        // later ones not at all.
        midiController->refusePluginFrames();
        midiController->sendWaitingFramesNow();

        // Tells the hardware the program is leaving, and sees the notice onto the wire before the link closes
        // rather than trusting the sender thread to be given the processor within the wait.
        midiController->sendConfigUpdate (70, 0);
        midiController->sendWaitingFramesNow();
        juce::Thread::sleep (50);
    }

    // The device page's inputs deliver into this component, so they stop before any of its state goes.
    statusView.closeAllDevices();

    if (midiController != nullptr)
    {
        midiController->removeListener (this);
        core.setLinks (nullptr, ipcServer.get());
        midiController = nullptr;
    }

    ipcServer = nullptr;
    core.setLinks (nullptr, nullptr);
}

void MainComponent::readConfiguration()
{
    versionText = juce::String ("V3.0.0") + __DATE__;

    const auto defaultProjectsFolder = SharedDataRoot::getMainConfigFolder().getChildFile ("projects");
    defaultConfigTexts["config"] = ConfigFile::makeDefaultText (defaultProjectsFolder.getFullPathName());

    const auto& defaultText = defaultConfigTexts[configFile.getFile().getFileNameWithoutExtension()];
    juce::String whyNotWritten;
    const auto written = configFile.createIfMissing (defaultText, &whyNotWritten);
    configSaveWarning.noteSave (configFile.getFile(), written, whyNotWritten);

    const auto settings = configFile.read();

    if (settings.projectsFolderPath.isNotEmpty())
    {
        juce::File (settings.projectsFolderPath).createDirectory();
        fileView.setProjectsFolder (settings.projectsFolderPath);
    }

    // A saved project is opened only while its folder is still a project of the projects folder.
    if (settings.currentProject.isNotEmpty()
          && ProjectFolder::isProject (ProjectFolder::folderFor (fileView.projectsFolder, settings.currentProject)))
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

    recallView.snapshotFile = juce::File();
    recallView.dataModel = &core.recallData;
}

void MainComponent::saveConfig()
{
    juce::String whyNotWritten;
    const auto written = writeConfig (whyNotWritten);
    configSaveWarning.noteSave (configFile.getFile(), written, whyNotWritten);
}

void MainComponent::saveConfigOnQuit()
{
    if (juce::String whyNotWritten; ! writeConfig (whyNotWritten))
        std::cerr << SettingsSaveWarning::describeFailureAtQuit (configFile.getFile(), whyNotWritten) << std::endl;
}

bool MainComponent::writeConfig (juce::String& whyNotWritten)
{
    ConfigFile::State state;

    if (fileView.projectsFolder != juce::File())
        state.projectsFolderPath = fileView.projectsFolder.getFullPathName();

    state.currentProject = fileView.currentProjectName;
    state.forgetCurrentProject = true;
    state.recallConsoleType = recallView.consoleType;
    state.systemType = systemType;
    state.systemSize = systemSize;

    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        state.windowSize = juce::Point<int> (window->getWidth(), window->getHeight());

    return configFile.save (state, &whyNotWritten);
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

    setupViewport.setBounds (0, top, w, body);
    sizeSetupPage();

    statusView.setBounds (0, top, w, body);
    firmwareView.setBounds (0, top, w, body);

    if (simulatorPanel != nullptr && simulatorPanel->isVisible())
        simulatorPanel->setBounds (w - 310, 10, 300, 200);

    if (shownView != nullptr)
        shownView->resized();
}

void MainComponent::sizeSetupPage()
{
    // The layout decides where the Admin section ends, and that decides the height.
    setupView.resized();

    const auto body = setupViewport.getHeight();

    if (body <= 0)
        return;

    // The rows are placed by the viewport's visible area, which the new height can narrow by a scroll bar
    // only after the page has laid itself out for that height: place them once more.
    setupView.setSize (setupViewport.getWidth() - setupViewport.getScrollBarThickness(),
                       juce::jmax (body, (setupView.adminBottom + 9) * body / 100));
    setupView.resized();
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
    if (shownView == &recallView && recallView.scanRunning)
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

            syncScenePanel();
            break;

        case recallPage:
            shownView = &recallView;

            if (recallView.dataModel != nullptr)
            {
                if (recallView.bankMode)
                {
                    const auto first = recallView.targetChannel - recallView.targetChannel % 8;

                    for (int i = 0; i < 8; ++i)
                        recallView.refreshChannelFromDataModel (first + i);
                }
                else
                {
                    recallView.refreshChannelFromDataModel (recallView.targetChannel);
                }

                recallView.repaint();
            }

            recallView.setTargetChannel (core.lastRecallChannel.load());
            break;

        case filePage:      shownView = &fileView; break;
        case setupPage:     shownView = &setupViewport; break;
        case devicePage:    shownView = &statusView; break;
        case firmwarePage:  shownView = &firmwareView; break;
        default:            shownView = &mixView; break;
    }

    core.setShownPage (topMenu.currentView);
    shownView->setVisible (true);
    shownView->setWantsKeyboardFocus (true);
    resized();
}

void MainComponent::manageTopMenuBar (OperatorMark mark)
{
    switch (topMenu.currentView)
    {
        case mixPage:
            core.queueConfigWrite (70, 0, mark);
            core.queueConfigWrite (123, 0, mark);
            break;

        case recallPage:
            core.queueConfigWrite (recallView.bankMode ? 72 : 71, recallView.targetChannel, mark);
            break;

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


//==============================================================================
void MainComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Change messages sent close together arrive as one, so every action a page has queued since the
    // last call is handled here, in order; a page that queued none is read from its stored code.
    auto drain = [] (PageActionQueue& queue, int storedCode, auto&& handle)
    {
        PageAction action;

        if (queue.isEmpty())
        {
            action.code = storedCode;
            handle (action);
            return;
        }

        while (queue.pop (action))
            handle (action);
    };

    if (source == &topMenu)
    {
        // Tab clicks close together arrive as one: the page shown is the last click's, and so is the mark.
        PageAction click;
        auto mark = OperatorMark::now();

        while (topMenu.pageActions.pop (click))
            mark = click.operatorMark;

        manageTopMenuBar (mark);
    }
    else if (source == &setupView)
    {
        // The setup page queues every user action; a change message with nothing queued is its sliders
        // announcing their values after a rebuild, which must not write anything to the hardware.
        PageAction action;

        while (setupView.pageActions.pop (action))
            handleSetupAction (action);
    }
    else if (source == &fileView)
        drain (fileView.pageActions, fileView.requestCode, [this] (const PageAction& a) { handleFileAction (a); });
    else if (source == &recallView)
        drain (recallView.pageActions, recallView.actionCode, [this] (const PageAction& a) { handleRecallAction (a); });
    else if (source == &statusView)
        drain (statusView.pageActions, statusView.actionCode, [this] (const PageAction& a) { handleStatusAction (a); });
    else if (source == &mixView)
        drain (mixView.pageActions, mixView.actionCode, [this] (const PageAction& a) { handleMixViewAction (a); });
}

void MainComponent::handleMixViewAction (const PageAction& action)
{
    auto& panel = mixView.largeFaderPanel;
    auto& scenes = mixView.snapshotManager;

    switch (action.code)
    {
        case 1:
            core.pressAutomationSwitch (action.params.getWithDefault ("channel", panel.lastEventChannel),
                                        action.params.getWithDefault ("switch", panel.lastEventSwitch),
                                        action.operatorMark);
            panel.lastEventChannel = -1;
            panel.lastEventSwitch = -1;
            panel.lastEventState = false;
            break;

        case 2:
        {
            // The panel queues each command with the page, slot and name it was raised for, so commands
            // raised close together, whose change messages arrive as one, each act on their own slot.
            PageAction command;

            while (scenes.commands.pop (command))
                runSceneCommand (command.code, command.params.getWithDefault ("page", -1),
                                 command.params.getWithDefault ("slot", -1),
                                 command.params.getWithDefault ("name", {}).toString(),
                                 command.operatorMark);
            break;
        }

        case 5:
            core.queueGroupEvent (action.params.getWithDefault ("event", -1),
                                  action.params.getWithDefault ("groupSteps", 0),
                                  action.params.getWithDefault ("linkSteps", 0),
                                  action.operatorMark);
            break;

        case 7:
            core.consoleUnity (action.operatorMark);
            break;

        case 8:
            core.sendDirect (33, 1, action.operatorMark);
            break;

        default:
            break;
    }
}

void MainComponent::handleRecallAction (const PageAction& action)
{
    if (recallView.restoreBankMode)
    {
        core.sendDirect (51, 0, action.operatorMark);
        recallView.restoreBankMode = false;
    }

    const auto t = recallView.targetChannel;

    switch (action.code)
    {
        case 0:
            if (! recallView.bankMode && t > 0)
                recallView.setTargetChannel (t - 1);
            else if (recallView.bankMode && t >= 8)
                recallView.setTargetChannel (t - t % 8 - 8);

            core.sendDirect (49, recallView.targetChannel, action.operatorMark);
            break;

        case 1:
            recallView.setBankMode (! recallView.bankMode);
            core.sendDirect (51, recallView.bankMode ? 1 : 0, action.operatorMark);
            break;

        case 3:
        {
            const auto next = recallView.bankMode ? t - t % 8 + 8 : t + 1;

            if (next < recallView.systemSize)
                recallView.setTargetChannel (next);

            core.sendDirect (49, recallView.targetChannel, action.operatorMark);
            break;
        }

        case 4: case 5: case 6: case 7: case 8:
            recallView.setSection (action.code - 4);
            core.sendDirect (52, action.code - 4, action.operatorMark);
            break;

        case RecallViewComponent::channelPickedAction:
            // The page has shown the channel as it was picked.
            core.sendDirect (49, (int) action.params.getWithDefault ("channel", recallView.targetChannel) & 0xff,
                             action.operatorMark);
            break;

        default:
            break;
    }
}

void MainComponent::handleFileAction (const PageAction& action)
{
    switch (action.code)
    {
        case 3:
            selectPage (mixPage);
            manageTopMenuBar (action.operatorMark);
            break;

        case 1:
        {
            // The snapshot is read after the click: what it applies, and the RECALL page's notice, count from the click.
            const juce::String path = action.params.getWithDefault ("path", fileView.selectedRecallSnapshotPath);
            const juce::File file (path);

            if (path.isNotEmpty() && OutsideFileReader::isRegularFile (file))
            {
                const auto contents = RecallSnapshotFile::contentsOf (RecallSnapshotFile::load (file).value_or (juce::var()));

                if (! contents.embeddedMixScene.isVoid() && fileView.applyEmbeddedMixScene)
                    fileView.applyEmbeddedMixScene (contents.embeddedMixScene, action.operatorMark);
            }

            recallView.snapshotFile = fileFromPath (path);
            recallView.refresh();
            fileView.requestCode = -1;
            manageFileView (action.operatorMark);
            break;
        }

        default:
            break;
    }
}

void MainComponent::handleStatusAction (const PageAction& action)
{
    switch (action.code)
    {
        case 2: core.setMidiConnected (false); break;
        case 3: core.setMidiConnected (true); break;
        case 4:
            // The page takes the busy cursor away again once the reset has had time to reach the console.
            core.queueConfigWrite (127, 0, action.operatorMark);
            juce::MouseCursor::showWaitCursor();
            break;
        default: break;
    }
}

void MainComponent::handleSetupAction (const PageAction& pageAction)
{
    const auto action = SetupAction::forAction (pageAction, setupView);

    // The write counts from the click that raised it, not from this later moment of handling it.
    if (action.write == SetupAction::Write::queued)
        core.queueConfigWrite (action.registerNumber, (int) action.value, pageAction.operatorMark);
    else if (action.write == SetupAction::Write::direct)
        core.sendDirect (action.registerNumber, (int) action.value, pageAction.operatorMark);

    if (action.prepareFirmwarePage)
        firmwareView.prepareForOpening (versionText, ReleaseServerSettings::load());

    if (action.pageNumber >= 0)
    {
        selectPage (action.pageNumber);
        drawCurrentView();
    }

    if (action.enterEditMode)
        mixView.largeFaderPanel.enterEditMode();

    if (action.showCalibrationWindow)
        showServiceWindow (calibrationWindow.get());

    if (action.showTestPatternWindow)
        showServiceWindow (testPatternWindow.get());

    if (action.unityGainCaption.isNotEmpty())
        setupView.setBtnText (37, action.unityGainCaption);

    if (action.recallConsoleType.isNotEmpty())
    {
        recallView.setConsoleType (action.recallConsoleType);
        saveConfig();
    }

    if (action.redraw)
        drawCurrentView();
}

void MainComponent::showServiceWindow (juce::DocumentWindow* window)
{
    if (window == nullptr)
        return;

    window->setVisible (true);
    window->toFront (true);
}

void MainComponent::manageFileView (OperatorMark mark)
{
    juce::Component::SafePointer<MainComponent> safeThis (this);

    juce::MessageManager::callAsync ([safeThis, mark]
    {
        if (safeThis == nullptr)
            return;

        safeThis->selectPage (recallPage);
        safeThis->manageTopMenuBar (mark);
    });
}

juce::File MainComponent::getOpenProjectFolder (const FileViewComponent& page)
{
    // The name is joined to the projects folder as it stands (getChildFile would read a leading "~" as the
    // home folder): a project folder of any name the FILE page lists is found, and none leads outside.
    return ProjectFolder::folderFor (page.projectsFolder, page.currentProjectName);
}

void MainComponent::syncScenePanel()
{
    mixView.snapshotManager.syncWithFileView (getOpenProjectFolder (fileView));
}

MixSceneEngine::RecallFlags MainComponent::sceneRecallFlags() const
{
    const auto& panel = mixView.snapshotManager;
    return { panel.recallFaders, panel.recallCuts, panel.recallSwitches };
}

void MainComponent::runSceneCommand (int command, int page, int slot, const juce::String& name, OperatorMark mark)
{
    switch (command)
    {
        case SnapshotManager::loadCommand:   loadMixScene (page, slot, mark); break;
        case SnapshotManager::saveCommand:   saveMixScene (page, slot); break;
        case SnapshotManager::eraseCommand:  eraseMixScene (page, slot); break;
        case SnapshotManager::renameCommand:
            mixView.snapshotManager.saveSlotName (page, slot, name, getOpenProjectFolder (fileView));
            break;
        case SnapshotManager::undoCommand:   undoLastSnapshot (mark); break;
        case MixSceneEngine::zeroDecibels: case MixSceneEngine::minusInfinity:
        case MixSceneEngine::clearCuts:    case MixSceneEngine::clearSwitches:
            loadUtilitySnapshot (command, mark);
            break;
        default:
            break;
    }
}

juce::var MainComponent::buildEmbeddedMixScene()
{
    return sceneEngine.buildEmbedded();
}

void MainComponent::applyEmbeddedMixScene (const juce::var& scene, OperatorMark mark)
{
    if (sceneEngine.applyEmbedded (scene, sceneRecallFlags(), mark))
        mixView.repaint();
}

void MainComponent::saveMixScene (int page, int slot)
{
    if (! MixSceneFile::isValidSlot (page, slot))
        return;

    auto& panel = mixView.snapshotManager;
    const auto project = getOpenProjectFolder (fileView);

    juce::String whyRefused;

    switch (sceneEngine.save (project, page, slot, &whyRefused))
    {
        case MixSceneEngine::SaveResult::noProject:
            MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "No Project",
                                       "Please select a project from the FILE tab first.");
            return;

        case MixSceneEngine::SaveResult::writeFailed:
            MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Scene Not Saved",
                                       "The scene could not be written to "
                                       + MixSceneFile::getSlotFile (project, page, slot).getFullPathName()
                                       + (whyRefused.isEmpty() ? juce::String() : ": " + whyRefused) + ".");
            return;

        case MixSceneEngine::SaveResult::linkLeadsOutside:
            MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Scene Not Saved",
                                       "The scene was not saved: " + whyRefused + ".");
            return;

        case MixSceneEngine::SaveResult::invalidSlot:
            return;

        case MixSceneEngine::SaveResult::saved:
            break;
    }

    auto& state = panel.state;
    state.slotHasData[(size_t) (page * SnapshotState::slotsPerPage + slot)] = true;

    if (! (state.stickyMode && state.panelMode == SnapshotState::saveMode))
    {
        state.panelMode = SnapshotState::loadMode;
        panel.saveButton->stopBlinking();
        panel.saveButton->setToggleState (false, juce::dontSendNotification);
        panel.updateButtonStates();
        panel.repaint();
    }

    panel.syncWithFileView (project);
}

void MainComponent::loadMixScene (int page, int slot, OperatorMark mark)
{
    const auto project = getOpenProjectFolder (fileView);
    juce::String whyNotRead;

    if (sceneEngine.load (project, page, slot, sceneRecallFlags(), mark, &whyNotRead) || whyNotRead.isEmpty())
        return;

    MessageBoxes::showMessage (juce::MessageBoxIconType::WarningIcon, "Scene Not Loaded",
                               "The scene was not loaded: " + whyNotRead + ". Nothing was sent to the console.");

    // A file gone since the panel last looked empties its slot now.
    mixView.snapshotManager.syncWithFileView (project);
}

void MainComponent::eraseMixScene (int page, int slot)
{
    const auto project = getOpenProjectFolder (fileView);

    if (! sceneEngine.erase (project, page, slot))
        return;

    auto& panel = mixView.snapshotManager;
    auto& state = panel.state;
    const auto index = (size_t) (page * SnapshotState::slotsPerPage + slot);
    state.slotHasData[index] = false;
    state.slotNames[index] = {};

    if (! (state.stickyMode && state.panelMode == SnapshotState::eraseMode))
    {
        state.panelMode = SnapshotState::loadMode;
        panel.eraseButton->stopBlinking();
        panel.eraseButton->setToggleState (false, juce::dontSendNotification);
    }

    panel.syncWithFileView (project);
}

void MainComponent::loadUtilitySnapshot (int command, OperatorMark mark)
{
    sceneEngine.loadUtility (command, mark);
}

void MainComponent::undoLastSnapshot (OperatorMark mark)
{
    sceneEngine.undo (sceneRecallFlags(), mark);
}

//==============================================================================
void MainComponent::timerCallback()
{
    const auto ms = ticks.runMessageTicks();
    messageTimerDueAt = juce::Time::getMillisecondCounterHiRes() + ms;
    juce::Timer::startTimer (ms);
}

void MainComponent::scheduleMessageTicks()
{
    if (! juce::Timer::isTimerRunning())
        return;

    const auto ms = ticks.msUntilMessageWork();
    const auto dueAt = juce::Time::getMillisecondCounterHiRes() + ms;

    if (dueAt < messageTimerDueAt)
    {
        messageTimerDueAt = dueAt;
        juce::Timer::startTimer (ms);
    }
}

void MainComponent::messageTickWorkArrived()
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        scheduleMessageTicks();
    else if (! tickWakePosted.exchange (true))
        postMessage (new juce::Message());
}

void MainComponent::wakeHiResTicks()
{
    if (juce::HighResolutionTimer::isTimerRunning())
        juce::HighResolutionTimer::startTimer (1);
}

void MainComponent::hiResTimerCallback()
{
    // Stopped from another thread while this callback re-armed the timer: stop for good from here.
    if (juce::Thread::currentThreadShouldExit())
    {
        juce::HighResolutionTimer::stopTimer();
        return;
    }

    if (! hiResThreadPrepared)
    {
        MonotonicClock::useFineTimerSlack();
        hiResThreadPrepared = true;
    }

    const bool sizeKnown = core.systemSize.load() != 0;
    const auto ms = ticks.runHiResTicks();
    juce::HighResolutionTimer::startTimer (ms);

    // A register write queued, or a size learnt, while this ran may have been missed by the schedule.
    if (ms > 1 && (core.configQueue.getNumQueued() > 0 || sizeKnown != (core.systemSize.load() != 0)))
        juce::HighResolutionTimer::startTimer (1);
}
void MainComponent::handleMessage (const juce::Message&)
{
    // Posted by messageTickWorkArrived from another thread.
    tickWakePosted = false;
    scheduleMessageTicks();
}
void MainComponent::buttonClicked (juce::Button*) {}
bool MainComponent::keyPressed (const juce::KeyPress&, juce::Component*) { return false; }
void MainComponent::handleIncomingMidiMessage (MidiPortInput*, const juce::MidiMessage&) {}

void MainComponent::midiConnectionStatusChanged (bool connected, const juce::String& in, const juce::String& out)
{
    core.midiConnectionStatusChanged (connected, in, out);
}

void MainComponent::midiMessageReceived (const juce::MidiMessage&) {}

void MainComponent::systemInfoUpdated (juce::uint8 type, juce::uint8 count)    { core.systemInfoUpdated (type, count); }
void MainComponent::faderValueChanged (juce::uint8 c, juce::uint8 kind, juce::uint16 level) { core.faderValueChanged (c, kind, level); }
void MainComponent::faderBankUpdated (juce::uint8, juce::uint8) {}
void MainComponent::heartbeatReceived()                                        { core.heartbeatReceived(); }
void MainComponent::automationObjectsChanged (juce::uint8 c, juce::uint16 word) { core.automationObjectsChanged (c, word); }
void MainComponent::cutStateChanged (juce::uint8 c, bool cut, bool small)       { core.cutStateChanged (c, cut, small); }
void MainComponent::configRegisterUpdated (juce::uint8 reg, juce::uint32 value) { core.configRegisterUpdated (reg, value); }
void MainComponent::automationModeChanged (juce::uint8 c, juce::uint8 mode, juce::uint8 zone) { core.automationModeChanged (c, mode, zone); }
void MainComponent::firmwareUpdateMessageReceived (const juce::uint8*, size_t, juce::uint32) {}

void MainComponent::recallObjectsReceived (juce::uint8 c, juce::uint8 count, const juce::uint8* ids, const juce::uint8* values)
{
    core.recallObjectsReceived (c, count, ids, values);
}

void MainComponent::pluginCommandMode (juce::uint8 zone, juce::int16 channel, juce::uint8 mode) { core.pluginCommandMode (zone, channel, mode); }
void MainComponent::pluginReadFader (juce::uint8 zone, juce::uint8 bank, juce::uint8 mask, const juce::uint16* levels) { core.pluginReadFader (zone, bank, mask, levels); }
void MainComponent::pluginReadCut (juce::uint8 zone, juce::uint8 bank, juce::uint8 bits) { core.pluginReadCut (zone, bank, bits); }
void MainComponent::pluginReadObjects (juce::uint8 channel, juce::uint16 objects) { core.pluginReadObjects (channel, objects); }
void MainComponent::pluginCommandTransport (bool play)                          { core.pluginCommandTransport (play); }
void MainComponent::pluginCommandConfig (juce::uint8 reg, juce::uint32 value)   { core.pluginCommandConfig (reg, value); }
void MainComponent::oscConnectionChanged (bool connected)                       { core.oscConnectionChanged (connected); }
void MainComponent::pluginNeedsResync()                                         { core.pluginNeedsResync(); }

//==============================================================================
void MainComponent::showChannel (int c, const ConsoleCore::ChannelView& view)
{
    MixViewFeed::showChannel (mixView.largeFaderPanel, mixView.smallFaderPanel, c, view);
}

void MainComponent::showZoneMode (int c, int zone, juce::uint8 mode)
{
    MixViewFeed::showZoneMode (mixView.largeFaderPanel, c, zone, mode);
}

void MainComponent::showSwitchLights (int c, juce::uint16 word)
{
    if (isVisible() && mixView.isVisible() && mixView.largeFaderPanel.isVisible())
        mixView.largeFaderPanel.setAutomatableCtrlValues ((juce::uint8) c, word);
}

void MainComponent::showMixOn (bool on)
{
    mixView.applyMixOn (on);
}

void MainComponent::showRegister (int reg, juce::uint32 value)
{
    if (reg >= 2 && reg <= 6)
        mixView.showRegisterReport (reg, value);
    else if (reg == 13)
    {
        // The hardware's fader-noise threshold: shown without notification, so it is not written back,
        // and kept from the box while the operator types a threshold of their own.
        if (! setupView.sliders.isEmpty())
            setupView.sliders[0]->showConsoleValue ((double) (value & 0xFF));
    }
    else if (reg == 0 || reg == 1 || (reg >= 7 && reg <= 31 && reg != 10))
    {
        setupView.registerValues[reg] = (juce::uint8) (value & 0xFF);
        setupView.updateSetupPage();
    }
}

void MainComponent::showHardwareConnected (bool connected)
{
    const bool changed = setupView.isConnected != connected;
    setupView.isConnected = connected;
    setupView.updateConsoleTitleLabel();

    if (changed)
    {
        setupView.setActiveButtonsInSetupView();
        setupView.setPageLayout();
        sizeSetupPage();
        setupView.repaint();
    }
}

void MainComponent::showConnectionBits (juce::uint8 bits)
{
    if (mixView.connectionBits == bits)
        return;

    mixView.connectionBits = bits;
    mixView.repaint();
}

void MainComponent::hardwareFirstHeartbeat()
{
    if (setupView.buttons.size() > 20)
    {
        setupView.buttons[20]->setEnabled (false);
        setupView.buttons[20]->setAlpha (0.0f);
    }
}

void MainComponent::refreshDeviceLists()
{
    statusView.updateDeviceList (true);
    statusView.updateDeviceList (false);
}

void MainComponent::showPluginLamps (bool connected, int channels)
{
    statusView.setLinkIndicators (channels, connected);
}

void MainComponent::showRecallChannels (int lastChannel, const std::vector<int>& channels)
{
    if (! recallView.scanRunning && lastChannel <= 95 && lastChannel != recallView.targetChannel)
        recallView.setTargetChannel (lastChannel);

    for (auto c : channels)
        recallView.refreshChannelFromDataModel (c);
}

void MainComponent::systemInfoApplied (bool typeChanged, bool sizeChanged)
{
    systemType = core.systemType.load();
    systemSize = core.systemSize.load();

    if (typeChanged || sizeChanged)
        saveConfig();

    const auto banks = bankCountForSize (systemSize);
    mixView.bankCount = (juce::uint8) banks;
    mixView.largeFaderPanel.setInterfaceBankSize (banks);
    mixView.smallFaderPanel.setInterfaceBankSize (banks);
    mixView.resized();

    if (typeChanged)
    {
        mixView.systemType = systemType;
        mixView.repaint();
        mixView.init_UI();
        topMenu.setSystemType (systemType);
        fileView.systemType = systemType;
        fileView.showLabels();
        fileView.resized();

        applySystemTypeToSetupPage();
    }

    recallView.setSystemSize (systemSize);
    recallView.refresh();
    mixView.resized();
    repaint();
}
