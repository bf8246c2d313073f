#include "firmware/GiteaUpdateChecker.h"
#include "core/AtomicFileWriter.h"
#include "firmware/FirmwareProtocol.h"
#include "firmware/ReleaseListing.h"
#include "firmware/ReleaseServerSettings.h"

namespace
{
    constexpr int maxRedirects = 5;

    juce::String listingTooLargeMessage()
    {
        return "Release listing from Gitea server is larger than " + juce::String (ReleaseListing::maxSize / (1024 * 1024)) + " MB";
    }

    juce::String notHttpMessage (const juce::String& failure)
    {
        return failure + ": not an http or https address";
    }

    juce::URL getApiUrl (const juce::String& serverUrl, const juce::String& path)
    {
        return juce::URL (serverUrl + "/api/v1" + path);
    }

    /** The leading numbers of a version text: an optional "v" or "V", then digits separated by single dots. */
    juce::Array<juce::int64> getVersionNumbers (const juce::String& version)
    {
        juce::Array<juce::int64> numbers;
        auto p = version.getCharPointer();

        if (*p == 'v' || *p == 'V')
            ++p;

        while (juce::CharacterFunctions::isDigit (*p))
        {
            juce::int64 number = 0;

            while (juce::CharacterFunctions::isDigit (*p))
            {
                number = juce::jmin ((juce::int64) 1 << 40, number * 10 + (*p - '0'));
                ++p;
            }

            numbers.add (number);

            if (*p != '.' || ! juce::CharacterFunctions::isDigit (*(p + 1)))
                break;

            ++p;
        }

        return numbers;
    }
}

GiteaUpdateChecker::GiteaUpdateChecker (const juce::File& temporaryFolder, const juce::File& privateFallbackFolder)
    : juce::Thread ("GiteaUpdateCheckerThread"),
      downloadFolder (temporaryFolder.getChildFile ("AppUpdates")),
      fallbackFolder (privateFallbackFolder)
{
    openDownloadFolder();
    addListener (this);
}

GiteaUpdateChecker::~GiteaUpdateChecker()
{
    // The thread waits on nothing but its request, which both of these cancel: it returns as soon as it runs.
    cancel();
    stopThread (-1);
    removeListener (this);
}

void GiteaUpdateChecker::applySettings (const ReleaseServerSettings& settings)
{
    serverUrl = settings.serverUrl;

    while (serverUrl.endsWithChar ('/'))
        serverUrl = serverUrl.dropLastCharacters (1);

    repositoryOwner = settings.repositoryOwner;
    accessToken = settings.accessToken;
}

void GiteaUpdateChecker::startCheck()
{
    if (isTaskUnderWay())
        return;

    if (serverUrl.isEmpty() || repository.isEmpty())
    {
        {
            const juce::ScopedLock sl (taskLock);
            ++currentTask;
            errorMessage = "Gitea server or repository not configured";
            state = errorState;
        }

        sendChangeMessage();
        return;
    }

    startTask (Task::check, checkingState);
}

void GiteaUpdateChecker::startDownload()
{
    if (isTaskUnderWay() || downloadUrl.isEmpty())
        return;

    startTask (Task::download, downloadingState);
}

void GiteaUpdateChecker::startTask (Task task, State startState)
{
    bool runGoesOn = false;

    {
        const juce::ScopedLock sl (taskLock);
        ++currentTask;
        pendingTask = task;

        // The task keeps the settings it starts with: a run still ending a cancelled task, which takes this one
        // up, must not use what the owner wrote for the cancelled one, nor read what the owner writes later.
        pendingSettings = { serverUrl, repositoryOwner, accessToken, repository, currentVersion, downloadUrl, assetName,
                            checkDeadlineMs, downloadGraceMs, downloadFloorBytesPerSecond, WebProxy::Environment::read() };

        checkTask = task == Task::check;
        downloadTask = task == Task::download;
        state = startState;
        runGoesOn = ! threadEnding;
    }

    // A run still ending a cancelled task takes the new one up as soon as it is rid of the old. A run that found
    // nothing more to do has only to return, so waiting for it costs no more than that.
    if (! runGoesOn)
    {
        waitForThreadToExit (-1);

        {
            const juce::ScopedLock sl (taskLock);
            threadEnding = false;
        }

        startThread (juce::Thread::Priority::normal);
    }

    sendChangeMessage();
}

