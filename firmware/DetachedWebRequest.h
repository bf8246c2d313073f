#pragma once

#include <juce_core/juce_core.h>

#include "firmware/WebAddress.h"
#include "firmware/WebProxy.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

/**
    One GET request to an http or https address, run on a thread of its own that nobody ever waits for.

    Each address the request goes to, its own and those it is redirected to, goes directly or through the proxy
    the environment names for it (see WebProxy). The host the connection is made to, the address's or the
    proxy's, has its name looked up once, through HostNameLookup, before the connection is made; the HTTP layer
    (libcurl) is handed the addresses found and does not look that name up again. Behind a proxy that finds
    names itself (an HTTP or SOCKS5h proxy) the address's own name is left to the proxy: a network where only
    the proxy can find names works as it does for curl. A lookup can hang for a minute and more when a name
    server does not answer, and cannot be abandoned: the request's thread is left in it when the request is given up, and a
    request that wants a name whose lookup is under way waits on that lookup, without a lookup of its own. The
    reader waits for the answer and for the body only up to a deadline of its own and stops waiting at once
    when the request is cancelled; a request given up ends by itself, and a process that ends meanwhile does
    not wait for it.

    Nothing bounds the answer's speed but the reader's deadlines: however slowly the bytes come, they are taken.
    The body is read ahead by at most a few hundred kilobytes, so an answer without end takes no more memory.

    Redirects are followed by the request itself, each to an http or https address only. The private header
    (the release server's token) goes only with a request whose scheme, host and port are those of its origin
    and whose address carries no user name or password; every other header goes with every request. Headers go
    to the server alone, never to a proxy's CONNECT, so behind a proxy an https request carries them only inside
    its encrypted tunnel; an http request behind a proxy is the proxy's to read, its headers included.
*/
class DetachedWebRequest
{
public:
    /** What goes with the request. */
    struct Headers
    {
        juce::StringArray everywhere;     ///< header lines for every address
        juce::String privateHeader;       ///< a header line only for the origin below
        juce::String privateOrigin;       ///< WebAddress::getOrigin() of where privateHeader may go
    };

    /** Starts the request, through the proxies of the environment given (see WebProxy). Returns null when no
        thread could be started for it. */
    static std::shared_ptr<DetachedWebRequest> start (const WebAddress& address, const Headers& headers, int numRedirectsToFollow,
                                                      const WebProxy::Environment& proxies);

    /** What a wait ended with. */
    enum class Outcome
    {
        ready,      ///< what was waited for has come
        failed,     ///< no answer: no connection could be made
        refused,    ///< a redirect led to an address that is not http or https
        ended,      ///< the body has ended (see wasCut)
        timedOut,   ///< the deadline passed first
        cancelled   ///< the request was cancelled
    };

    /** Waits until the answer's status and headers have come, up to the deadline (a
        Time::getMillisecondCounterHiRes() value). */
    Outcome waitForAnswer (double deadline);

    /** The answer's HTTP status; valid once waitForAnswer() said ready. */
    int getStatusCode() const;

    /** The length the answer announced, or -1; valid once waitForAnswer() said ready. */
    juce::int64 getTotalLength() const;

    /** Waits for more of the body, up to the deadline, and hands over all of it that has come (ready), or says
        that the body has ended once every byte has been handed over. */
    Outcome readMore (juce::MemoryBlock& bytes, double deadline);

    /** After the body ended: true when it was cut short (the connection failed, or fewer bytes came than the
        answer announced), so that what came is not the whole answer. */
    bool wasCut() const;

    /** Ends the request: waits under way return cancelled, and the request's thread lets go of its connection
        at once, or as soon as a name lookup it makes has ended. Never waits; may be called from any thread, any
        number of times. */
    void cancel();

    /** Use start(). */
    DetachedWebRequest() = default;

private:
    class Transfer;

    static void run (std::shared_ptr<DetachedWebRequest> request, WebAddress address, Headers headers, int numRedirectsToFollow,
                     WebProxy::Environment proxies);

    Outcome waitUntil (double deadline, const std::function<bool()>& done);

    /** Marks the request answered without an answer, and wakes the reader. */
    void endWithoutAnswer (bool wasRefused);

    mutable std::mutex lock;
    std::condition_variable changed;

    /** The transfer under way, woken by a cancel; only the request's thread sets it. */
    void* wakeable = nullptr;

    bool cancelled = false;
    bool connectFailed = false;
    bool refused = false;
    bool answered = false;
    bool bodyEnded = false;
    bool cut = false;
    int statusCode = 0;
    juce::int64 totalLength = -1;
    juce::MemoryBlock pending;

    JUCE_DECLARE_NON_COPYABLE (DetachedWebRequest)
};
