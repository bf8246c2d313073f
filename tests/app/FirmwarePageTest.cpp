#include <gtest/gtest.h>
#include "FreshTestProcess.h"
#include "HeldSend.h"
#include "SpecialFiles.h"
#include "PumpUntil.h"
#include "TempFolder.h"

#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <set>

#include "app/DefaultPortSystem.h"
#include "lookandfeel/MessageBoxes.h"
#include "firmware/FirmwareProtocol.h"
#include "link/FirmwareTestReleaseServer.h"
#include "firmware/FirmwareUpdateComponent.h"
#include "firmware/ReleaseServerSettings.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"
#include "standin/StandInFirmwareDevice.h"
#include "link/HardwareFrame.h"
#include "WatchedPorts.h"

namespace
{
    // The path the page asks for the latest release listing; every route table keys its listing
    // under it.
    const juce::String latestPath = "/api/v1/repos/zol/9R_ORORAVED/releases/latest";
    // The installed version handed to prepareForOpening; each offered tag is judged newer or not
    // against it.
    const juce::String versionText = "V3.0.0Dec 12 2026";

    // One route of the test server: the HTTP status and the body it answers with.
    juce::var route (int status, const juce::String& body)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("status", status);
        object->setProperty ("body", body);
        return juce::var (object);
    }

    /** The routes of a release server offering V3.1.0 with a 3000-byte "fw.hex". */
    juce::var newerRelease()
    {
        // The image route gives a size but no body text. The tests below expect the served image
        // to equal countingBytes (3000).
        auto* routes = new juce::DynamicObject();
        routes->setProperty (latestPath, route (200, "{\"tag_name\": \"V3.1.0\", \"assets\": [{\"name\": \"fw.hex\", "
                                                     "\"browser_download_url\": \"{base}/files/fw.hex\"}]}"));
        auto* file = new juce::DynamicObject();
        file->setProperty ("bodySize", 3000);
        routes->setProperty ("/files/fw.hex", juce::var (file));
        return juce::var (routes);
    }

    /** Records every message box the page shows, answering each with OK. */
    struct BoxRecorder
    {
        // Installs the presenter for the recorder's lifetime. Each box is kept as "title /
        // message", the form every expectation in this file uses.
        BoxRecorder()
        {
            MessageBoxes::setPresenter ([this] (const MessageBoxes::Box& box, MessageBoxes::Answer answer)
            {
                boxes.push_back (box.title + " / " + box.message);

                // A box without an answer callback is only recorded. Any other box is answered
                // with button 0 at once, so the page goes on as if OK had been clicked.
                if (answer != nullptr)
                    answer (0);
            });
        }

        // Clearing the presenter stops later boxes from calling into this destroyed object.
        ~BoxRecorder() { MessageBoxes::setPresenter ({}); }

        std::vector<juce::String> boxes;
    };

    // Collects the action messages the page broadcasts, such as BACK_TO_MIX and BACK_TO_SETUP.
    struct ActionRecorder : juce::ActionListener
    {
        void actionListenerCallback (const juce::String& message) override { messages.add (message); }
        juce::StringArray messages;
    };

    /** The firmware page with its own link to a stand-in console that carries the firmware device. */
    class FirmwarePageTest : public ::testing::Test
    {
    protected:
        FirmwarePageTest()
        {
            folder.createDirectory();
            // The console joins the ports only after the page has been built, since the page is
            // the last member. The link tick run by hand below is what finds it.
            ports.addConsole (console);
            page.setSize (1024, 672);
            // Stops the link's own timer and runs its first tick by hand; that tick opens the
            // link. The test starts connected without waiting for a timer, and no later tick runs
            // behind its back.
            page.getLink().stopTimer();
            page.getLink().timerCallback();
            page.addActionListener (&actions);
        }

        ~FirmwarePageTest() override
        {
            // Releases any held send first, so a thread stuck in the middle of a send can finish
            // before the members go.
            heldSend.release();
            page.removeActionListener (&actions);
            folder.deleteRecursively();
        }

        // Settings for the given server, with a fixed owner and token. An empty address leaves the
        // server unset, which the local-file tests and the checker error test rely on.
        ReleaseServerSettings settingsFor (const juce::String& serverUrl)
        {
            ReleaseServerSettings settings;
            settings.serverUrl = serverUrl;
            settings.repositoryOwner = "zol";
            settings.accessToken = "0123456789abcdef0123456789abcdef01234567";
            return settings;
        }

        /** Pumps the message loop until the condition holds or the patient bound has passed. */
        bool pumpUntil (const std::function<bool()>& condition)
        {
            return pumpMessagesUntil (condition, patientWaitMs, 10);
        }

        // Each byte is i * 7 cut to a char. A size of 0 goes through create(), because
        // replaceWithData with no bytes deletes the file instead of leaving it empty.
        juce::File writeImage (const juce::String& name, size_t size)
        {
            juce::MemoryBlock bytes (size);

            for (size_t i = 0; i < size; ++i)
                bytes[i] = (char) (i * 7);

            const auto file = folder.getChildFile (name);

            if (size == 0)
                file.create();
            else
                file.replaceWithData (bytes.getData(), bytes.getSize());

            return file;
        }

        // Runs the message loop for 20 ms after the click, so whatever the click posted has run
        // before the test looks.
        void click (juce::Button& button)
        {
            button.triggerClick();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        // Opens the page without a server, switches to local-file mode and presses Start. An
        // assertion failing here returns from this helper only, so callers see the outcome by what
        // follows.
        void startWithFile (const juce::File& file)
        {
            ASSERT_TRUE (page.prepareForOpening (versionText, settingsFor ({})));
            page.setMode (FirmwareUpdateComponent::localFile);
            content().pathEditor.setText (file.getFullPathName());
            click (content().startButton);
        }

        // A flash has ended once the page no longer flashes and some box has been shown, success
        // or failure. Tests clear the boxes before a retry, so an old box does not end the wait.
        bool flashEnded()
        {
            return ! page.isFlashing() && ! boxes.boxes.empty();
        }

        FirmwareUpdateComponent::ContentComponent& content() { return page.getContent(); }

        // A folder of its own per test, named with a UUID so that runs share no files; the
        // destructor deletes it.
        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("brisvane-firmware-page-" + juce::Uuid().toString()) };
        juce::File applicationData { folder.getChildFile ("appdata") };
        juce::File temporary { folder.getChildFile ("tmp") };
        BoxRecorder boxes;
        ActionRecorder actions;
        // The declaration order matters. The ports, console and device exist before the watched
        // ports wrap the ports, and the page is built last over them, so it is destroyed first.
        SimulatedMidiPortSystem ports;
        StandInConsole console { "Quorvella 9K", 96 };
        StandInFirmwareDevice device { console };
        HeldSend heldSend;
        // Every message sent through the page's ports passes holdIf, which stops a send matching
        // the armed message until release().
        WatchedPorts watchedPorts { ports, [this] (const juce::MidiMessage& message) { heldSend.holdIf (message); } };
        FirmwareUpdateComponent page { watchedPorts, applicationData, temporary };
    };
}

