#pragma once

#include <juce_core/juce_core.h>
#include <array>
#include <functional>
#include <mutex>
#include <vector>

/**
    The read-back of the registers that the pages show, run after the hardware's first heartbeat:
    register 70 = 0, then 124 = N for N = 10, 2, 3, 4, 5, 6, 7, 13, 23, each after the previous register
    has been reported, and 123 = 0 at the end.

    A report that never comes does not stall it: after a time-out the request is repeated a few times,
    then the read-back goes on with the next register.

    It is started from the hardware's input thread or the message thread and stepped from the input
    thread and the timer, so its state is guarded by a lock; the writes leave under that lock, in the
    order the state changes. Once stopped, as the program leaves the hardware, it sends nothing more.
*/
class ConfigRequestSequence
{
public:
    /** Sends one register write to the hardware (whole value); does nothing without a link. */
    using Sender = std::function<void (juce::uint8 reg, juce::uint32 value)>;

    static constexpr int defaultTimeoutMs = 200;
    static constexpr int defaultMaxRetries = 3;

    /** The registers read back, in order. */
    static const std::array<juce::uint8, 9> requestedRegisters;

    explicit ConfigRequestSequence (Sender sender,
                                    int timeoutMs = defaultTimeoutMs,
                                    int maxRetries = defaultMaxRetries);

    /** Starts the read-back, abandoning one under way: sends (70, 0) and the first request. */
    void start (juce::int64 nowMs);

    /** A register report: when it is the awaited one, requests the next (or ends with (123, 0)). */
    void registerReported (int reg, juce::int64 nowMs);

    /** Repeats an unanswered request after the time-out, or skips its register after the retries. */
    void checkTimeout (juce::int64 nowMs);

    /** Ends the read-back for good: once this returns, a write under way on another thread has been handed
        on and no other follows, whatever is started, reported or timed out from then on. */
    void stop();

    bool isActive() const;

    /** When checkTimeout will next act, in the milliseconds of nowMs; -1 when idle. */
    juce::int64 getTimeoutDeadline() const;

    /** The register awaited now, or -1 when idle. */
    int getAwaitedRegister() const;

private:
    void requestCurrent (juce::int64 nowMs);
    void advance (juce::int64 nowMs);

    Sender send;
    const int timeoutMs, maxRetries;

    mutable std::mutex lock;
    std::vector<juce::uint8> configRequestList;
    size_t configRequestIndex = 0;
    bool configRequestActive = false;
    bool stopped = false;
    juce::int64 lastRequestTime = 0;
    int retries = 0;

    JUCE_DECLARE_NON_COPYABLE (ConfigRequestSequence)
};
