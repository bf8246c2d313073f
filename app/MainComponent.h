#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <atomic>
#include <map>

#include "app/setup/CalibrationWindow.h"
#include "core/ConsoleCore.h"
#include "core/CoreTicks.h"
#include "core/PageActionQueue.h"
#include "core/ConfigFile.h"
#include "core/MixSceneEngine.h"
#include "core/WriterLeftovers.h"
#include "app/setup/DevSimulatorPanel.h"
#include "app/setup/SetupViewComponent.h"
#include "app/setup/StatusComponent.h"
#include "app/setup/TestPatternWindow.h"
#include "app/DefaultPortSystem.h"
#include "app/TopMenuComponent.h"
#include "files/FileViewComponent.h"
#include "firmware/FirmwareUpdateComponent.h"
#include "link/MidiController.h"
#include "link/SimplifiedIPCServer.h"
#include "lookandfeel/SettingsSaveWarning.h"
#include "mixview/MixViewComponent.h"
#include "recall/RecallViewComponent.h"

/**
    The one content component of the main window and the hub of the system.

    It owns every page, the service windows, the simulator panel and the main hardware link; it keeps
    the configuration, lays the pages out under the top menu, shows one page at a time, and listens to
    the hardware link and to every page. Built and destroyed on the message thread.
*/
class MainComponent : public juce::Component,
                      public juce::ChangeListener,
                      public juce::ActionBroadcaster,
                      public juce::ActionListener,
                      public MidiPortInputCallback,
                      public MidiControllerListener,
                      public SimplifiedIPCServer::Listener,
                      public juce::KeyListener,
                      public juce::Timer,
                      public juce::HighResolutionTimer,
                      public juce::MessageListener,
                      public juce::Button::Listener,
                      private ConsoleCore::Pages
{
public:
    /** Builds every page, reads the configuration, opens the hardware link and starts the timers.
        Every port (the hardware links' and the device page's) is found and opened through the given port layer. */
    explicit MainComponent (MidiPortSystem& portSystem = DefaultPortSystem::get());

    /** Leaves the console (leaveConsole), then stops and deletes everything. */
    ~MainComponent() override;

    /** The console side of the quit, once however often it is called: stops a firmware flash, the timers and the
        register read-back, sends the register writes still queued, refuses the plug-in's frames, tells the
        hardware the program is leaving (register 70 = 0), the last frame it sends, and closes the links in order
        (the device page's ports, the hardware link, the plug-in pipe). Makes no call to the window system, so
        it also runs when the display has gone. The component is left for deletion only. */
    void leaveConsole();

    /** The operator's part of a quit, while the window is still there: a value typed into a setting's box and not
        yet sent is ended as leaving the box ends it, and its write is queued at once, so that leaveConsole() sends
        it ahead of the leave notice. */
    void commitTypedSettings();

    /** Top menu along the top ninth, the pages below it (the recall page at full height). */
    void resized() override;

    void timerCallback() override;
    void hiResTimerCallback() override;
    void handleMessage (const juce::Message& message) override;
    void buttonClicked (juce::Button*) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

    void midiConnectionStatusChanged (bool connected, const juce::String& inputName, const juce::String& outputName) override;
    void midiMessageReceived (const juce::MidiMessage& message) override;
    void systemInfoUpdated (juce::uint8 type, juce::uint8 count) override;
    void faderValueChanged (juce::uint8 channel, juce::uint8 faderKind, juce::uint16 level) override;
    void faderBankUpdated (juce::uint8 bank, juce::uint8 faderKind) override;
    void heartbeatReceived() override;
    void automationObjectsChanged (juce::uint8 channel, juce::uint16 objects) override;
    void cutStateChanged (juce::uint8 channel, bool cutOn, bool smallFader) override;
    void configRegisterUpdated (juce::uint8 registerNumber, juce::uint32 value) override;
    void automationModeChanged (juce::uint8 channel, juce::uint8 mode, juce::uint8 zone) override;
    void recallObjectsReceived (juce::uint8 channel, juce::uint8 count, const juce::uint8* objectNumbers, const juce::uint8* values) override;
    void firmwareUpdateMessageReceived (const juce::uint8* payload, size_t length, juce::uint32 value) override;

    void pluginCommandMode (juce::uint8 zone, juce::int16 channel, juce::uint8 mode) override;
    void pluginReadFader (juce::uint8 zone, juce::uint8 bank, juce::uint8 stripMask, const juce::uint16* levels) override;
    void pluginReadCut (juce::uint8 zone, juce::uint8 bank, juce::uint8 cutBits) override;
    void pluginReadObjects (juce::uint8 channel, juce::uint16 objects) override;
    void pluginCommandTransport (bool play) override;
    void pluginCommandConfig (juce::uint8 registerNumber, juce::uint32 value) override;
    void oscConnectionChanged (bool connected) override;
    void pluginNeedsResync() override;

    /** Summarises the hardware link, its heartbeat and the plug-in into the connection bits. */
    void updateConnectionState()                        { core.updateConnectionState(); }

    /** Applies a MIX ON/OFF state to the plug-in and the mix view. */
    void mixOnOffManager (bool on)                      { core.mixOnOffManager (on); }

    /** The live state, registers and send loops; tests drive its tick bodies directly. */
    ConsoleCore& getCore() noexcept                     { return core; }

    /** The main hardware link; null once shutdown has begun. */
    MidiController* getHardwareLink() noexcept          { return midiController.get(); }

    /** The firmware page, with its own hardware link and flashing engine. */
    FirmwareUpdateComponent& getFirmwarePage() noexcept  { return firmwareView; }

    /** The two service windows the setup page opens. */
    CalibrationWindow* getCalibrationWindow() noexcept  { return calibrationWindow.get(); }
    TestPatternWindow* getTestPatternWindow() noexcept  { return testPatternWindow.get(); }

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void actionListenerCallback (const juce::String& message) override;
    void handleIncomingMidiMessage (MidiPortInput* source, const juce::MidiMessage& message) override;

    /** Writes the configuration file: read-modify-write, unknown keys kept. A failure is told in a box, once
        until a save works again (see SettingsSaveWarning). */
    void saveConfig();

    /** The save as the program quits: as saveConfig, but a failure is said on standard error, since no box can be
        answered while the program goes. */
    void saveConfigOnQuit();

    /** Hides the shown page and shows the one the page number names. */
    void drawCurrentView();

    /** The per-page work of a page change, then drawCurrentView; the register notices carry the mark of the
        click that chose the page. */
    void manageTopMenuBar (OperatorMark mark = OperatorMark::now());

    /** The current console state as an embedded mix scene ("timestamp" and "data"). */
    juce::var buildEmbeddedMixScene();

    /** Applies an embedded mix scene to the console; it counts among the plug-in's commands from the mark of the
        click that chose it. */
    void applyEmbeddedMixScene (const juce::var& scene, OperatorMark mark = OperatorMark::now());

    /** The scene operations on a slot (page 0..7 for A..H, slot 0..7) of the open project; a page or slot
        outside 0..7 does nothing. A save without a project shows "No Project", a failed save says so. A load
        carries the operator's mark of the click that asked for it. */
    void loadMixScene (int page, int slot, OperatorMark mark = OperatorMark::now());
    void saveMixScene (int page, int slot);
    void eraseMixScene (int page, int slot);

    /** "0 dB" (-10), "-INF" (-11), "CLR CUT" (-12) or "CLR SWT" (-13). */
    void loadUtilitySnapshot (int command, OperatorMark mark = OperatorMark::now());

    /** Sends the state from before the last applied scene again. */
    void undoLastSnapshot (OperatorMark mark = OperatorMark::now());

    /** The open project's folder on the FILE page: a folder directly inside the projects folder, or an
        invalid file when no project is open or its name would lead out of the projects folder. */
    static juce::File getOpenProjectFolder (const FileViewComponent& fileView);

    /** The mix scene operations; tests read its undo buffer. */
    MixSceneEngine& getSceneEngine() noexcept           { return sceneEngine; }

    /** The configuration file this component reads and writes. */
    const ConfigFile& getConfigFile() const noexcept  { return configFile; }

    /** "V3.0.0" followed by the build date. */
    const juce::String& getVersionText() const noexcept  { return versionText; }

    /** The system type (0 not known, 3 GML, 7 SSL 9000 K, 8 ROVA, 9 Slidebank). */
    juce::uint8 getSystemType() const noexcept  { return systemType; }

    /** The channel count; 0 while no system is known. */
    int getSystemSize() const noexcept  { return systemSize.load(); }

    /** The number of banks shown for a channel count: a partial last bank counts. */
    static int bankCountForSize (int channels) noexcept  { return (channels + 7) / 8; }

private:
    void selectPage (int pageNumber);
    void handleMixViewAction (const PageAction& action);
    void handleRecallAction (const PageAction& action);
    void handleFileAction (const PageAction& action);
    void handleStatusAction (const PageAction& action);
    void handleSetupAction (const PageAction& action);
    void showServiceWindow (juce::DocumentWindow* window);

    /** Lays out the setup page and makes it as high as its rows need, so that its lowest row can be scrolled to. */
    void sizeSetupPage();
    /** Shows the RECALL page after a recall snapshot was chosen, its notice of the channel marked by that click. */
    void manageFileView (OperatorMark mark);
    void runSceneCommand (int command, int page, int slot, const juce::String& name, OperatorMark mark);
    void syncScenePanel();
    MixSceneEngine::RecallFlags sceneRecallFlags() const;

    /** Gives the setup page the current system type and rebuilds its rows when the type changed. */
    void applySystemTypeToSetupPage();

    void showChannel (int channel, const ConsoleCore::ChannelView& view) override;
    void showZoneMode (int channel, int zone, juce::uint8 mode) override;
    void showSwitchLights (int channel, juce::uint16 word) override;
    void showMixOn (bool on) override;
    void showRegister (int reg, juce::uint32 value) override;
    void showHardwareConnected (bool connected) override;
    void showConnectionBits (juce::uint8 bits) override;
    void hardwareFirstHeartbeat() override;
    void refreshDeviceLists() override;
    void showPluginLamps (bool connected, int channels) override;
    void showRecallChannels (int lastRecallChannel, const std::vector<int>& channels) override;
    void systemInfoApplied (bool typeChanged, bool sizeChanged) override;
    bool isLatchSelected() override                     { return mixView.isLatchSelected(); }
    void readConfiguration();

    /** Writes the configuration file; false when that failed, with why in whyNotWritten (empty when nothing says). */
    bool writeConfig (juce::String& whyNotWritten);

    /** Arms the message-thread timer for its next tick with work, unless it is armed sooner or stopped. */
    void scheduleMessageTicks();
    /** Work for the message-thread ticks has appeared on some thread. */
    void messageTickWorkArrived();
    /** Wakes the high-resolution timer at its next tick, unless it is stopped. Message thread. */
    void wakeHiResTicks();

    MidiPortSystem& ports;
    juce::ScopedLowPowerModeDisabler lowPowerDisabler;
    TopMenuComponent topMenu;
    MixViewComponent mixView;
    RecallViewComponent recallView;
    FileViewComponent fileView;
    SetupViewComponent setupView;
    juce::Viewport setupViewport;
    StatusComponent statusView;
    FirmwareUpdateComponent firmwareView;
    std::unique_ptr<DevSimulatorPanel> simulatorPanel;
    std::unique_ptr<TestPatternWindow> testPatternWindow;
    std::unique_ptr<CalibrationWindow> calibrationWindow;
    juce::Component* shownView = nullptr;
    ConsoleCore core;
    CoreTicks ticks { core };
    double messageTimerDueAt = 0;
    std::atomic<bool> tickWakePosted { false };
    bool hiResThreadPrepared = false;
    MixSceneEngine sceneEngine { core };
    std::unique_ptr<MidiController> midiController;

    juce::uint8 systemType = 9;
    std::atomic<int> systemSize { 0 };
    juce::String versionText;
    std::map<juce::String, juce::String> defaultConfigTexts;
    ConfigFile configFile { ConfigFile::getDefaultLocation() };
    SettingsSaveWarning configSaveWarning;
    /** Removes what killed saves left in the shared-data and firmware folders. */
    WriterLeftovers leftoverFiles;
    std::unique_ptr<SimplifiedIPCServer> ipcServer;
    bool hasLeftConsole = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
