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
    if (isThreadRunning())
        return;

    if (serverUrl.isEmpty() || repository.isEmpty())
    {
        errorMessage = "Gitea server or repository not configured";
        setStateAndNotify (errorState);
        return;
    }

    checkTask = true;
    downloadTask = false;
    setStateAndNotify (checkingState);
    startThread (juce::Thread::Priority::normal);
}

void GiteaUpdateChecker::startDownload()
{
    if (isThreadRunning() || downloadUrl.isEmpty())
        return;

    checkTask = false;
    downloadTask = true;
    setStateAndNotify (downloadingState);
    startThread (juce::Thread::Priority::normal);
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
    if (checkTask)
        performCheck();
    else if (downloadTask)
        performDownload();
}

void GiteaUpdateChecker::performCheck()
{
    const auto url = createGiteaApiUrl ("/repos/" + repositoryOwner + "/" + repository + "/releases/latest");

    if (threadShouldExit())
        return;

    int statusCode = 0;
    auto stream = openRequest (url, {}, statusCode);

    if (stream == nullptr)
        return fail ("Failed to connect to Gitea server");

    if (statusCode != 200)
        return fail ("Gitea server answered with HTTP status " + juce::String (statusCode));

    // A listing is read only up to a size no real one reaches: a broken or hostile server answering
    // without end must not take the program's memory with it.
    if (stream->getTotalLength() > ReleaseListing::maxSize)
        return fail (listingTooLargeMessage());

    juce::MemoryOutputStream body;
    juce::HeapBlock<char> buffer (readChunkSize);

    while (! threadShouldExit())
    {
        const auto bytesRead = stream->read (buffer, readChunkSize);

        if (bytesRead <= 0)
            break;

        if (body.getDataSize() + (size_t) bytesRead > (size_t) ReleaseListing::maxSize)
            return fail (listingTooLargeMessage());

        body.write (buffer, (size_t) bytesRead);
    }

    if (threadShouldExit())
        return;

    const auto listing = stream->isError() ? std::nullopt : ReleaseListing::parse (body.getData(), body.getDataSize());

    if (! listing)
        return fail ("Invalid response from Gitea server");

    latestVersion = listing->tagName;
    downloadUrl = listing->downloadUrl;
    assetName = listing->assetName;

    if (downloadUrl.isEmpty())
        return fail ("No firmware file found in the release");

    updateAvailable = isVersionNewer (latestVersion, currentVersion);
    checkTask = false;
    setStateAndNotify (updateAvailable ? updateAvailableState : upToDateState);
}

void GiteaUpdateChecker::performDownload()
{
    if (threadShouldExit())
        return;

    if (! isPlainFileName (assetName))
        return fail ("Invalid firmware file name from server");

    const auto target = downloadFolder.getChildFile (assetName);

    if (! target.isAChildOf (downloadFolder))
        return fail ("Invalid firmware file name from server");

    int statusCode = 0;
    auto stream = openRequest (juce::URL (downloadUrl), "Accept: application/octet-stream", statusCode);

    downloadedFile = target;

    if (stream == nullptr)
        return fail ("Failed to open download URL");

    if (statusCode != 200)
        return fail ("Download failed with HTTP status " + juce::String (statusCode));

    // Nothing larger than the flasher accepts is worth the disk space or the wait.
    if (stream->getTotalLength() > (juce::int64) FirmwareProtocol::maxImageSize)
        return fail (FirmwareProtocol::getImageTooLargeMessage());

    // The image goes through the checked writer: beside the target under a temporary name, every write
    // checked, and over the target only when complete, so an interrupted or failed download, or a full
    // disk, never leaves a partial image behind nor spoils the one downloaded before.
    AtomicFileWriter::Stream output (target);
    juce::int64 bytesWritten = 0;

    if (! output.isOpen())
        return fail ("Failed to create output file");

    {
        juce::HeapBlock<char> buffer (readChunkSize);

        while (! threadShouldExit())
        {
            const auto bytesRead = stream->read (buffer, readChunkSize);

            if (bytesRead <= 0)
                break;

            if ((juce::uint64) (bytesWritten + bytesRead) > (juce::uint64) FirmwareProtocol::maxImageSize)
                return fail (FirmwareProtocol::getImageTooLargeMessage());

            if (! output.write (buffer, (size_t) bytesRead))
                return fail ("Failed to create output file");

            bytesWritten += bytesRead;
        }
    }

    if (bytesWritten == 0)
        return fail ("Downloaded file is empty");

    if (threadShouldExit())
        return fail ("Download interrupted");

    const auto expectedLength = stream->getTotalLength();

    if (stream->isError() || (expectedLength > 0 && bytesWritten != expectedLength))
        return fail ("Download incomplete");

    if (! output.finish())
        return fail ("Failed to create output file");

    downloadTask = false;
    setStateAndNotify (downloadedState);
}

std::unique_ptr<juce::WebInputStream> GiteaUpdateChecker::openRequest (juce::URL url, const juce::String& extraHeaders,
                                                                       int& statusCode) const
{
    for (int redirects = 0;; ++redirects)
    {
        auto headers = extraHeaders;

        if (accessToken.isNotEmpty() && isOnConfiguredServer (url))
            headers << (headers.isEmpty() ? "" : "\r\n") << "Authorization: token " << accessToken;

        auto stream = std::make_unique<juce::WebInputStream> (url, false);
        stream->withExtraHeaders (headers)
               .withConnectionTimeout (requestTimeoutMs)
               .withNumRedirectsToFollow (0);

        if (! stream->connect (nullptr))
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

void GiteaUpdateChecker::fail (const juce::String& message)
{
    errorMessage = message;
    setStateAndNotify (errorState);
}

void GiteaUpdateChecker::setStateAndNotify (State newState)
{
    state = newState;
    sendChangeMessage();
}