void GiteaUpdateChecker::cancel()
{
    {
        const juce::ScopedLock sl (taskLock);
        ++currentTask;
        pendingTask = Task::none;

        if (activeRequest != nullptr)
            activeRequest->cancel();

        if (state == idleState)
            return;

        state = idleState;
    }

    sendChangeMessage();
}

void GiteaUpdateChecker::exitSignalSent()
{
    const juce::ScopedLock sl (taskLock);

    if (activeRequest != nullptr)
        activeRequest->cancel();
}

bool GiteaUpdateChecker::isTaskUnderWay() const
{
    const juce::ScopedLock sl (taskLock);
    return pendingTask != Task::none || (! threadEnding && runningTask == currentTask);
}

juce::URL GiteaUpdateChecker::createGiteaApiUrl (const juce::String& path) const
{
    return getApiUrl (serverUrl, path);
}

juce::File GiteaUpdateChecker::getDownloadFolder() const
{
    const auto folder = openDownloadFolder();
    return folder ? folder->getPath() : juce::File();
}

std::optional<PrivateFolder> GiteaUpdateChecker::openDownloadFolder() const
{
    if (auto folder = PrivateFolder::open (downloadFolder, true))
        return folder;

    return PrivateFolder::open (fallbackFolder, true);
}

juce::File GiteaUpdateChecker::getFallbackFolder (const juce::File& applicationData)
{
    return ApplicationDataFolder::getProgramFolder (applicationData).getChildFile ("AppUpdates");
}

bool GiteaUpdateChecker::isVersionNewer (const juce::String& latest, const juce::String& current)
{
    const auto a = getVersionNumbers (latest);
    const auto b = getVersionNumbers (current);

    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
    {
        const auto x = a[i];
        const auto y = b[i];

        if (x != y)
            return x > y;
    }

    return false;
}

bool GiteaUpdateChecker::isPlainFileName (const juce::String& name)
{
    if (name.isEmpty() || name.startsWithChar ('.') || name.startsWithChar ('~'))
        return false;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '/' || *p == '\\' || *p < 0x20)
            return false;

    return true;
}

void GiteaUpdateChecker::run()
{
    for (;;)
    {
        Task task = Task::none;
        int number = 0;
        TaskSettings settings;

        {
            const juce::ScopedLock sl (taskLock);

            if (pendingTask == Task::none || threadShouldExit())
            {
                threadEnding = true;
                return;
            }

            task = pendingTask;
            pendingTask = Task::none;
            number = runningTask = currentTask;
            settings = pendingSettings;
        }

        const auto started = juce::Time::getMillisecondCounterHiRes();

        if (task == Task::check)
            performCheck (number, settings, started);
        else
            performDownload (number, settings, started);
    }
}