TEST_F (FirmwarePageTest, OnlineCheckDownloadsMovesAndFlashesTheRelease)
{
    FirmwareTestReleaseServer server { newerRelease() };
    ASSERT_TRUE (server.isRunning());

    ASSERT_TRUE (page.prepareForOpening (versionText, settingsFor (server.getBase() + "/")));
    EXPECT_EQ (content().versionLabel.getText(), "Current Version: " + versionText);
    EXPECT_EQ (page.getChecker().repository, "9R_ORORAVED");

    click (content().checkButton);
    // Done once the page has switched to local-file mode, which it does after the download has
    // been moved. On failure the status text is printed.
    ASSERT_TRUE (pumpUntil ([this] { return page.getMode() == FirmwareUpdateComponent::localFile; })) << content().statusLabel.getText();

    // The download must end up in the firmware folder under application data, and must no longer
    // be in the temporary AppUpdates folder.
    const auto target = applicationData.getChildFile ("Brisvane").getChildFile ("fw").getChildFile ("fw.hex");
    EXPECT_EQ (content().pathEditor.getText(), target.getFullPathName());
    EXPECT_EQ (target.getSize(), 3000);
    EXPECT_FALSE (temporary.getChildFile ("AppUpdates").getChildFile ("fw.hex").exists());
    EXPECT_TRUE (page.updateDownloaded);
    EXPECT_EQ (page.latestVersion, "V3.1.0");
    EXPECT_TRUE (content().startButton.isVisible());
    EXPECT_FALSE (content().checkButton.isVisible());
    EXPECT_TRUE (device.getCommands().empty()) << "nothing is flashed before Start Update";

    // Delivers the checker's change notice a second time by hand. The page must keep the path of
    // the moved file and not look again where the download first landed.
    page.changeListenerCallback (&page.getChecker());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (content().pathEditor.getText(), target.getFullPathName()) << "a repeated notice keeps the moved file";

    // The device sends two progress reports; the device bar is expected to end at 1.0.
    device.setProgressReports ({ 5000, 10000 });
    click (content().startButton);
    // While a flash runs, Start and Browse are disabled, so no second flash can begin and no other
    // file can be chosen.
    EXPECT_FALSE (content().startButton.isEnabled());
    EXPECT_FALSE (content().browseButton.isEnabled());
    EXPECT_TRUE (content().transferBar.isVisible());

    ASSERT_TRUE (pumpUntil ([this] { return flashEnded(); }));
    // Checks that the device itself saw the flash finish, not only that the page reports it.
    ASSERT_TRUE (device.waitForFinish (patientWaitMs));

    // The bar moves on the page's own timer, which stops once it has shown the end of the flash.
    ASSERT_TRUE (pumpUntil ([this] { return ! content().isTimerRunning(); })) << "the transfer bar is still polled";

    EXPECT_EQ (boxes.boxes, std::vector<juce::String> { "Success / Firmware update completed successfully" });
    EXPECT_EQ (content().statusLabel.getText(), "Firmware update completed successfully");
    EXPECT_EQ (actions.messages, juce::StringArray ("BACK_TO_MIX"));
    EXPECT_DOUBLE_EQ (content().transferValue, 1.0);
    EXPECT_DOUBLE_EQ (content().deviceValue, 1.0);
    EXPECT_TRUE (content().deviceBar.isVisible());
    // The announced size, 3072, is larger than the 3000-byte file. This is why only the first 3000
    // stored bytes are compared.
    EXPECT_EQ (device.getAnnouncedSize(), 3072u);

    const auto stored = device.getStoredImage();
    ASSERT_GE (stored.getSize(), (size_t) 3000);
    juce::MemoryBlock downloaded;
    target.loadFileAsData (downloaded);
    EXPECT_EQ (memcmp (stored.getData(), downloaded.getData(), 3000), 0);
}

namespace
{
    /** A process of the user "nobody" that renames a file of its own over each file appearing in a folder. */
    class SwappingUser
    {
    public:
        // Runs the script that sits beside this source file as nobody/nogroup with no
        // supplementary groups, and passes it the folder to watch. started stays false if the
        // script is empty or missing, or if the process fails to start.
        explicit SwappingUser (const juce::File& folder)
        {
            juce::String script;
            const auto source = juce::File (__FILE__).getSiblingFile ("swapping_user.py");

            // The script is handed over as text: the user may not read this checkout, nor the test's python.
            script = source.loadFileAsString();
            started = script.isNotEmpty()
                   && process.start (juce::StringArray { "setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                                         "/usr/bin/python3", "-c", script, folder.getFullPathName() }, 0);
        }

        // Killing the process on destruction keeps it from outliving the test.
        ~SwappingUser() { process.kill(); }

        bool isRunning() { return started && process.isRunning(); }

    private:
        juce::ChildProcess process;
        bool started = false;
    };

    // The bytes 0 to 255 repeating, which the tests take as the content of the server's image.
    juce::MemoryBlock countingBytes (size_t size)
    {
        juce::MemoryBlock bytes (size);

        for (size_t i = 0; i < size; ++i)
            bytes[i] = (char) (i & 0xFF);

        return bytes;
    }
}

// Another user made "AppUpdates" in the temporary folder, open to all, and swaps every file that appears
// in it: the console is flashed with the server's image all the same.
TEST_F (FirmwarePageTest, AnotherUsersAppUpdatesCannotChooseTheFirmware)
{
    // Skipped unless run as root, since chown to nobody and setpriv both need it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";

    const auto* nobody = ::getpwnam ("nobody");
    ASSERT_NE (nobody, nullptr);

    const auto appUpdates = temporary.getChildFile ("AppUpdates");
    // The folder is made anew. chmod repeats the 0777 because the umask can cut mkdir's mode.
    // Handing it to nobody leaves a folder that another user owns and anyone can write.
    ASSERT_TRUE (appUpdates.deleteRecursively());
    ASSERT_EQ (::mkdir (appUpdates.getFullPathName().toRawUTF8(), 0777), 0);
    ASSERT_EQ (::chmod (appUpdates.getFullPathName().toRawUTF8(), 0777), 0);
    ASSERT_EQ (::chown (appUpdates.getFullPathName().toRawUTF8(), nobody->pw_uid, nobody->pw_gid), 0);

    // The server holds the image's rest back until the other user has swapped what appeared in its folder, or
    // until the download has shown up in the private folder instead: whichever way, the swap comes first.
    const auto swapped = appUpdates.getChildFile ("evil-swapped");
    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, route (200, "{\"tag_name\": \"V3.1.0\", \"assets\": [{\"name\": \"fw.hex\", "
                                                 "\"browser_download_url\": \"{base}/files/fw.hex\"}]}"));
    auto* file = new juce::DynamicObject();
    file->setProperty ("bodySize", 3000);
    // The image pauses after 1000 bytes, for 60 s or until the marker file exists, whichever comes
    // first.
    file->setProperty ("stallAfterBytes", 1000);
    file->setProperty ("stallMs", 60000);
    file->setProperty ("stallUntilFile", swapped.getFullPathName());
    routes->setProperty ("/files/fw.hex", juce::var (file));
    FirmwareTestReleaseServer server { juce::var (routes) };
    ASSERT_TRUE (server.isRunning());

