#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

/**
    One GET request, run on threads of its own that nobody ever waits for.

    The HTTP layer can hold the thread that opens, reads, cancels or destroys a request for as long as a name
    lookup takes: a minute and more when a name server does not answer, and a cancel made during the lookup
    waits for it too. So everything that touches the request's stream happens on detached threads that share
    the request with its reader. The reader waits for the answer and for the body only up to a deadline of its
    own and stops waiting at once when the request is cancelled; a request given up ends by itself once the
    HTTP layer lets go of it, and a process that ends meanwhile does not wait for it.

    Nothing bounds the answer's speed but the reader's deadlines: however slowly the bytes come, they are taken.
    The body is read ahead by at most a few hundred kilobytes, so an answer without end takes no more memory.

    Redirects are followed by the HTTP layer, wherever the Location header stands among the answer's headers;
    curl sends a request's own Authorization header on only to the scheme, host and port of the first request.
*/
class DetachedWebRequest
{
public:
    /** Starts the request. Returns null when no thread could be started for it. */
    static std::shared_ptr<DetachedWebRequest> start (const juce::URL& url, const juce::String& extraHeaders, int numRedirectsToFollow);

    /** What a wait ended with. */
    enum class Outcome
    {
        ready,      ///< what was waited for has come
        failed,     ///< no answer: no connection could be made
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

    /** Ends the request: waits under way return cancelled, and its stream is cancelled on a thread of its own.
        Never waits; may be called from any thread, any number of times. */
    void cancel();

    /** Use start(). */
    DetachedWebRequest() = default;

private:
    static void run (std::shared_ptr<DetachedWebRequest> request, juce::URL url, juce::String extraHeaders, int numRedirectsToFollow);

    Outcome waitUntil (double deadline, const std::function<bool()>& done);

    mutable std::mutex lock;
    std::condition_variable changed;

    /** Held only by the reading thread and, while it cancels the stream, a cancelling thread, so that the stream
        is never destroyed by the request's owner (destroying it can wait for a name lookup too). */
    std::weak_ptr<juce::WebInputStream> stream;

    bool cancelled = false;
    bool connectFailed = false;
    bool answered = false;
    bool bodyEnded = false;
    bool cut = false;
    int statusCode = 0;
    juce::int64 totalLength = -1;
    juce::MemoryBlock pending;

    JUCE_DECLARE_NON_COPYABLE (DetachedWebRequest)
};