void GiteaUpdateChecker::performCheck (int task, const TaskSettings& settings, double started)
{
    using Outcome = DetachedWebRequest::Outcome;

    const auto url = getApiUrl (settings.serverUrl, "/repos/" + settings.repositoryOwner + "/" + settings.repository + "/releases/latest");

    if (threadShouldExit())
        return;

    const auto address = WebAddress::parse (url.toString (true));

    if (! address)
        return fail (task, notHttpMessage ("Failed to connect to Gitea server"));

    const auto request = startRequest (task, settings, *address, {});

    if (request == nullptr)
        return threadShouldExit() ? void() : fail (task, "Failed to connect to Gitea server");

    const juce::ScopeGuard release { [&] { releaseRequest (request); } };

    // Everything, from the connection to the last byte of the listing, by one deadline.
    const auto deadline = started + settings.checkDeadlineMs;
    const auto answer = request->waitForAnswer (deadline);

    if (answer == Outcome::cancelled)
        return;

    if (answer == Outcome::refused)
        return fail (task, notHttpMessage ("Failed to connect to Gitea server"));

    if (answer != Outcome::ready)
        return fail (task, "Failed to connect to Gitea server");

    const auto statusCode = request->getStatusCode();

    if (statusCode != 200)
        return fail (task, "Gitea server answered with HTTP status " + juce::String (statusCode));

    // A listing is read only up to a size no real one reaches: a broken or hostile server answering
    // without end must not take the program's memory with it.
    if (request->getTotalLength() > ReleaseListing::maxSize)
        return fail (task, listingTooLargeMessage());

    juce::MemoryOutputStream body;
    juce::MemoryBlock bytes;

    for (;;)
    {
        const auto outcome = request->readMore (bytes, deadline);

        if (outcome == Outcome::ended)
            break;

        if (outcome == Outcome::cancelled)
            return;

        // A listing that has not all come by the deadline has not come: whatever part arrived is not looked at.
        if (outcome != Outcome::ready)
            return fail (task, "Failed to connect to Gitea server");

        if (body.getDataSize() + bytes.getSize() > (size_t) ReleaseListing::maxSize)
            return fail (task, listingTooLargeMessage());

        body.write (bytes.getData(), bytes.getSize());
    }

    // Nor is one cut short: its part could even read as a whole listing.
    if (request->wasCut())
        return fail (task, "Failed to connect to Gitea server");

    const auto listing = ReleaseListing::parse (body.getData(), body.getDataSize());

    if (! listing)
        return fail (task, "Invalid response from Gitea server");

    if (listing->downloadUrl.isEmpty())
        return report (task, errorState, [&]
        {
            latestVersion = listing->tagName;
            downloadUrl = {};
            assetName = listing->assetName;
            errorMessage = "No firmware file found in the release";
        });

    const auto newer = isVersionNewer (listing->tagName, settings.currentVersion);

    report (task, newer ? updateAvailableState : upToDateState, [&]
    {
        latestVersion = listing->tagName;
        downloadUrl = listing->downloadUrl;
        assetName = listing->assetName;
        updateAvailable = newer;
        checkTask = false;
    });
}