    SwappingUser otherUser (appUpdates);
    ASSERT_TRUE (otherUser.isRunning());

    const auto privateFolder = applicationData.getChildFile ("Brisvane").getChildFile ("AppUpdates");
    ASSERT_TRUE (page.prepareForOpening (versionText, settingsFor (server.getBase())));
    click (content().checkButton);

    // If the download appears in the private folder instead, the test creates the marker itself,
    // which ends the pause. Either way the swap has had its chance before the image completes.
    ASSERT_TRUE (pumpUntil ([&]
    {
        if (privateFolder.isDirectory() && privateFolder.getNumberOfChildFiles (juce::File::findFiles) > 0)
            swapped.create();

        return page.getMode() == FirmwareUpdateComponent::localFile;
    })) << content().statusLabel.getText();

    const auto target = applicationData.getChildFile ("Brisvane").getChildFile ("fw").getChildFile ("fw.hex");
    EXPECT_EQ (content().pathEditor.getText(), target.getFullPathName());

    click (content().startButton);
    ASSERT_TRUE (pumpUntil ([this] { return flashEnded(); }));
    EXPECT_EQ (boxes.boxes, std::vector<juce::String> { "Success / Firmware update completed successfully" });

    const auto stored = device.getStoredImage();
    ASSERT_GE (stored.getSize(), (size_t) 3000);
    // The stored image must be the server's own bytes, whatever the other user put in AppUpdates.
    // On failure the first 8 stored bytes are printed.
    EXPECT_EQ (memcmp (stored.getData(), countingBytes (3000).getData(), 3000), 0)
        << "flashed: " << juce::String::createStringFromData (stored.getData(), 8);
}

// The image in the firmware folder changes between its download and Start Update: nothing is flashed.
TEST_F (FirmwarePageTest, AFirmwareFileChangedAfterItsDownloadIsNotFlashed)
{
    FirmwareTestReleaseServer server { newerRelease() };
    ASSERT_TRUE (server.isRunning());

    ASSERT_TRUE (page.prepareForOpening (versionText, settingsFor (server.getBase())));
    click (content().checkButton);
    ASSERT_TRUE (pumpUntil ([this] { return page.getMode() == FirmwareUpdateComponent::localFile; })) << content().statusLabel.getText();

    // The offered file is overwritten with the same length and a different first byte.
    const auto target = juce::File (content().pathEditor.getText());
    auto changed = countingBytes (3000);
    changed[0] = 'E';
    ASSERT_TRUE (target.replaceWithData (changed.getData(), changed.getSize()));

    click (content().startButton);
    // 100 ms gives a flash, had one started, time to send commands to the device.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    EXPECT_FALSE (page.isFlashing());
    EXPECT_TRUE (device.getCommands().empty());
    ASSERT_EQ (boxes.boxes.size(), 1u);
    // Only the start of the box is compared; the rest of its text is not fixed here.
    EXPECT_TRUE (boxes.boxes[0].startsWith ("Error / The downloaded firmware file has changed")) << boxes.boxes[0];

    // Put back as it came, it flashes.
    ASSERT_TRUE (target.replaceWithData (countingBytes (3000).getData(), 3000));
    // Rewriting the file moves its modification time again, and its length never changed, so what
    // allows the flash is that the bytes match again.
    boxes.boxes.clear();
    click (content().startButton);
    ASSERT_TRUE (pumpUntil ([this] { return flashEnded(); }));
    EXPECT_EQ (boxes.boxes, std::vector<juce::String> { "Success / Firmware update completed successfully" });
}

// A download the page cannot keep in the firmware folder is called ready to install only when a file is left to
// flash: where the image can still be flashed from the download folder the path field names it there; where the
// firmware folder cannot be made at all, nothing is offered and the status says why.
TEST_F (FirmwarePageTest, ADownloadIsReadyOnlyWithAFileToFlash)
{
    // How each case spoils the firmware folder before the check, and whether a file to flash
    // should be offered afterwards.
    struct Case
    {
        const char* what;
        std::function<bool (const juce::File& firmwareFolder)> spoil;
        bool ready;
    };

    const Case cases[] = {
        { "the firmware folder a link to a folder that is gone",
          [] (const juce::File& fw)
          {
              // The parent folder is made and the firmware folder becomes a link to a sibling,
              // "gone", that is never created.
              return fw.getParentDirectory().createDirectory().wasOk()
                     && ::symlink (fw.getSiblingFile ("gone").getFullPathName().toRawUTF8(), fw.getFullPathName().toRawUTF8()) == 0;
          },
          false },
        { "the firmware folder a file",
          [] (const juce::File& fw) { return fw.getParentDirectory().createDirectory().wasOk() && fw.replaceWithText ("x"); },
          false },
        { "the image's name in the firmware folder a folder",
          [] (const juce::File& fw) { return fw.getChildFile ("fw.hex").createDirectory().wasOk(); },
          true },
    };

    FirmwareTestReleaseServer server { newerRelease() };
    ASSERT_TRUE (server.isRunning());
    ASSERT_TRUE (page.prepareForOpening (versionText, settingsFor (server.getBase())));

    int requestsSoFar = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        boxes.boxes.clear();
        // Each case starts with no application data, then spoils the folder that
        // page.getFirmwareFolder() names.
        ASSERT_TRUE (applicationData.deleteRecursively());
        ASSERT_TRUE (c.spoil (page.getFirmwareFolder()));

        // A previous case can leave the page in local-file mode; Back returns it to the online
        // check, where Check is pressed.
        if (page.getMode() == FirmwareUpdateComponent::localFile)
            click (content().backButton);

        click (content().checkButton);
        // A newer release costs two requests per check: the listing and the image.
        requestsSoFar += 2;

        // Done once the page has offered the file or said why there is none.
        ASSERT_TRUE (pumpUntil ([&]
        {
            // Waits for both requests, for the checker thread to end in its downloaded state, and
            // for the page either to offer the file or to show a box.
            return server.getRequests().size() == requestsSoFar && ! page.getChecker().isThreadRunning()
                   && page.getChecker().state.load() == GiteaUpdateChecker::downloadedState
                   && (page.getMode() == FirmwareUpdateComponent::localFile || ! boxes.boxes.empty());
        })) << content().statusLabel.getText();
        // Lets any notices the checker posted late run before the status is read.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        const auto status = content().statusLabel.getText();
        EXPECT_EQ (page.updateDownloaded, c.ready);

        if (c.ready)
        {
            const juce::File offered (content().pathEditor.getText());
            EXPECT_EQ (status, "Update downloaded and ready to install");
            EXPECT_EQ (page.getMode(), FirmwareUpdateComponent::localFile);
            ASSERT_TRUE (offered.existsAsFile()) << offered.getFullPathName();
            EXPECT_EQ (offered.getSize(), 3000);
            EXPECT_TRUE (boxes.boxes.empty());
        }
        else
        {
            EXPECT_EQ (status, "Error: Failed to create application support directory");
            EXPECT_EQ (page.getMode(), FirmwareUpdateComponent::onlineCheck);
            EXPECT_TRUE (content().pathEditor.isEmpty());
            EXPECT_EQ (boxes.boxes, std::vector<juce::String> { "Error / Failed to create application support directory" });
        }

        // A later notice of the same download changes nothing.
        page.changeListenerCallback (&page.getChecker());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (content().statusLabel.getText(), status);
        EXPECT_EQ (boxes.boxes.size(), c.ready ? 0u : 1u);
    }
}

