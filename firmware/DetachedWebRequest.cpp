#include "firmware/DetachedWebRequest.h"
#include "firmware/HostNameLookup.h"

#include <arpa/inet.h>

#include <curl/curl.h>

#include <cmath>
#include <map>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
    // How far the request's thread may run ahead of the reader: past it, the thread stops taking bytes from the
    // connection until the reader has taken what came, and the server is held back by the connection itself.
    constexpr size_t maxReadAhead = 256 * 1024;

    bool isIpAddress (const juce::String& host)
    {
        unsigned char binary[16];
        return ::inet_pton (AF_INET, host.toRawUTF8(), binary) == 1 || ::inet_pton (AF_INET6, host.toRawUTF8(), binary) == 1;
    }

    void initialiseHttpLayerOnce()
    {
        static std::once_flag once;
        std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
    }
}

//==============================================================================
/** One exchange of the request with one address: a GET whose answer is either read into the request or, for a
    redirect that is to be followed, left unread. Runs on the request's thread alone. */
class DetachedWebRequest::Transfer
{
public:
    Transfer (DetachedWebRequest& owner, bool followsRedirects) : request (owner), mayRedirect (followsRedirects) {}

    ~Transfer()
    {
        if (multi != nullptr)
        {
            {
                const std::lock_guard<std::mutex> sl (request.lock);
                request.wakeable = nullptr;
            }

            if (easy != nullptr)
                curl_multi_remove_handle (multi, easy);

            curl_multi_cleanup (multi);
        }

        if (easy != nullptr)
            curl_easy_cleanup (easy);

        curl_slist_free_all (headerList);
        curl_slist_free_all (resolveList);
    }

    /** Runs the exchange to its end, or until the request is cancelled. False when no transfer could be set up.
        knownAddresses holds "host:port:address,address" for each name already looked up. */
    bool perform (const WebAddress& address, const juce::StringArray& headers, const juce::StringArray& knownAddresses,
                  const WebProxy::Choice& proxy)
    {
        easy = curl_easy_init();
        multi = curl_multi_init();

        if (easy == nullptr || multi == nullptr)
            return false;

        for (auto& line : headers)
            headerList = curl_slist_append (headerList, line.toRawUTF8());

        // The addresses already found: the HTTP layer looks those names up no more.
        for (auto& entry : knownAddresses)
            resolveList = curl_slist_append (resolveList, entry.toRawUTF8());

        // The proxy chosen here, and no other: the layer's own reading of the environment is switched off by
        // naming the proxy (or none) and an empty exception list. The request's own headers go to the server
        // alone, inside the tunnel for an https address, never into the proxy's CONNECT; and the proxy's
        // answer to the CONNECT is not taken for the server's.
        const auto proxyUrl = proxy.useProxy ? proxy.url : juce::String();

        const auto userAgent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;

        // No connection time-out and no floor on the speed of the HTTP layer's own: the reader's deadlines end
        // a request, however slowly its answer comes. Redirects are the request's to follow, not the layer's.
        const auto ok = curl_easy_setopt (easy, CURLOPT_URL, address.toString().toRawUTF8()) == CURLE_OK
                     && curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK
                     && curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
                     && curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                     && curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK
                     && curl_easy_setopt (easy, CURLOPT_HTTPHEADER, headerList) == CURLE_OK
                     && curl_easy_setopt (easy, CURLOPT_RESOLVE, resolveList) == CURLE_OK
                     && curl_easy_setopt (easy, CURLOPT_PROXY, proxyUrl.toRawUTF8()) == CURLE_OK
                     && curl_easy_setopt (easy, CURLOPT_NOPROXY, "") == CURLE_OK
                     && curl_easy_setopt (easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE) == CURLE_OK
                     && curl_easy_setopt (easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK
                     && curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, headerReceived) == CURLE_OK
                     && curl_easy_setopt (easy, CURLOPT_HEADERDATA, this) == CURLE_OK
                     && curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, bodyReceived) == CURLE_OK
                     && curl_easy_setopt (easy, CURLOPT_WRITEDATA, this) == CURLE_OK
                     && curl_multi_add_handle (multi, easy) == CURLM_OK;

        if (! ok)
            return false;

        {
            const std::lock_guard<std::mutex> sl (request.lock);

            if (request.cancelled)
                return true;

            request.wakeable = multi;
        }

        for (;;)
        {
            {
                std::unique_lock<std::mutex> sl (request.lock);
                request.changed.wait (sl, [this] { return request.cancelled || request.pending.getSize() < maxReadAhead; });

                if (request.cancelled)
                    return true;
            }

            int running = 0;

            if (curl_multi_perform (multi, &running) != CURLM_OK)
                break;

            if (running == 0)
                break;

            // Wakes for the connection, for the layer's own timers, and for a cancel (curl_multi_wakeup).
            if (curl_multi_poll (multi, nullptr, 0, 1000, nullptr) != CURLM_OK)
                break;
        }

