#include "firmware/GiteaUpdateChecker.h"
#include "core/AtomicFileWriter.h"
#include "firmware/FirmwareProtocol.h"
#include "firmware/ReleaseListing.h"
#include "firmware/ReleaseServerSettings.h"

namespace
{
    constexpr int maxRedirects = 5;
    // Large reads: the HTTP layer moves what is left of its buffer to the front after every read.
    constexpr int readChunkSize = 65536;

    juce::String listingTooLargeMessage()
    {
        return "Release listing from Gitea server is larger than " + juce::String (ReleaseListing::maxSize / (1024 * 1024)) + " MB";
    }

    juce::String getOrigin (const juce::URL& url)
    {
        const auto scheme = url.getScheme().toLowerCase();
        auto port = url.getPort();

        if (port == 0)
            port = scheme == "https" ? 443 : 80;

        return scheme + "://" + url.getDomain().toLowerCase() + ":" + juce::String (port);
    }

    bool isRedirect (int statusCode)
    {
        return statusCode == 301 || statusCode == 302 || statusCode == 303 || statusCode == 307 || statusCode == 308;
    }

    juce::URL resolveLocation (const juce::URL& base, const juce::String& location)
    {
        if (location.startsWithIgnoreCase ("http://") || location.startsWithIgnoreCase ("https://"))
            return juce::URL (location);

        const auto baseText = base.toString (false);
        const auto afterScheme = baseText.indexOf ("://") + 3;
        const auto pathStart = baseText.indexOfChar (afterScheme, '/');
        const auto root = pathStart < 0 ? baseText : baseText.substring (0, pathStart);

        if (location.startsWithChar ('/'))
            return juce::URL (root + location);

        const auto lastSlash = baseText.lastIndexOfChar ('/');
        return juce::URL ((lastSlash >= afterScheme ? baseText.substring (0, lastSlash) : root) + "/" + location);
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

GiteaUpdateChecker::GiteaUpdateChecker (const juce::File& temporaryFolder)
    : juce::Thread ("GiteaUpdateCheckerThread"),
      downloadFolder (temporaryFolder.getChildFile ("AppUpdates"))
{
    if (! downloadFolder.isDirectory())
        downloadFolder.createDirectory();
}

GiteaUpdateChecker::~GiteaUpdateChecker()
{
    cancel();
    stopThread (5000);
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
        watchdog.cancelTask();

        if (state == idleState)
            return;

        state = idleState;
    }

    sendChangeMessage();
}

bool GiteaUpdateChecker::isTaskUnderWay() const
{
    const juce::ScopedLock sl (taskLock);
    return pendingTask != Task::none || (! threadEnding && runningTask == currentTask);
}

juce::URL GiteaUpdateChecker::createGiteaApiUrl (const juce::String& path) const
{
    return juce::URL (serverUrl + "/api/v1" + path);
}

juce::File GiteaUpdateChecker::getDownloadFolder() const
{
    return downloadFolder;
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

            // Begun under the lock that cancel() takes, so that a cancel meant for an earlier task never reaches this one.
            watchdog.beginTask (juce::Time::getMillisecondCounterHiRes()
                                + (task == Task::check ? checkDeadlineMs : downloadGraceMs));
        }

        if (task == Task::check)
            performCheck (number);
        else
            performDownload (number);

        watchdog.endTask();
    }
}

void GiteaUpdateChecker::performCheck (int task)
{
    const auto url = createGiteaApiUrl ("/repos/" + repositoryOwner + "/" + repository + "/releases/latest");

    if (threadShouldExit())
        return;

    int statusCode = 0;
    auto stream = openRequest (url, {}, statusCode);

    if (stream == nullptr)
        return fail (task, "Failed to connect to Gitea server");

    if (statusCode != 200)
        return fail (task, "Gitea server answered with HTTP status " + juce::String (statusCode));

    // A listing is read only up to a size no real one reaches: a broken or hostile server answering
    // without end must not take the program's memory with it.
    if (stream->getTotalLength() > ReleaseListing::maxSize)
        return fail (task, listingTooLargeMessage());

    juce::MemoryOutputStream body;
    juce::HeapBlock<char> buffer (readChunkSize);

    while (! threadShouldExit())
    {
        const auto bytesRead = stream->read (buffer, readChunkSize);

        if (bytesRead <= 0)
            break;

        if (body.getDataSize() + (size_t) bytesRead > (size_t) ReleaseListing::maxSize)
            return fail (task, listingTooLargeMessage());

        body.write (buffer, (size_t) bytesRead);
    }

    if (threadShouldExit())
        return;

    // A listing that has not all come by the deadline has not come: whatever part arrived is not looked at.
    if (watchdog.hasExpired())
        return fail (task, "Failed to connect to Gitea server");

    const auto listing = stream->isError() ? std::nullopt : ReleaseListing::parse (body.getData(), body.getDataSize());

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

    const auto newer = isVersionNewer (listing->tagName, currentVersion);

    report (task, newer ? updateAvailableState : upToDateState, [&]
    {
        latestVersion = listing->tagName;
        downloadUrl = listing->downloadUrl;
        assetName = listing->assetName;
        updateAvailable = newer;
        checkTask = false;
    });
}