TEST_F (FirmwarePageTest, FailedFlashEnablesStartAndBrowseForARetry)
{
    // The device reports a wrong CRC, so the first flash fails and a retry has to be possible.
    device.setReportWrongCrc (true);
    startWithFile (writeImage ("fw.hex", 700));

    ASSERT_TRUE (pumpUntil ([this] { return flashEnded(); }));
    ASSERT_EQ (boxes.boxes.size(), 1u);
    EXPECT_TRUE (boxes.boxes[0].startsWith ("Firmware Update Failed / CRC mismatch"));
    EXPECT_TRUE (content().startButton.isEnabled());
    EXPECT_TRUE (content().browseButton.isEnabled());
    // A failed flash must not leave the link's watchdogSuppressed flag set.
    EXPECT_FALSE (page.getLink().watchdogSuppressed.load());

    boxes.boxes.clear();
    device.setReportWrongCrc (false);
    click (content().startButton);
    ASSERT_TRUE (pumpUntil ([this] { return flashEnded(); }));
    EXPECT_EQ (boxes.boxes, std::vector<juce::String> { "Success / Firmware update completed successfully" });
}

TEST_F (FirmwarePageTest, ThirdRefusalFailsAndTheButtonsComeBack)
{
    // Three refusals of the block command in a row make the flash fail with the box expected
    // below.
    device.refuseNext (3, FirmwareProtocol::blockCommand, 2);
    startWithFile (writeImage ("fw.hex", 300));

    ASSERT_TRUE (pumpUntil ([this] { return flashEnded(); }));
    EXPECT_EQ (boxes.boxes, std::vector<juce::String> { "Firmware Update Failed / No acknowledgment received after 3 retries in state: 2" });
    EXPECT_TRUE (content().startButton.isEnabled());
    EXPECT_TRUE (content().browseButton.isEnabled());
}

TEST_F (FirmwarePageTest, OpeningAgainOrBackWhileFlashingLeavesTheFlashRunning)
{
    // Stalling at the commit command keeps the flash in its committing state while the test tries
    // to open the page again or leave it.
    device.stallAt (FirmwareProtocol::commitCommand);
    startWithFile (writeImage ("fw.hex", 512));
    ASSERT_TRUE (pumpUntil ([this] { return page.getFlasher().getFlashState() == FirmwareFlasher::committing; }));

    // Opening again is refused during a flash, and the flash goes on untouched.
    EXPECT_FALSE (page.prepareForOpening (versionText, settingsFor ({})));
    EXPECT_TRUE (page.isFlashing());
    EXPECT_FALSE (content().startButton.isEnabled());

    juce::Component parent;
    // With a parent, as in the program; Back in either mode during a flash must broadcast nothing.
    parent.addAndMakeVisible (page);
    click (content().backButton);
    page.setMode (FirmwareUpdateComponent::onlineCheck);
    click (content().backButton);
    EXPECT_TRUE (actions.messages.isEmpty());
    EXPECT_TRUE (page.isFlashing());
    EXPECT_EQ (page.getFlasher().getFlashState(), FirmwareFlasher::committing);
    parent.removeChildComponent (&page);
}

TEST_F (FirmwarePageTest, StartUpdateGuards)
{
    // Runs the test in a fresh process with a 60-second limit, so a read that blocks on the fifo
    // or never ends cannot hang the whole run.
    BRISVANE_RUN_IN_FRESH_PROCESS (60)

    struct Case { juce::String path; juce::String box; };
    const auto emptyFile = writeImage ("empty.hex", 0);
    const auto hugeFile = writeImage ("huge.hex", FirmwareProtocol::maxImageSize + 1);
    const auto fifo = folder.getChildFile ("fifo.hex");
    const auto endless = folder.getChildFile ("zero.hex");
    // A fifo and a link to /dev/zero: one blocks a plain read and the other never ends. Both must
    // fail to load, not hang.
    ASSERT_TRUE (SpecialFiles::put (fifo, "fifo"));
    ASSERT_TRUE (SpecialFiles::put (endless, "link to /dev/zero"));
    // An empty path, a missing file and a folder all count as not existing. The huge file is one
    // byte over FirmwareProtocol::maxImageSize.
    const Case cases[] = {
        { {}, "Error / Firmware file does not exist" },
        { folder.getChildFile ("missing.hex").getFullPathName(), "Error / Firmware file does not exist" },
        { folder.getFullPathName(), "Error / Firmware file does not exist" },
        { emptyFile.getFullPathName(), "Error / Firmware data is empty" },
        { hugeFile.getFullPathName(), "Error / Firmware file is larger than 16 MB" },
        { fifo.getFullPathName(), "Error / Failed to load firmware file" },
        { endless.getFullPathName(), "Error / Failed to load firmware file" },
    };

    ASSERT_TRUE (page.prepareForOpening (versionText, settingsFor ({})));
    page.setMode (FirmwareUpdateComponent::localFile);

    for (const auto& c : cases)
    {
        boxes.boxes.clear();
        content().pathEditor.setText (c.path);

        click (content().startButton);
        // Each guard shows exactly one box, leaves Start enabled and starts no flash.
        EXPECT_EQ (boxes.boxes, std::vector<juce::String> { c.box }) << c.path;
        EXPECT_TRUE (content().startButton.isEnabled());
        EXPECT_FALSE (page.isFlashing());
    }

    EXPECT_TRUE (device.getCommands().empty());
}

TEST_F (FirmwarePageTest, CheckBeforeOpeningAndCheckerErrors)
{
    // Before prepareForOpening the page has no settings, and Check says so in the status at once.
    click (content().checkButton);
    EXPECT_EQ (content().statusLabel.getText(), "Error: Update system not configured");

    // With settings but no server address, the check runs and then fails with the configuration
    // error.
    ASSERT_TRUE (page.prepareForOpening (versionText, settingsFor ({})));
    click (content().checkButton);
    ASSERT_TRUE (pumpUntil ([this] { return content().statusLabel.getText().startsWith ("Error: "); }));
    EXPECT_EQ (content().statusLabel.getText(), "Error: Gitea server or repository not configured");
}

