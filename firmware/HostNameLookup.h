#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

/**
    Looks host names up for the release checker's requests, never more than one lookup of a name at a time.

    A lookup cannot be abandoned: getaddrinfo returns only once the name server answers or the resolver's own
    time-outs have run out, which with a name server that never answers takes a minute and more, holding a
    thread and a socket all along. So a request that wants a name whose lookup is under way joins that lookup
    instead of starting another, and waits on it only for as long as it wants to: however often a check is
    started and given up meanwhile, one thread and one socket wait on the name server for that name.
*/
class HostNameLookup
{
public:
    /**
        The addresses of the host (numeric, IPv6 without brackets); empty when the name is not known.

        When no lookup of the name is under way, it is looked up on the calling thread, which then cannot stop
        before the lookup ends. Otherwise the caller waits for the lookup under way to end, on its own condition
        variable, until stopWaiting() (called with lock held) is true: nothing is returned then. Whoever makes
        stopWaiting() true must notify changed while holding lock.
    */
    static std::optional<juce::StringArray> find (const juce::String& host, std::mutex& lock, std::condition_variable& changed,
                                                  const std::function<bool()>& stopWaiting);
};
