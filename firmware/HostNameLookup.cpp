/*
 * Shares one getaddrinfo call per lower-cased host name among every caller that asks while it
 * runs. The first caller adds a Lookup to the process-wide table and resolves the name on its own
 * thread. It then removes the entry, stores the addresses and wakes each joined caller. A joined
 * caller waits on its own condition variable until the lookup is done or its stopWaiting holds,
 * then removes itself.
 */
#include "firmware/HostNameLookup.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include <netdb.h>
#include <sys/socket.h>

namespace
{
    /** One lookup under way and whoever waits for it. */
    struct Lookup
    {
        std::mutex lock;
        // The leader notifies each waiter while holding that waiter's mutex, so a notification
        // cannot fall between the waiter's predicate check and its wait.
        std::vector<std::pair<std::mutex*, std::condition_variable*>> waiters;
        juce::StringArray addresses;
        std::atomic<bool> done { false };
    };

    struct LookupsUnderWay
    {
        std::mutex lock;
        std::map<juce::String, std::shared_ptr<Lookup>> byHost;
    };

    /** Never destroyed: a lookup may still be under way on a detached thread while the process ends. */
    LookupsUnderWay& getLookupsUnderWay()
    {
        static auto* lookups = new LookupsUnderWay();
        return *lookups;
    }

    juce::StringArray lookUp (const juce::String& host)
    {
        addrinfo hints {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        juce::StringArray addresses;

        if (::getaddrinfo (host.toRawUTF8(), nullptr, &hints, &found) != 0)
            return addresses;

        for (auto* entry = found; entry != nullptr; entry = entry->ai_next)
        {
            char text[NI_MAXHOST] = {};

            if ((entry->ai_family == AF_INET || entry->ai_family == AF_INET6)
                && ::getnameinfo (entry->ai_addr, entry->ai_addrlen, text, sizeof (text), nullptr, 0, NI_NUMERICHOST) == 0)
                addresses.addIfNotAlreadyThere (juce::String (text));
        }

        ::freeaddrinfo (found);
        return addresses;
    }
}

std::optional<juce::StringArray> HostNameLookup::find (const juce::String& host, std::mutex& lock, std::condition_variable& changed,
                                                       const std::function<bool()>& stopWaiting)
{
    auto& underWay = getLookupsUnderWay();
    // Keying by the lower-cased name lets "Example.COM" join a lookup of "example.com"; the leader
    // resolves that lower-cased form.
    const auto key = host.toLowerCase();
    std::shared_ptr<Lookup> lookup;
    bool leads = false;

    {
        const std::lock_guard<std::mutex> sl (underWay.lock);
        auto& entry = underWay.byHost[key];

        if (entry == nullptr)
        {
            entry = std::make_shared<Lookup>();
            leads = true;
        }
        else
        {
            // Joining while the table lock is held means either the leader will see this waiter,
            // or the entry is already gone and this caller leads a new lookup.
            const std::lock_guard<std::mutex> waitersLock (entry->lock);
            entry->waiters.emplace_back (&lock, &changed);
        }

        lookup = entry;
    }

    if (leads)
    {
        auto addresses = lookUp (key);

        {
            const std::lock_guard<std::mutex> sl (underWay.lock);
            underWay.byHost.erase (key);
        }

        // Nobody joins once the lookup has left the table: the waiters are all known here.
        const std::lock_guard<std::mutex> sl (lookup->lock);
        lookup->addresses = addresses;
        lookup->done = true;

        for (auto& waiter : lookup->waiters)
        {
            const std::lock_guard<std::mutex> waiterLock (*waiter.first);
            waiter.second->notify_all();
        }

        return addresses;
    }

    {
        std::unique_lock<std::mutex> sl (lock);
        changed.wait (sl, [&] { return lookup->done.load() || stopWaiting(); });
    }

    const std::lock_guard<std::mutex> sl (lookup->lock);
    // The pair was added on joining, so find locates it; removing it keeps the leader from
    // notifying a condition variable the caller may destroy after returning.
    lookup->waiters.erase (std::find (lookup->waiters.begin(), lookup->waiters.end(), std::make_pair (&lock, &changed)));

    // The flag is still false only when stopWaiting ended the wait; the empty optional then
    // differs from an empty array, which means an unknown name.
    if (! lookup->done)
        return {};

    return lookup->addresses;
}
