#pragma once

#include <juce_core/juce_core.h>

#include "firmware/WebAddress.h"

#include <optional>

/**
    The proxy a request goes through, chosen from the environment exactly as the HTTP layer (libcurl 7.88)
    chooses one, so that the program goes wherever curl itself would: "http_proxy" (lower case only) for an http
    address, "https_proxy" or else "HTTPS_PROXY" for an https one, otherwise "all_proxy" or else "ALL_PROXY"; an
    empty variable counts as unset. "no_proxy" (or else "NO_PROXY") lists hosts reached directly: "*" alone for
    every host; otherwise names separated by commas or blanks, each matching itself and the names below it
    (a leading or trailing dot ignored), and, for an IPv4 address, addresses or networks ("10.0.0.0/8").

    The request hands its choice to the HTTP layer explicitly, so the layer never makes a choice of its own.
*/
class WebProxy
{
public:
    /** The proxy variables as they stood when read. */
    struct Environment
    {
        juce::String httpProxy, httpsProxy, allProxy, noProxy;

        /** Reads the variables of this process. */
        static Environment read();
    };

    /** How the proxy reaches the address's host. */
    enum class Kind
    {
        http,        ///< an HTTP proxy: forwards http requests, tunnels https ones (CONNECT)
        https,       ///< the same, spoken over TLS to the proxy
        socks4,      ///< SOCKS4: the program finds the host's address itself
        socks4a,     ///< SOCKS4a: the proxy finds the host
        socks5,      ///< SOCKS5: the program finds the host's address itself
        socks5h      ///< SOCKS5 with the host's name: the proxy finds the host
    };

    /** What choose() found. */
    struct Choice
    {
        /** False when the address is reached directly. */
        bool useProxy = false;

        /** With a proxy: false when its address cannot be read or names a scheme no proxy speaks; the HTTP layer
            would then fail the request. */
        bool usable = false;

        /** The proxy's address as the environment gives it, handed to the HTTP layer unchanged. */
        juce::String url;

        Kind kind = Kind::http;

        /** The proxy's host (an IPv6 address without brackets) and port (1080 unless given, 443 for https). */
        juce::String host;
        int port = 0;

        /** True when the program, not the proxy, must find the address's host. */
        bool needsLocalLookup() const noexcept  { return ! useProxy || kind == Kind::socks4 || kind == Kind::socks5; }
    };

    /** The proxy for a request to the address. */
    static Choice choose (const Environment& environment, const WebAddress& address);

    /** True when the no_proxy list names the host (lower case; an IPv6 address without brackets). */
    static bool isExcluded (const juce::String& noProxy, const juce::String& host);
};
