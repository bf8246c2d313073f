#include "firmware/DetachedWebRequest.h"

#include <cmath>
#include <system_error>
#include <thread>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <netdb.h>
 #include <sys/socket.h>
#endif

namespace
{
    // Large reads: the HTTP layer moves what is left of its buffer to the front after every read. A read
    // returns once it is full or the body has ended, never with part of it.
    constexpr int readSize = 65536;

    // How far the reading thread may run ahead of the reader.
    constexpr size_t maxReadAhead = 4 * (size_t) readSize;

    /** Looks the host's name up as the HTTP layer will, and forgets the answer. */
    void lookUpHostName (const juce::String& host)
    {
       #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;

        if (::getaddrinfo (host.toRawUTF8(), nullptr, &hints, &found) == 0)
            ::freeaddrinfo (found);
       #else
        juce::ignoreUnused (host);
       #endif
    }
}

std::shared_ptr<DetachedWebRequest> DetachedWebRequest::start (const juce::URL& url, const juce::String& extraHeaders,
                                                               int numRedirectsToFollow)
{
    auto request = std::make_shared<DetachedWebRequest>();

    try
    {
        std::thread (run, request, url, extraHeaders, numRedirectsToFollow).detach();
    }
    catch (const std::system_error&)
    {
        return {};
    }

    return request;
}

void DetachedWebRequest::run (std::shared_ptr<DetachedWebRequest> request, juce::URL url, juce::String extraHeaders,
                              int numRedirectsToFollow)
{
    // A cancel of the HTTP layer made during its own name lookup waits for the lookup, holding a lock of the
    // layer's that every new request takes and that the end of the process destroys. So the name is looked up
    // here first, where a lookup that hangs holds nothing but this thread, which is then left behind; after one
    // that was answered, the HTTP layer's own lookup finds the name server answering.
    lookUpHostName (url.getDomain());

    // No connection time-out and no floor on the speed of the HTTP layer's own: the reader's deadlines end
    // a request, however slowly its answer comes.
    auto stream = std::make_shared<juce::WebInputStream> (url, false);
    stream->withExtraHeaders (extraHeaders).withNumRedirectsToFollow (numRedirectsToFollow);

    {
        const std::lock_guard<std::mutex> sl (request->lock);

        if (request->cancelled)
            return;

        request->stream = stream;
    }

    const auto connected = stream->connect (nullptr);

    {
        // The stream is asked nothing once it may be being cancelled: what it reports reads what a cancel changes.
        const std::lock_guard<std::mutex> sl (request->lock);
        const auto status = connected && ! request->cancelled ? stream->getStatusCode() : 0;

        if (status <= 0)
            request->connectFailed = true;

        request->answered = true;
        request->statusCode = status;
        request->totalLength = status > 0 ? stream->getTotalLength() : -1;
        request->changed.notify_all();

        if (status <= 0 || request->cancelled)
            return;
    }

    juce::HeapBlock<char> buffer (readSize);
    juce::int64 received = 0;

    for (;;)
    {
        {
            std::unique_lock<std::mutex> sl (request->lock);
            request->changed.wait (sl, [&] { return request->cancelled || request->pending.getSize() < maxReadAhead; });

            if (request->cancelled)
                return;
        }

        const auto bytesRead = stream->read (buffer, readSize);

        const std::lock_guard<std::mutex> sl (request->lock);

        if (bytesRead > 0)
        {
            request->pending.append (buffer, (size_t) bytesRead);
            received += bytesRead;
        }

        if (bytesRead < readSize)
        {
            // The HTTP layer reports a connection that failed, and an answer shorter than its Content-Length
            // or a chunked body without its last chunk, as an error; the count is checked all the same.
            request->cut = request->cancelled || stream->isError()
                            || (request->totalLength >= 0 && received != request->totalLength);
            request->bodyEnded = true;
        }

        request->changed.notify_all();

        if (request->bodyEnded || request->cancelled)
            return;
    }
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
    return outcome == Outcome::ready && connectFailed ? Outcome::failed : outcome;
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
    std::shared_ptr<juce::WebInputStream> toCancel;

    {
        const std::lock_guard<std::mutex> sl (lock);

        if (cancelled)
            return;

        cancelled = true;
        changed.notify_all();

        if (! bodyEnded && ! connectFailed)
            toCancel = stream.lock();
    }

    if (toCancel == nullptr)
        return;

    // Cancelling waits for a name lookup under way; whoever cancels must not.
    try
    {
        std::thread ([toCancel] { toCancel->cancel(); }).detach();
    }
    catch (const std::system_error&)
    {
        // The reading thread then ends when the HTTP layer gives up on its own.
    }
}