TEST_F (FirmwarePageTest, BackLeavesLocalFileModeThenGoesToSetup)
{
    juce::Component parent;
    parent.addAndMakeVisible (page);
    page.setMode (FirmwareUpdateComponent::localFile);

    // The first Back only leaves local-file mode; the second, from the online check, broadcasts
    // BACK_TO_SETUP.
    click (content().backButton);
    EXPECT_EQ (page.getMode(), FirmwareUpdateComponent::onlineCheck);
    EXPECT_TRUE (actions.messages.isEmpty());

    click (content().backButton);
    EXPECT_EQ (actions.messages, juce::StringArray ("BACK_TO_SETUP"));
    parent.removeChildComponent (&page);
}

TEST_F (FirmwarePageTest, ConnectionChangesShowInTheStatusLabel)
{
    page.midiConnectionStatusChanged (true, "Quorvella 9K", "Quorvella 9K");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (content().statusLabel.getText(), "MIDI Connected: Quorvella 9K");

    page.midiConnectionStatusChanged (false, {}, {});
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_EQ (content().statusLabel.getText(), "MIDI Disconnected");
}

TEST_F (FirmwarePageTest, LayoutOfBothModes)
{
    struct Case { FirmwareUpdateComponent::Mode mode; const char* control; juce::Rectangle<int> bounds; };
    // Bounds follow the fixture's 1024 x 672 size. For example, the title spans 1024 - 2 * 30 =
    // 964, the check button sits at (1024 - 220) / 2 = 402, and Back sits at (1024 - 120) / 2 =
    // 452 with top 672 - 30 - 35 = 607.
    const Case cases[] = {
        { FirmwareUpdateComponent::onlineCheck, "title",    { 30, 30, 964, 35 } },
        { FirmwareUpdateComponent::onlineCheck, "version",  { 30, 85, 964, 25 } },
        { FirmwareUpdateComponent::onlineCheck, "status",   { 30, 120, 964, 25 } },
        { FirmwareUpdateComponent::onlineCheck, "check",    { 402, 175, 220, 40 } },
        { FirmwareUpdateComponent::onlineCheck, "local",    { 402, 230, 220, 40 } },
        { FirmwareUpdateComponent::onlineCheck, "transfer", { 237, 300, 550, 30 } },
        { FirmwareUpdateComponent::onlineCheck, "back",     { 452, 607, 120, 35 } },
        { FirmwareUpdateComponent::localFile,   "title",    { 30, 30, 964, 35 } },
        { FirmwareUpdateComponent::localFile,   "status",   { 30, 80, 964, 25 } },
        { FirmwareUpdateComponent::localFile,   "file",     { 262, 127, 100, 30 } },
        { FirmwareUpdateComponent::localFile,   "path",     { 372, 127, 300, 30 } },
        { FirmwareUpdateComponent::localFile,   "browse",   { 682, 127, 80, 30 } },
        { FirmwareUpdateComponent::localFile,   "start",    { 422, 185, 180, 40 } },
        { FirmwareUpdateComponent::localFile,   "transfer", { 237, 265, 550, 30 } },
        { FirmwareUpdateComponent::localFile,   "device",   { 237, 315, 550, 30 } },
        { FirmwareUpdateComponent::localFile,   "back",     { 452, 607, 120, 35 } },
    };

    auto& c = content();
    const std::map<juce::String, juce::Component*> controls {
        { "title", &c.titleLabel }, { "version", &c.versionLabel }, { "status", &c.statusLabel },
        { "check", &c.checkButton }, { "local", &c.localFileButton }, { "transfer", &c.transferBar },
        { "back", &c.backButton }, { "file", &c.fileLabel }, { "path", &c.pathEditor },
        { "browse", &c.browseButton }, { "start", &c.startButton }, { "device", &c.deviceBar }
    };

    for (const auto& testCase : cases)
    {
        // Bounds are read straight after setMode without running the loop, so setMode must lay the
        // page out at once.
        page.setMode (testCase.mode);
        EXPECT_EQ (controls.at (testCase.control)->getBounds().toString(), testCase.bounds.toString())
            << "mode " << (int) testCase.mode << ", " << testCase.control;
    }
}

TEST_F (FirmwarePageTest, OpeningAgainWhileACheckRunsLeavesTheCheckersSettingsAlone)
{
    auto latest = route (200, "{\"tag_name\": \"V3.0.0\", \"assets\": [{\"name\": \"fw.hex\", "
                              "\"browser_download_url\": \"{base}/files/fw.hex\"}]}");
    // The listing arrives in 10-byte chunks 40 ms apart, so the check is still running when the
    // page is opened again.
    latest.getDynamicObject()->setProperty ("chunkSize", 10);
    latest.getDynamicObject()->setProperty ("chunkDelayMs", 40);
    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, latest);
    FirmwareTestReleaseServer server { juce::var (routes) };
    ASSERT_TRUE (server.isRunning());

    ASSERT_TRUE (page.prepareForOpening (versionText, settingsFor (server.getBase())));
    click (content().checkButton);
    ASSERT_TRUE (page.getChecker().isThreadRunning());

    // Opening again during the check must leave the checker's server and the status as they are.
    // Only after the check has ended does an opening take the new server.
    ASSERT_TRUE (page.prepareForOpening (versionText, settingsFor ("http://127.0.0.1:1")));
    EXPECT_EQ (page.getChecker().serverUrl, server.getBase()) << "the running check's settings are not rewritten";
    EXPECT_EQ (content().statusLabel.getText(), "Checking for latest firmware...") << "the page says the check goes on";

    ASSERT_TRUE (pumpUntil ([this] { return content().statusLabel.getText().startsWith ("You have the latest version"); }))
        << content().statusLabel.getText();
    ASSERT_TRUE (pumpUntil ([this] { return ! page.getChecker().isThreadRunning(); }));

    ASSERT_TRUE (page.prepareForOpening (versionText, settingsFor ("http://127.0.0.1:1")));
    EXPECT_EQ (page.getChecker().serverUrl, "http://127.0.0.1:1");
}