        int queued = 0;

        while (auto* message = curl_multi_info_read (multi, &queued))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                result = message->data.result;

        return true;
    }

    /** Set once the headers of a redirect to follow have come. */
    bool isRedirect() const noexcept            { return redirecting; }
    const juce::String& getLocation() const     { return location; }

    /** True once the answer (not a redirect's) has been handed to the request. */
    bool hasAnswered() const noexcept           { return answered; }

    /** How the transfer ended. */
    CURLcode getResult() const noexcept         { return result; }

    juce::int64 getBytesReceived() const noexcept { return received; }

private:
    static size_t headerReceived (char* data, size_t size, size_t count, void* userData)
    {
        auto& transfer = *static_cast<Transfer*> (userData);
        const auto length = size * count;

        // Only the blank line that ends a response's headers matters here, and only the first one after the
        // headers of the real answer: the trailers of a chunked body end with one too.
        const auto endsHeaders = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');

        if (transfer.answered || transfer.redirecting)
            return length;

        if (! endsHeaders)
        {
            // The first Location counts, as the HTTP layer itself reads one.
            const auto line = juce::String::fromUTF8 (data, (int) length);

            if (line.startsWithIgnoreCase ("location:") && transfer.location.isEmpty())
                transfer.location = line.fromFirstOccurrenceOf (":", false, false).trim();

            return length;
        }

        long code = 0;
        curl_easy_getinfo (transfer.easy, CURLINFO_RESPONSE_CODE, &code);

        // An interim answer (100 Continue) is followed by the real one.
        if (code < 200)
            return length;

        if (transfer.mayRedirect && code >= 300 && code < 400 && transfer.location.isNotEmpty())
        {
            transfer.redirecting = true;
            return length;
        }

        curl_off_t announced = -1;

        if (curl_easy_getinfo (transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK)
            announced = -1;

        auto& request = transfer.request;
        const std::lock_guard<std::mutex> sl (request.lock);
        request.statusCode = (int) code;
        request.totalLength = announced >= 0 ? (juce::int64) announced : -1;
        request.answered = true;
        transfer.answered = true;
        request.changed.notify_all();
        return length;
    }

    static size_t bodyReceived (char* data, size_t size, size_t count, void* userData)
    {
        auto& transfer = *static_cast<Transfer*> (userData);
        const auto length = size * count;

        // A redirect's own body is not wanted: ending the transfer here saves reading it.
        if (transfer.redirecting || ! transfer.answered)
            return 0;

        auto& request = transfer.request;
        const std::lock_guard<std::mutex> sl (request.lock);

        if (request.cancelled)
            return 0;

        request.pending.append (data, length);
        transfer.received += (juce::int64) length;
        request.changed.notify_all();
        return length;
    }

    DetachedWebRequest& request;
    const bool mayRedirect;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headerList = nullptr;
    curl_slist* resolveList = nullptr;
    bool redirecting = false;
    bool answered = false;
    juce::String location;
    juce::int64 received = 0;
    CURLcode result = CURLE_OK;
};

//==============================================================================
std::shared_ptr<DetachedWebRequest> DetachedWebRequest::start (const WebAddress& address, const Headers& headers, int numRedirectsToFollow,
                                                               const WebProxy::Environment& proxies)
{
    initialiseHttpLayerOnce();
    auto request = std::make_shared<DetachedWebRequest>();

    try
    {
        std::thread (run, request, address, headers, numRedirectsToFollow, proxies).detach();
    }
    catch (const std::system_error&)
    {
        return {};
    }

    return request;
}

