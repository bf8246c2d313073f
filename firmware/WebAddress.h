#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    An http or https address, read by the HTTP layer's own parser (libcurl's URL parser, with the flags libcurl
    reads a request's address with), so that whatever the program decides about an address, where the token
    may go or which name it looks up, is decided about the place the request really goes to: a user name and
    password before an "@", a ":" in the path, IPv6 brackets and default ports all read as the connection does.
*/
class WebAddress
{
public:
    /** Reads an address; nothing when it is not one the HTTP layer could fetch, or its scheme is neither http
        nor https. */
    static std::optional<WebAddress> parse (const juce::String& text);

    /** Reads a redirect's Location, which may be relative to this address, as the HTTP layer reads one; nothing
        when it does not lead to an http or https address. */
    std::optional<WebAddress> followedTo (const juce::String& location) const;

    /** "http" or "https". */
    const juce::String& getScheme() const noexcept     { return scheme; }

    /** The host in lower case, as the connection names it: an IPv6 address without its brackets, an
        international name in its ASCII form. */
    const juce::String& getHost() const noexcept       { return host; }

    /** The port, the scheme's default when the address names none. */
    int getPort() const noexcept                       { return port; }

    /** True when the address carries a user name or a password (or an empty one, as in "http://@host/"). */
    bool hasUserInfo() const noexcept                  { return userInfo; }

    /** True when the host is an IP address rather than a name to look up. */
    bool isIpAddress() const noexcept                  { return ipAddress; }

    /** Scheme, host and port, as "scheme://host:port" (an IPv6 host in brackets). */
    juce::String getOrigin() const;

    /** The whole address as the HTTP layer writes it, which it reads back as this address. */
    const juce::String& toString() const noexcept      { return text; }

private:
    WebAddress() = default;

    /** The address a libcurl URL handle holds, if it is http or https. */
    static std::optional<WebAddress> fromParsed (void* handle);

    juce::String text, scheme, host;
    int port = 0;
    bool userInfo = false;
    bool ipAddress = false;
};