TEST_F (FirmwarePageTest, BackEndsTheRequestAndTheNextCheckSendsANewOne)
{
    // A listing at 100 bytes a second, a minute long.
    auto latest = route (200, "{\"tag_name\": \"V3.1.0\", \"assets\": []}" + juce::String::repeatedString (" ", 6000));
    latest.getDynamicObject()->setProperty ("chunkSize", 100);
    latest.getDynamicObject()->setProperty ("chunkDelayMs", 1000);
    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, latest);
    FirmwareTestReleaseServer server { juce::var (routes) };
    ASSERT_TRUE (server.isRunning());

    juce::Component parent;
    parent.addAndMakeVisible (page);
    const juce::String idlePrompt = "Click 'Check for Updates' to see if a new firmware is available.";

    for (int visit = 1; visit <= 2; ++visit)
    {
        SCOPED_TRACE ("visit " + juce::String (visit));
        ASSERT_TRUE (page.prepareForOpening (versionText, settingsFor (server.getBase())));
        EXPECT_EQ (content().statusLabel.getText(), idlePrompt);

        // Pressed at once after Back, while the last visit's request may still be ending.
        click (content().checkButton);
        EXPECT_EQ (content().statusLabel.getText(), "Checking for latest firmware...");
        // Each visit's check must reach the server with a request of its own, not reuse the last
        // visit's.
        EXPECT_TRUE (pumpUntil ([&] { return server.getRequests().size() == visit; })) << "each check sends its own request";

        click (content().backButton);
        EXPECT_EQ (actions.messages.size(), visit);
    }

    // After the second Back the checker thread ends long before the listing would.
    EXPECT_TRUE (pumpUntil ([this] { return ! page.getChecker().isThreadRunning(); })) << "Back ends the request";
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // The ended request must report nothing, neither a result nor an error, so the status is left
    // as it was.
    EXPECT_EQ (content().statusLabel.getText(), "Checking for latest firmware...") << "an ended request reports nothing";
    EXPECT_EQ (server.getRequests().size(), 2);
    parent.removeChildComponent (&page);
}

TEST_F (FirmwarePageTest, ACheckStartedRightAfterBackUsesTheSettingsStoredForIt)
{
    // The first server's listing stops after its first bytes for a minute: its check is under way at Back.
    auto stalled = route (200, "{\"tag_name\": \"V3.1.0\", \"assets\": []}" + juce::String::repeatedString (" ", 6000));
    // The first server stops after 10 bytes for a minute, so its check is still under way when
    // Back is pressed.
    stalled.getDynamicObject()->setProperty ("stallAfterBytes", 10);
    stalled.getDynamicObject()->setProperty ("stallMs", 60000);
    auto* firstRoutes = new juce::DynamicObject();
    firstRoutes->setProperty (latestPath, stalled);
    FirmwareTestReleaseServer first { juce::var (firstRoutes) };

    auto* secondRoutes = new juce::DynamicObject();
    secondRoutes->setProperty (latestPath, route (200, "{\"tag_name\": \"V3.0.0\", \"assets\": [{\"name\": \"fw.hex\", "
                                                       "\"browser_download_url\": \"{base}/files/fw.hex\"}]}"));
    FirmwareTestReleaseServer second { juce::var (secondRoutes) };
    ASSERT_TRUE (first.isRunning() && second.isRunning());

    juce::Component parent;
    parent.addAndMakeVisible (page);

    ASSERT_TRUE (page.prepareForOpening (versionText, settingsFor (first.getBase())));
    click (content().checkButton);
    ASSERT_TRUE (pumpUntil ([&] { return first.getRequests().size() == 1; }));

    // Back, and at once the page opened with other settings and checked again, while the cancelled check's
    // request may still be ending.
    click (content().backButton);
    // Opened again at once with the second server; the new check must use it and not the first
    // server's settings.
    ASSERT_TRUE (page.prepareForOpening (versionText, settingsFor (second.getBase())));
    click (content().checkButton);

    EXPECT_TRUE (pumpUntil ([this] { return content().statusLabel.getText() == "You have the latest version: " + versionText; }))
        << content().statusLabel.getText();
    EXPECT_EQ (second.getRequests().size(), 1);
    // Each server sees exactly one request; the first gets none after Back.
    EXPECT_EQ (first.getRequests().size(), 1);
    parent.removeChildComponent (&page);
}