void GiteaUpdateChecker::performDownload (int task)
{
    if (threadShouldExit())
        return;

    if (! isPlainFileName (assetName))
        return fail (task, "Invalid firmware file name from server");

    const auto target = downloadFolder.getChildFile (assetName);

    if (! target.isAChildOf (downloadFolder))
        return fail (task, "Invalid firmware file name from server");

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto floorBytesPerMs = juce::jmax (1, downloadFloorBytesPerSecond) / 1000.0;

    int statusCode = 0;
    auto stream = openRequest (juce::URL (downloadUrl), "Accept: application/octet-stream", statusCode);

    if (stream == nullptr)
        return fail (task, "Failed to open download URL");

    if (statusCode != 200)
        return fail (task, "Download failed with HTTP status " + juce::String (statusCode));

    // Nothing larger than the flasher accepts is worth the disk space or the wait.
    if (stream->getTotalLength() > (juce::int64) FirmwareProtocol::maxImageSize)
        return fail (task, FirmwareProtocol::getImageTooLargeMessage());

    // The image goes through the checked writer: beside the target under a temporary name, every write
    // checked, and over the target only when complete, so an interrupted or failed download, or a full
    // disk, never leaves a partial image behind nor spoils the one downloaded before.
    AtomicFileWriter::Stream output (target);
    juce::int64 bytesWritten = 0;

    if (! output.isOpen())
        return fail (task, "Failed to create output file");

    {
        juce::HeapBlock<char> buffer (readChunkSize);

        while (! threadShouldExit())
        {
            const auto bytesRead = stream->read (buffer, readChunkSize);

            if (bytesRead <= 0)
                break;

            if ((juce::uint64) (bytesWritten + bytesRead) > (juce::uint64) FirmwareProtocol::maxImageSize)
                return fail (task, FirmwareProtocol::getImageTooLargeMessage());

            if (! output.write (buffer, (size_t) bytesRead))
                return fail (task, "Failed to create output file");

            bytesWritten += bytesRead;

            // Every byte buys time at the floor rate; a download that falls behind it by the grace ends.
            watchdog.setDeadline (started + downloadGraceMs + (double) bytesWritten / floorBytesPerMs);
        }
    }

    if (watchdog.hasExpired())
        return fail (task, "Download interrupted");

    if (bytesWritten == 0)
        return fail (task, "Downloaded file is empty");

    if (threadShouldExit())
        return fail (task, "Download interrupted");

    const auto expectedLength = stream->getTotalLength();

    if (stream->isError() || (expectedLength > 0 && bytesWritten != expectedLength))
        return fail (task, "Download incomplete");

    if (! output.finish())
        return fail (task, "Failed to create output file");

    report (task, downloadedState, [&]
    {
        downloadedFile = target;
        downloadTask = false;
    });
}

RequestWatchdog::WatchedStream GiteaUpdateChecker::openRequest (juce::URL url, const juce::String& extraHeaders, int& statusCode)
{
    for (int redirects = 0;; ++redirects)
    {
        auto headers = extraHeaders;

        if (accessToken.isNotEmpty() && isOnConfiguredServer (url))
            headers << (headers.isEmpty() ? "" : "\r\n") << "Authorization: token " << accessToken;

        auto request = std::make_unique<juce::WebInputStream> (url, false);
        request->withExtraHeaders (headers)
                .withConnectionTimeout (requestTimeoutMs)
                .withNumRedirectsToFollow (0);

        auto stream = watchdog.watch (std::move (request));

        if (stream == nullptr || ! stream->connect (nullptr))
            return {};

        statusCode = stream->getStatusCode();

        if (statusCode <= 0)
            return {};

        if (! isRedirect (statusCode) || redirects >= maxRedirects)
            return stream;

        const auto location = stream->getResponseHeaders()["Location"].trim();

        if (location.isEmpty())
            return stream;

        url = resolveLocation (url, location);
    }
}

bool GiteaUpdateChecker::isOnConfiguredServer (const juce::URL& url) const
{
    return serverUrl.isNotEmpty() && getOrigin (url) == getOrigin (juce::URL (serverUrl));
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