void GiteaUpdateChecker::performDownload (int task, const TaskSettings& settings, double started)
{
    using Outcome = DetachedWebRequest::Outcome;

    if (threadShouldExit())
        return;

    if (! isPlainFileName (settings.assetName))
        return fail (task, "Invalid firmware file name from server");

    // Chosen anew for each download: the folder is held open from here on, so the image lands in the folder
    // that was checked, whatever is renamed into its path meanwhile.
    const auto folder = openDownloadFolder();

    if (! folder)
        return fail (task, "Failed to create output file");

    const auto target = folder->getPath().getChildFile (settings.assetName);

    if (! target.isAChildOf (folder->getPath()))
        return fail (task, "Invalid firmware file name from server");

    const auto floorBytesPerMs = juce::jmax (1, settings.downloadFloorBytesPerSecond) / 1000.0;
    auto deadline = started + settings.downloadGraceMs;

    // The address comes from the server's listing: only an http or https one is fetched.
    const auto address = WebAddress::parse (settings.downloadUrl);

    if (! address)
        return fail (task, notHttpMessage ("Failed to open download URL"));

    const auto request = startRequest (task, settings, *address, "Accept: application/octet-stream");

    if (request == nullptr)
        return fail (task, threadShouldExit() ? "Download interrupted" : "Failed to open download URL");

    const juce::ScopeGuard release { [&] { releaseRequest (request); } };
    const auto answer = request->waitForAnswer (deadline);

    if (answer == Outcome::failed)
        return fail (task, "Failed to open download URL");

    if (answer == Outcome::refused)
        return fail (task, notHttpMessage ("Failed to open download URL"));

    if (answer != Outcome::ready)
        return fail (task, "Download interrupted");

    const auto statusCode = request->getStatusCode();

    if (statusCode != 200)
        return fail (task, "Download failed with HTTP status " + juce::String (statusCode));

    // Nothing larger than the flasher accepts is worth the disk space or the wait.
    if (request->getTotalLength() > (juce::int64) FirmwareProtocol::maxImageSize)
        return fail (task, FirmwareProtocol::getImageTooLargeMessage());

    // The image goes through the checked writer: beside the target under a temporary name, every write
    // checked, and over the target only when complete, so an interrupted or failed download, or a full
    // disk, never leaves a partial image behind nor spoils the one downloaded before.
    AtomicFileWriter::Stream output (folder->getDescriptor(), settings.assetName);
    juce::int64 bytesWritten = 0;

    if (! output.isOpen())
        return fail (task, "Failed to create output file");

    juce::MemoryBlock bytes;
    auto outcome = Outcome::ready;

    while (outcome == Outcome::ready)
    {
        outcome = request->readMore (bytes, deadline);

        if (outcome != Outcome::ready)
            break;

        if ((juce::uint64) bytesWritten + bytes.getSize() > (juce::uint64) FirmwareProtocol::maxImageSize)
            return fail (task, FirmwareProtocol::getImageTooLargeMessage());

        if (! output.write (bytes.getData(), bytes.getSize()))
            return fail (task, "Failed to create output file");

        bytesWritten += (juce::int64) bytes.getSize();

        // Every byte buys time at the floor rate; a download that falls behind it by the grace ends.
        deadline = started + settings.downloadGraceMs + (double) bytesWritten / floorBytesPerMs;
    }

    if (outcome == Outcome::timedOut)
        return fail (task, "Download interrupted");

    if (bytesWritten == 0)
        return fail (task, "Downloaded file is empty");

    if (outcome == Outcome::cancelled)
        return fail (task, "Download interrupted");

    if (request->wasCut())
        return fail (task, "Download incomplete");

    if (! output.finish())
        return fail (task, "Failed to create output file");

    // What the writer has just checked against the bytes that came, read back from the folder nobody else can
    // write, through the descriptor held since: the image as downloaded, for whoever flashes it later. Kept only
    // once complete, so an answer too large never takes memory.
    const auto image = folder->readFile (settings.assetName, FirmwareProtocol::maxImageSize);

    if (! image || (juce::int64) image->getSize() != bytesWritten)
        return fail (task, "Downloaded file not found");

    report (task, downloadedState, [&]
    {
        downloadedFile = target;
        downloadedImage = *image;
        downloadTask = false;
    });
}

std::shared_ptr<DetachedWebRequest> GiteaUpdateChecker::startRequest (int task, const TaskSettings& settings, const WebAddress& address,
                                                                       const juce::String& extraHeader)
{
    DetachedWebRequest::Headers headers;

    if (extraHeader.isNotEmpty())
        headers.everywhere.add (extraHeader);

    // The request sends the token to the configured server alone, on every redirect too.
    const auto server = WebAddress::parse (settings.serverUrl);

    if (settings.accessToken.isNotEmpty() && server)
    {
        headers.privateHeader = "Authorization: token " + settings.accessToken;
        headers.privateOrigin = server->getOrigin();
    }

    const juce::ScopedLock sl (taskLock);

    // A task cancelled, or a thread asked to exit, before the request went out sends none.
    if (task != currentTask || threadShouldExit())
        return {};

    activeRequest = DetachedWebRequest::start (address, headers, maxRedirects, settings.proxies);
    return activeRequest;
}

void GiteaUpdateChecker::releaseRequest (const std::shared_ptr<DetachedWebRequest>& request)
{
    // A body not read to its end is not fetched on.
    request->cancel();

    const juce::ScopedLock sl (taskLock);

    if (activeRequest == request)
        activeRequest = nullptr;
}

void GiteaUpdateChecker::fail (int task, const juce::String& message)
{
    report (task, errorState, [&] { errorMessage = message; });
}

void GiteaUpdateChecker::report (int task, State newState, const std::function<void()>& writeResults)
{
    {
        const juce::ScopedLock sl (taskLock);

        if (task != currentTask)
            return;

        if (writeResults)
            writeResults();

        state = newState;
        runningTask = -1;
    }

    sendChangeMessage();
}
