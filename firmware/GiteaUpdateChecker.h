#pragma once

#include <juce_events/juce_events.h>

#include <atomic>

class ReleaseServerSettings;

/**
    Finds the newest firmware release on a Gitea server, decides whether it is newer than the running
    version, and downloads its firmware file into the folder "AppUpdates" of the temporary folder.

    Each start runs one task, a check or a download, on "GiteaUpdateCheckerThread"; every change of state
    is announced with a change message. The owner writes the settings and starts tasks on the message thread
    while the thread is not running, and reads the results after a change message.

    Neither answer is read without bound: a listing stops at ReleaseListing::maxSize and a firmware file at
    FirmwareProtocol::maxImageSize, each refused with an error that says so, so that a broken or hostile
    server can fill neither memory nor disk.

    The access token is sent only in the "Authorization" header and only to the scheme, host and port of
    the configured server URL; it never goes into a URL, an error message or a log.
*/
class GiteaUpdateChecker : public juce::Thread,
                           public juce::ChangeBroadcaster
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

    /** Creates the checker; the folder "AppUpdates" is created inside the given temporary folder. */
    explicit GiteaUpdateChecker (const juce::File& temporaryFolder = juce::File::getSpecialLocation (juce::File::tempDirectory));

    /** Stops the thread, waiting up to 5000 ms. */
    ~GiteaUpdateChecker() override;

    /** Takes the server URL (without a trailing "/"), the repository owner and the access token. */
    void applySettings (const ReleaseServerSettings& settings);

    /** Starts a check, unless one task is already running; without a server URL or repository it fails at once. */
    void startCheck();

    /** Starts downloading the asset the last check found, unless a task is running or there is none. */
    void startDownload();

    /** The server URL + "/api/v1" + path. */
    juce::URL createGiteaApiUrl (const juce::String& path) const;

    /** The folder downloads go to. */
    juce::File getDownloadFolder() const;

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

    /** Time-out of each request: connecting, and any stretch with less than 100 bytes per second. */
    int requestTimeoutMs = 4000;

    juce::String latestVersion;
    juce::String downloadUrl;
    juce::String assetName;
    bool updateAvailable = false;
    juce::File downloadedFile;

    std::atomic<int> state { idleState };
    juce::String errorMessage;

    bool checkTask = false;
    bool downloadTask = false;

    //==============================================================================
    /** Runs the pending task. */
    void run() override;

private:
    void performCheck();
    void performDownload();
    void fail (const juce::String& message);
    void setStateAndNotify (State newState);

    /** Opens a GET request, following up to five redirects by itself so that the token never leaves the
        configured server. Returns null when no connection could be made; otherwise statusCode holds the status. */
    std::unique_ptr<juce::WebInputStream> openRequest (juce::URL url, const juce::String& extraHeaders, int& statusCode) const;

    bool isOnConfiguredServer (const juce::URL& url) const;

    const juce::File downloadFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GiteaUpdateChecker)
};