void DetachedWebRequest::run (std::shared_ptr<DetachedWebRequest> request, WebAddress address, Headers headers, int numRedirectsToFollow,
                              WebProxy::Environment proxies)
{
    // Each name is looked up once for the whole request, whichever of its redirects leads back to it.
    std::map<juce::String, juce::StringArray> found;

    // The addresses of a name, as "host:port:address,address" for the HTTP layer; nothing when the request was
    // cancelled during the lookup, an empty text when the name is not known.
    const auto lookUp = [&] (const juce::String& host, int port) -> std::optional<juce::String>
    {
        if (found.count (host) == 0)
        {
            const auto result = HostNameLookup::find (host, request->lock, request->changed, [&request] { return request->cancelled; });

            if (! result)
                return {};

            found[host] = *result;
        }

        juce::StringArray bracketed;

        for (auto& a : found[host])
            bracketed.add (a.containsChar (':') ? "[" + a + "]" : a);

        if (bracketed.isEmpty())
            return juce::String();

        return host + ":" + juce::String (port) + ":" + bracketed.joinIntoString (",");
    };

    for (int redirectsLeft = numRedirectsToFollow;; --redirectsLeft)
    {
        // Behind a proxy the program looks up the proxy's name, and the address's own only when the proxy
        // leaves that to it: where only the proxy can find names, the address's is the proxy's to find.
        const auto proxy = WebProxy::choose (proxies, address);

        if (proxy.useProxy && ! proxy.usable)
            return request->endWithoutAnswer (false);

        std::vector<std::pair<juce::String, int>> names;

        if (proxy.useProxy && ! isIpAddress (proxy.host))
            names.emplace_back (proxy.host, proxy.port);

        if (proxy.needsLocalLookup() && ! address.isIpAddress())
            names.emplace_back (address.getHost(), address.getPort());

        juce::StringArray knownAddresses;

        for (auto& [host, port] : names)
        {
            const auto entry = lookUp (host, port);

            if (! entry)
                return;

            if (entry->isEmpty())
                return request->endWithoutAnswer (false);

            knownAddresses.add (*entry);
        }

        auto lines = headers.everywhere;

        if (headers.privateHeader.isNotEmpty() && ! address.hasUserInfo() && address.getOrigin() == headers.privateOrigin)
            lines.add (headers.privateHeader);

        Transfer transfer (*request, redirectsLeft > 0);
        const auto performed = transfer.perform (address, lines, knownAddresses, proxy);

        {
            const std::lock_guard<std::mutex> sl (request->lock);

            if (request->cancelled)
                return;
        }

        if (performed && transfer.isRedirect())
        {
            const auto next = address.followedTo (transfer.getLocation());

            if (! next)
                return request->endWithoutAnswer (true);

            address = *next;
            continue;
        }

        if (! performed || ! transfer.hasAnswered())
            return request->endWithoutAnswer (false);

        // The layer reports a connection that failed, and an answer shorter than its Content-Length or a
        // chunked body without its last chunk, as an error; the count is checked all the same.
        const std::lock_guard<std::mutex> sl (request->lock);
        request->cut = transfer.getResult() != CURLE_OK
                        || (request->totalLength >= 0 && transfer.getBytesReceived() != request->totalLength);
        request->bodyEnded = true;
        request->changed.notify_all();
        return;
    }
}

void DetachedWebRequest::endWithoutAnswer (bool wasRefused)
{
    const std::lock_guard<std::mutex> sl (lock);
    connectFailed = ! wasRefused;
    refused = wasRefused;
    answered = true;
    changed.notify_all();
}

DetachedWebRequest::Outcome DetachedWebRequest::waitUntil (double deadline, const std::function<bool()>& done)
{
    std::unique_lock<std::mutex> sl (lock);

    for (;;)
    {
        if (cancelled)
            return Outcome::cancelled;

        if (done())
            return Outcome::ready;

        const auto remainingMs = deadline - juce::Time::getMillisecondCounterHiRes();

        if (remainingMs <= 0)
            return Outcome::timedOut;

        changed.wait_for (sl, std::chrono::milliseconds ((juce::int64) std::ceil (remainingMs)));
    }
}

DetachedWebRequest::Outcome DetachedWebRequest::waitForAnswer (double deadline)
{
    const auto outcome = waitUntil (deadline, [this] { return answered; });
    const std::lock_guard<std::mutex> sl (lock);

    if (outcome != Outcome::ready)
        return outcome;

    return connectFailed ? Outcome::failed : refused ? Outcome::refused : Outcome::ready;
}

int DetachedWebRequest::getStatusCode() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return statusCode;
}

juce::int64 DetachedWebRequest::getTotalLength() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return totalLength;
}

DetachedWebRequest::Outcome DetachedWebRequest::readMore (juce::MemoryBlock& bytes, double deadline)
{
    const auto outcome = waitUntil (deadline, [this] { return ! pending.isEmpty() || bodyEnded; });

    if (outcome != Outcome::ready)
        return outcome;

    const std::lock_guard<std::mutex> sl (lock);

    if (pending.isEmpty())
        return Outcome::ended;

    bytes.swapWith (pending);
    pending.reset();
    changed.notify_all();
    return Outcome::ready;
}

bool DetachedWebRequest::wasCut() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return cut;
}

void DetachedWebRequest::cancel()
{
    const std::lock_guard<std::mutex> sl (lock);

    if (cancelled)
        return;

    cancelled = true;
    changed.notify_all();

    // The request's thread sleeps in the HTTP layer's poll while no bytes come: this wakes it, to let go.
    if (wakeable != nullptr)
        curl_multi_wakeup (static_cast<CURLM*> (wakeable));
}