TEST_F (FirmwarePageTest, TheStatusSaysWhatIsTrueNow)
{
    // Starts with no routes; each step sets its own with setRoutes.
    FirmwareTestReleaseServer server { juce::var (new juce::DynamicObject()) };
    ASSERT_TRUE (server.isRunning());
    ASSERT_TRUE (page.prepareForOpening (versionText, settingsFor (server.getBase())));

    const auto latestVersionText = "You have the latest version: " + versionText;
    const juce::String ready = "Update downloaded and ready to install";

    struct Step
    {
        const char* label;
        const char* offered;          // the tag the server offers now
        const char* file;             // its firmware file: "ok", "slow" or "missing"
        juce::String whileDownloading; // the status while the file comes; empty: not looked at
        juce::String expected;        // the status once the page is done
    };

    const Step steps[] = {
        { "a newer release",                    "V3.1.0", "ok",      {},                         ready },
        { "the same release again",             "V3.1.0", "ok",      {},                         ready },
        { "a still newer release",              "V3.2.0", "slow",    "Update available: V3.2.0", ready },
        { "an older release",                   "V2.9.0", "ok",      {},                         latestVersionText },
        { "the installed release",              "V3.0.0", "ok",      {},                         latestVersionText },
        { "a newer release that fails to come", "V3.3.0", "missing", {},                         "Error: Download failed with HTTP status 404" },
        { "the downloaded release once more",   "V3.2.0", "ok",      {},                         ready },
    };

    int requestsSoFar = 0;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.label);
        // Whether the tag is newer decides the request count: two with the image download, one for
        // the listing alone.
        const auto newer = GiteaUpdateChecker::isVersionNewer (step.offered, versionText);

        auto* routes = new juce::DynamicObject();
        routes->setProperty (latestPath, route (200, "{\"tag_name\": \"" + juce::String (step.offered) + "\", \"assets\": "
                                                     "[{\"name\": \"fw.hex\", \"browser_download_url\": \"{base}/files/fw.hex\"}]}"));

        // A "missing" step has no image route, so the download fails with the 404 expected for it.
        if (juce::String (step.file) != "missing")
        {
            auto* file = new juce::DynamicObject();
            file->setProperty ("bodySize", 3000);

            if (juce::String (step.file) == "slow")
            {
                // 100-byte chunks 20 ms apart make the 3000 bytes take about 600 ms, long enough
                // to see the downloading status.
                file->setProperty ("chunkSize", 100);
                file->setProperty ("chunkDelayMs", 20);
            }

            routes->setProperty ("/files/fw.hex", juce::var (file));
        }

        server.setRoutes (juce::var (routes));

        // Back from local-file mode, where a download leaves the page, to check again.
        if (page.getMode() == FirmwareUpdateComponent::localFile)
            click (content().backButton);

        click (content().checkButton);
        requestsSoFar += newer ? 2 : 1;

        if (step.whileDownloading.isNotEmpty())
            EXPECT_TRUE (pumpUntil ([&]
            {
                return page.getChecker().state.load() == GiteaUpdateChecker::downloadingState
                       && content().statusLabel.getText() == step.whileDownloading;
            })) << content().statusLabel.getText();

        EXPECT_TRUE (pumpUntil ([&]
        {
            return server.getRequests().size() == requestsSoFar && ! page.getChecker().isThreadRunning()
                   && content().statusLabel.getText() == step.expected;
        })) << content().statusLabel.getText();
    }

    // A flash that fails leaves the failure in the status once its box is answered.
    ASSERT_EQ (page.getMode(), FirmwareUpdateComponent::localFile);
    device.setReportWrongCrc (true);
    click (content().startButton);
    ASSERT_TRUE (pumpUntil ([this] { return flashEnded(); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    ASSERT_EQ (boxes.boxes.size(), 1u);
    EXPECT_TRUE (boxes.boxes[0].startsWith ("Firmware Update Failed / CRC mismatch")) << boxes.boxes[0];
    // After the box is answered, the status is "Firmware Update Failed: " followed by the box's
    // message, the text after its " / ".
    EXPECT_EQ (content().statusLabel.getText(), "Firmware Update Failed: " + boxes.boxes[0].fromFirstOccurrenceOf (" / ", false, false));
}


TEST_F (FirmwarePageTest, TheTransferBarIsPolledOnlyWhileAFlashRuns)
{
    EXPECT_FALSE (content().isTimerRunning()) << "an idle page polls nothing";

    device.setProgressReports ({ 5000, 10000 });
    startWithFile (writeImage ("fw.hex", 700));
    EXPECT_TRUE (content().isTimerRunning());

    ASSERT_TRUE (pumpUntil ([this] { return flashEnded(); }));
    // One poll run by hand after the end; that poll must stop the timer and set the bar to where
    // the flash ended.
    content().timerCallback();
    EXPECT_FALSE (content().isTimerRunning());
    EXPECT_DOUBLE_EQ (content().transferValue, 1.0) << "the last poll shows where the flash ended";
}

TEST_F (FirmwarePageTest, TheTransferBarIsPolledFromTheStartBeforeTheEnginesThreadHasRun)
{
    ASSERT_TRUE (page.prepareForOpening (versionText, settingsFor ({})));
    page.setMode (FirmwareUpdateComponent::localFile);
    content().pathEditor.setText (writeImage ("fw.hex", 700).getFullPathName());

    // The page's link is held in the middle of a send, so the engine's thread, once started, stops at its
    // first look at the link: the page's first poll comes before the thread has taken the start up.
    const std::vector<juce::uint8> gate { 0x04, 99, 0, 0, 0, 1 };
    // Arms the held send for this frame and sends it on the page's link, which then stays stuck in
    // the middle of the send until release().
    heldSend.arm (HardwareFrame (gate).getMessage());
    page.getLink().sendRawMessage (gate);
    ASSERT_TRUE (heldSend.waitUntilHeld());

    click (content().startButton);
    // The first poll, run straight after Start, comes before the engine's thread has begun. It
    // must not take that flash for one that has ended.
    content().timerCallback();
    EXPECT_TRUE (page.isFlashing());
    EXPECT_TRUE (content().isTimerRunning()) << "the first poll took the flash for over";

    heldSend.release();
    ASSERT_TRUE (pumpUntil ([this] { return flashEnded(); }));
    EXPECT_EQ (boxes.boxes, std::vector<juce::String> { "Success / Firmware update completed successfully" });
}

//==============================================================================
TEST (FirmwarePageOnTheProgramsPorts, FlashRunsToItsEndWithTheStandInConsoleNamed)
{
    // The program chooses its ports once a process, so the flash runs in a fresh process of its own.
    BRISVANE_RUN_IN_FRESH_PROCESS (60)

    ::setenv ("BRISVANE_SIMULATED_CONSOLE", "Quorvella 9k:48", 1);

    // A private temporary folder holding the image and the page's application data and temporary
    // folders.
    const TempFolder temp;
    const auto image = temp.folder.getChildFile ("fw.hex");
    // Sixteen copies of one text record make up the image file.
    image.replaceWithText (juce::String::repeatedString (":10010000214601360121470136007EFE09D2190140\n", 16));

    BoxRecorder boxes;
    ActionRecorder actions;

    // As the main component builds it: its own link over the program's ports, opened by its first tick.
    FirmwareUpdateComponent page { DefaultPortSystem::get(), temp.folder.getChildFile ("appdata"), temp.folder.getChildFile ("tmp") };
    page.addActionListener (&actions);
    page.getLink().stopTimer();
    page.getLink().timerCallback();

    // Empty settings: a local-file flash needs no server.
    page.prepareForOpening (versionText, {});
    page.setMode (FirmwareUpdateComponent::localFile);
    page.getContent().pathEditor.setText (image.getFullPathName());
    page.getContent().startButton.triggerClick();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! page.isFlashing() && ! boxes.boxes.empty(); }, patientWaitMs, 10));
    EXPECT_EQ (boxes.boxes, std::vector<juce::String> { "Success / Firmware update completed successfully" });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! actions.messages.isEmpty(); }, patientWaitMs, 10));
    EXPECT_EQ (actions.messages, juce::StringArray ("BACK_TO_MIX"));
    EXPECT_EQ (page.getContent().statusLabel.getText(), "Firmware update completed successfully");
    page.removeActionListener (&actions);
}

//==============================================================================
namespace
{
    /** The first name server that /etc/resolv.conf names; empty when it names none. */
    juce::String firstNameServer()
    {
        // The first line whose trimmed text starts with nameserver gives everything after that
        // word, trimmed.
        for (auto& line : juce::StringArray::fromLines (juce::File ("/etc/resolv.conf").loadFileAsString()))
            if (line.trim().startsWith ("nameserver"))
                return line.fromFirstOccurrenceOf ("nameserver", false, false).trim();

        return {};
    }

    /** The run's side of a test that needs a name server that never answers: runs the current test again in a
        copy, in a mount namespace of its own whose /etc/resolv.conf names a loopback address where the copy
        listens and never answers, so that every lookup hangs for a minute. */
    void runInACopyWithASilentNameServer (int seconds)
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root, for an /etc/resolv.conf of the test's own";

        juce::String address;
        juce::Random random;

        for (int attempt = 0; attempt < 20 && address.isEmpty(); ++attempt)
        {
            const auto candidate = "127." + juce::String (random.nextInt ({ 1, 255 })) + "." + juce::String (random.nextInt ({ 1, 255 }))
                                   + "." + juce::String (random.nextInt ({ 2, 255 }));
            juce::DatagramSocket probe;

            if (probe.bindToPort (53, candidate))
                address = candidate;
        }

        ASSERT_TRUE (address.isNotEmpty()) << "no loopback address was free for a name server";

        // With a 30 s time-out and two tries, any lookup hangs for a minute.
        const TempFolder temp;
        const auto resolvConf = temp.folder.getChildFile ("resolv.conf");
        // A 30-second timeout and two attempts make any lookup through this server hang for a
        // minute.
        ASSERT_TRUE (resolvConf.replaceWithText ("nameserver " + address + "\noptions timeout:30 attempts:2\n", false, false, "\n"));

