#pragma once

#include <juce_events/juce_events.h>

#include "core/ApplicationDataFolder.h"
#include "core/PrivateFolder.h"
#include "firmware/DetachedWebRequest.h"

#include <atomic>
#include <functional>
#include <memory>

class ReleaseServerSettings;

/**
    Finds the newest firmware release on a Gitea server, decides whether it is newer than the running
    version, and downloads its firmware file into the folder "AppUpdates" of the temporary folder.

    The download goes only into a folder this user alone can write (see PrivateFolder): "AppUpdates" in the
    temporary folder when it is one, or made as one; otherwise (another user made it first, others may write
    into it, it is a link) the private fallback folder given at construction. Whoever else shares the
    temporary folder can then neither swap the image nor keep the download from working. A complete image is
    also kept in memory (downloadedImage), so that what is flashed can be compared with what came.

    Each start runs one task, a check or a download, on "GiteaUpdateCheckerThread"; every change of state
    is announced with a change message. The owner writes the settings on the message thread while no task is
    under way, starts and cancels tasks there, and reads the results after a change message. A task works with
    the settings as they were when it started, whatever the owner writes afterwards.

    Whatever the server does, each task ends by a deadline of its own: a check within checkDeadlineMs, a
    download once its bytes fall behind downloadFloorBytesPerSecond by more than downloadGraceMs. A cancelled
    task ends at once and reports nothing; a task started meanwhile runs as soon as it has gone. An answer cut
    short is no answer: a listing is read only whole, and an image is kept only whole.

    The thread never waits on the network itself: each request runs detached (see DetachedWebRequest), so
    cancelling and destroying the checker never wait for a name lookup or a server that does not answer.

    Neither answer is read without bound: a listing stops at ReleaseListing::maxSize and a firmware file at
    FirmwareProtocol::maxImageSize, each refused with an error that says so, so that a broken or hostile
    server can fill neither memory nor disk.

    Only http and https addresses are fetched, and redirects are followed, up to five, to such addresses alone. The
    access token is sent only in the "Authorization" header and only with a request whose scheme, host and port,
    read as the HTTP layer reads them, are those of the configured server URL, and whose address carries no user
    name or password; it never goes into a URL, an error message or a log.
*/
class GiteaUpdateChecker : public juce::Thread,
                           public juce::ChangeBroadcaster,
                           private juce::Thread::Listener
{
public:
    /** The checker's states (2 and 6 are not used). */
    enum State
    {
        idleState            = 0,
        checkingState        = 1,
        updateAvailableState = 3,
        upToDateState        = 4,
        downloadingState     = 5,
        downloadedState      = 7,
        errorState           = 8
    };

    /** Creates the checker; the folder "AppUpdates" is created inside the given temporary folder, or the
        fallback folder when that one cannot be used. */
    explicit GiteaUpdateChecker (const juce::File& temporaryFolder = juce::File::getSpecialLocation (juce::File::tempDirectory),
                                 const juce::File& privateFallbackFolder = getFallbackFolder (ApplicationDataFolder::get()));

    /** Cancels the task under way and stops the thread, waiting for it to end (it never waits on the network). */
    ~GiteaUpdateChecker() override;

    /** Takes the server URL (without a trailing "/"), the repository owner and the access token. */
    void applySettings (const ReleaseServerSettings& settings);

    /** Starts a check, unless a task is already under way; without a server URL or repository it fails at once. */
    void startCheck();

    /** Starts downloading the asset the last check found, unless a task is under way or there is none. */
    void startDownload();

    /** Ends the task under way, and one waiting to run, without a result: its request is cancelled, the state
        goes back to idle and nothing more is reported of it. Returns at once. */
    void cancel();

    /** True from a start until the task's result is reported, unless it was cancelled. */
    bool isTaskUnderWay() const;

    /** The server URL + "/api/v1" + path. */
    juce::URL createGiteaApiUrl (const juce::String& path) const;

    /** The folder downloads go to now: "AppUpdates" in the temporary folder, or the fallback folder when that
        is not this user's alone; juce::File() when neither can be used. */
    juce::File getDownloadFolder() const;

    /** Opens the folder downloads go to (see getDownloadFolder). */
    std::optional<PrivateFolder> openDownloadFolder() const;

    /** The private fallback folder, "Brisvane"/"AppUpdates", in the given application-data folder. */
    static juce::File getFallbackFolder (const juce::File& applicationData);

    /** True when the latest version's numbers are greater than the current version's. Each text is read as
        an optional "v" or "V", then numbers separated by dots; whatever follows (a suffix, a date) is ignored,
        and missing numbers count as 0. */
    static bool isVersionNewer (const juce::String& latest, const juce::String& current);

    /** True for a name that is a plain file name: no separators, not "." or "..", no leading "." or "~". */
    static bool isPlainFileName (const juce::String& name);

    //==============================================================================
    juce::String serverUrl;
    juce::String repositoryOwner;
    juce::String accessToken;
    juce::String repository;
    juce::String currentVersion;

    /** The longest a check may take, from its start to the last byte of the listing. */
    int checkDeadlineMs = 30000;

    /** A download ends once its bytes, counted from its start, fall behind downloadFloorBytesPerSecond by more
        than this. Bytes count when their read of up to 64 kB ends, so the grace leaves room for one such read at
        the floor rate. A working connection brings an image far faster; a trickle ends soon after the grace, at
        whatever rate it comes. */
    int downloadGraceMs = 30000;
    int downloadFloorBytesPerSecond = 16 * 1024;

    juce::String latestVersion;
    juce::String downloadUrl;
    juce::String assetName;
    bool updateAvailable = false;
    juce::File downloadedFile;

    /** The bytes of the last download, as they came from the server. */
    juce::MemoryBlock downloadedImage;

    std::atomic<int> state { idleState };
    juce::String errorMessage;

    bool checkTask = false;
    bool downloadTask = false;

    //==============================================================================
    /** Runs the pending task. */
    void run() override;

private:
    enum class Task { none, check, download };

    /** What a task reads of the members the owner writes, as they were when it started. */
    struct TaskSettings
    {
        juce::String serverUrl, repositoryOwner, accessToken, repository, currentVersion, downloadUrl, assetName;
        int checkDeadlineMs = 0, downloadGraceMs = 0, downloadFloorBytesPerSecond = 0;
        WebProxy::Environment proxies;
    };

    void startTask (Task task, State startState);
    void performCheck (int task, const TaskSettings& settings, double started);
    void performDownload (int task, const TaskSettings& settings, double started);
    void fail (int task, const juce::String& message);

    /** Cancels the request under way when the thread is asked to exit. */
    void exitSignalSent() override;

    /** Publishes the result of the given task, unless it was cancelled meanwhile: the result fields and the
        state change under the task lock, so a cancelled task never overwrites what came after it. */
    void report (int task, State newState, const std::function<void()>& writeResults = {});

    /** Starts a GET request of the given task, which sends the token only to the configured server (see
        DetachedWebRequest); the request is the task's until it is released. Null when the task has ended or no
        request could be started. */
    std::shared_ptr<DetachedWebRequest> startRequest (int task, const TaskSettings& settings, const WebAddress& address,
                                                      const juce::String& extraHeader);

    /** The request is no longer used: it is cancelled unless it has ended. */
    void releaseRequest (const std::shared_ptr<DetachedWebRequest>& request);

    const juce::File downloadFolder, fallbackFolder;

    /** Guards the task bookkeeping below and every change of the results and state made by the thread. */
    juce::CriticalSection taskLock;
    Task pendingTask = Task::none;
    TaskSettings pendingSettings;

    /** The request of the task under way, which a cancel ends. */
    std::shared_ptr<DetachedWebRequest> activeRequest;

    /** Raised by every start and every cancel: a running task whose number is not the current one was cancelled. */
    int currentTask = 0;
    int runningTask = -1;

    /** Set by the thread once it has found nothing more to run and is about to end. */
    bool threadEnding = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GiteaUpdateChecker)
};