        // The script bind-mounts the file over /etc/resolv.conf inside the new mount namespace,
        // then execs the command that follows it, so only the copy sees that file.
        const auto script = "mount --bind '" + resolvConf.getFullPathName() + "' /etc/resolv.conf && exec \"$0\" \"$@\"";
        EXPECT_TRUE (FreshTestProcess::passesTheCurrentTest (seconds, { "/usr/bin/unshare", "-m", "/bin/sh", "-c", script.toStdString() }))
            << "the copy failed, or hung until its alarm";
    }

    /** The copy's side: the silent name server, bound where the copy's /etc/resolv.conf says. */
    bool listenAsTheSilentNameServer (juce::DatagramSocket& nameServer)
    {
        const auto address = firstNameServer();
        // Only a loopback address counts, so outside the copy, with the real resolv.conf, the
        // check fails.
        return address.startsWith ("127.") && nameServer.bindToPort (53, address);
    }

    /** The entries of a folder of /proc/self whose link target starts with the given text (every entry, when the
        text is empty). */
    int countProcEntries (const char* folder, const std::string& linkStart)
    {
        // Returns -1 when the folder cannot be opened. Entries starting with a dot are skipped.
        // readlink reads at most 255 bytes into the zeroed buffer, and rfind (linkStart, 0) tests
        // whether the target starts with linkStart.
        const auto path = std::string ("/proc/self/") + folder;
        auto* dir = ::opendir (path.c_str());
        int count = 0;

        if (dir == nullptr)
            return -1;

        while (auto* entry = ::readdir (dir))
        {
            if (entry->d_name[0] == '.')
                continue;

            char target[256] = {};
            // Task entries are folders, so readlink fails for them. Only an empty linkStart counts
            // them.
            const auto length = ::readlink ((path + "/" + entry->d_name).c_str(), target, sizeof (target) - 1);

            if (linkStart.empty() || (length > 0 && std::string (target, (size_t) length).rfind (linkStart, 0) == 0))
                ++count;
        }

        ::closedir (dir);
        return count;
    }
}

// The page goes, and the process ends, while the release server's name is still being looked up: the lookup
// is abandoned, not waited for. The copy's alarm, far shorter than the minute the lookup hangs, fails the test
// otherwise.
TEST (FirmwarePageQuit, QuittingWhileANameLookupHangsEndsLongBeforeTheLookupWould)
{
    // In the first process this reruns the test in a copy that has the silent name server and a
    // 20-second alarm; only the copy goes past this line.
    if (! FreshTestProcess::isThisOne())
        return runInACopyWithASilentNameServer (20);

    juce::DatagramSocket nameServer;
    ASSERT_TRUE (listenAsTheSilentNameServer (nameServer)) << "not the test's own /etc/resolv.conf: " << firstNameServer();

    SimulatedMidiPortSystem ports;
    const TempFolder temp;
    auto page = std::make_unique<FirmwareUpdateComponent> (ports, temp.folder.getChildFile ("appdata"), temp.folder.getChildFile ("tmp"));

    ReleaseServerSettings settings;
    // This host name has to be looked up, and the silent name server makes the lookup hang.
    settings.serverUrl = "http://releases.brisvane.invalid";
    settings.repositoryOwner = "zol";
    settings.accessToken = "0123456789abcdef0123456789abcdef01234567";
    ASSERT_TRUE (page->prepareForOpening (versionText, settings));
    page->getContent().checkButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // The lookup is under way once its first query has come.
    ASSERT_EQ (nameServer.waitUntilReady (true, patientWaitMs), 1) << "no name lookup began";
    char query[512];
    EXPECT_GT (nameServer.read (query, (int) sizeof (query), false), 0);

    // Quitting destroys the page; the process then ends, with the lookup still hanging.
    page.reset();
}

// A user who clicks Back and Check again and again while the server's name cannot be looked up: every check
// waits on the one lookup under way instead of starting another, so the threads and sockets given up with each
// check do not pile up.
TEST (FirmwarePageQuit, ChecksGivenUpWhileANameLookupHangsLeaveOneLookupBehind)
{
    if (! FreshTestProcess::isThisOne())
        return runInACopyWithASilentNameServer (60);

    juce::DatagramSocket nameServer;
    ASSERT_TRUE (listenAsTheSilentNameServer (nameServer)) << "not the test's own /etc/resolv.conf: " << firstNameServer();

    SimulatedMidiPortSystem ports;
    const TempFolder temp;
    juce::Component parent;
    auto page = std::make_unique<FirmwareUpdateComponent> (ports, temp.folder.getChildFile ("appdata"), temp.folder.getChildFile ("tmp"));
    parent.addAndMakeVisible (*page);

    ReleaseServerSettings settings;
    settings.serverUrl = "http://releases.brisvane.invalid";
    settings.repositoryOwner = "zol";
    settings.accessToken = "0123456789abcdef0123456789abcdef01234567";

    // Threads and sockets are counted before the rounds; afterwards at most three more of each may
    // remain.
    const auto threadsBefore = countProcEntries ("task", "");
    const auto socketsBefore = countProcEntries ("fd", "socket:");

    for (int round = 0; round < 50; ++round)
    {
        ASSERT_TRUE (page->prepareForOpening (versionText, settings));
        page->getContent().checkButton.triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        // Only the first round waits for a query, which proves that a lookup began.
        if (round == 0)
            ASSERT_EQ (nameServer.waitUntilReady (true, patientWaitMs), 1) << "no name lookup began";

        page->getContent().backButton.triggerClick();
        // Only 5 ms after Back, so each round overlaps the ending of the check just cancelled.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    // The checks given up end as soon as they are cancelled; only the lookup goes on, on the thread that began it.
    const auto settled = [&]
    {
        return countProcEntries ("task", "") <= threadsBefore + 3 && countProcEntries ("fd", "socket:") <= socketsBefore + 3;
    };

    // The result is ignored; the two expectations below check the counts themselves.
    pumpMessagesUntil (settled, patientWaitMs, 10);
    EXPECT_LE (countProcEntries ("task", ""), threadsBefore + 3);
    EXPECT_LE (countProcEntries ("fd", "socket:"), socketsBefore + 3);

    // Every query the name server got came from the one lookup's socket.
    std::set<int> queryPorts;
    char query[512];

    // Reads every waiting query with no wait and records each sender's port. A single port means
    // one lookup's socket sent them all.
    while (nameServer.waitUntilReady (true, 0) == 1)
    {
        juce::String sender;
        int senderPort = 0;

        if (nameServer.read (query, (int) sizeof (query), false, sender, senderPort) <= 0)
            break;

        queryPorts.insert (senderPort);
    }

    EXPECT_EQ (queryPorts.size(), 1u);

    parent.removeChildComponent (page.get());
    page.reset();
}
