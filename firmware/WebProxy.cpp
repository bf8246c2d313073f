/*
 * Picks the proxy for a request by libcurl's environment rules in two steps. Environment::read
 * takes a snapshot of the variables, and choose applies no_proxy, then the scheme's own variable,
 * then all_proxy. When a proxy is chosen, readProxy parses its URL with libcurl's URL API to fill
 * kind, host and port. It marks the choice usable only for a known scheme, a non-empty host and a
 * port from 1 to 65535. isExcluded scans the no_proxy list token by token: it matches names by
 * suffix on label boundaries and IPv4 hosts by exact address or network prefix.
 */
#include "firmware/WebProxy.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <memory>

namespace
{
    /** A variable as the HTTP layer reads one: empty counts as unset. */
    juce::String variable (const char* name)
    {
        const auto* value = std::getenv (name);
        return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    }

    juce::String firstSet (const char* name, const char* otherwise)
    {
        const auto value = variable (name);
        // The second name is read only when the first is empty or unset, so an empty "https_proxy"
        // falls through to "HTTPS_PROXY".
        return value.isNotEmpty() || otherwise == nullptr ? value : variable (otherwise);
    }

    bool isBlank (juce::juce_wchar c) noexcept   { return c == ' ' || c == '\t'; }

    /** An IPv4 address inside a network given as an address and a prefix length; 0 bits asks for the address
        itself. */
    bool isInNetwork (const juce::String& address, const juce::String& network, int bits)
    {
        in_addr a {}, n {};

        if (bits < 0 || bits > 32
            || ::inet_pton (AF_INET, address.toRawUTF8(), &a) != 1
            || ::inet_pton (AF_INET, network.toRawUTF8(), &n) != 1)
            return false;

        // Both 0 and 32 compare the whole address. Handling 0 here also keeps the shift below from
        // reaching 32 bits.
        if (bits == 0 || bits == 32)
            return a.s_addr == n.s_addr;

        const auto mask = 0xffffffffu << (32 - bits);
        return ((ntohl (a.s_addr) ^ ntohl (n.s_addr)) & mask) == 0;
    }

    /** True when the host matches one entry of the list: the name itself or a name below it. */
    bool matchesName (juce::String token, const juce::String& name)
    {
        // A dot at either end of the entry is dropped, so ".example.com." matches exactly like
        // "example.com".
        if (token.endsWithChar ('.'))
            token = token.dropLastCharacters (1);

        if (token.startsWithChar ('.'))
            token = token.substring (1);

        const auto nameLength = name.length();
        const auto tokenLength = token.length();

        if (tokenLength == nameLength)
            return token.equalsIgnoreCase (name);

        // A shorter entry matches only at a label boundary. "b.com" matches "a.b.com" because a
        // dot precedes the suffix, but it does not match "ab.com".
        return tokenLength < nameLength
            && name[nameLength - tokenLength - 1] == '.'
            && name.substring (nameLength - tokenLength).equalsIgnoreCase (token);
    }

    struct UrlHandleDeleter { void operator() (CURLU* handle) const { curl_url_cleanup (handle); } };

    std::optional<juce::String> getPart (CURLU* handle, CURLUPart part)
    {
        char* value = nullptr;

        if (curl_url_get (handle, part, &value, 0) != CURLUE_OK || value == nullptr)
            return {};

        const auto result = juce::String::fromUTF8 (value);
        curl_free (value);
        return result;
    }

    /** Reads the proxy's address as the HTTP layer reads it: without a scheme it is an http proxy, and without
        a port it listens on 1080 (443 for an https proxy). */
    void readProxy (WebProxy::Choice& choice)
    {
        const std::unique_ptr<CURLU, UrlHandleDeleter> handle (curl_url());

        if (handle == nullptr
            || curl_url_set (handle.get(), CURLUPART_URL, choice.url.toRawUTF8(), CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME) != CURLUE_OK)
            return;

        // A missing part reads as empty text. With CURLU_GUESS_SCHEME, a proxy given as bare
        // "host:port" gets a guessed scheme instead of being refused.
        const auto scheme = getPart (handle.get(), CURLUPART_SCHEME).value_or (juce::String()).toLowerCase();
        const auto host = getPart (handle.get(), CURLUPART_HOST).value_or (juce::String());
        const auto port = getPart (handle.get(), CURLUPART_PORT);

        using Kind = WebProxy::Kind;
        // A plain "socks" scheme is taken as SOCKS4.
        const std::pair<const char*, Kind> kinds[] = { { "http", Kind::http }, { "https", Kind::https }, { "socks", Kind::socks4 },
                                                        { "socks4", Kind::socks4 }, { "socks4a", Kind::socks4a },
                                                        { "socks5", Kind::socks5 }, { "socks5h", Kind::socks5h } };
        bool known = false;

        for (auto& [name, kind] : kinds)
        {
            if (scheme == name)
            {
                choice.kind = kind;
                known = true;
            }
        }

        // An unknown scheme or an empty host returns with usable still false and with host and
        // port left unset.
        if (! known || host.isEmpty())
            return;

        choice.host = host.startsWithChar ('[') ? host.substring (1).upToFirstOccurrenceOf ("]", false, false) : host;
        choice.host = choice.host.toLowerCase();
        // Without a port, an https proxy gets 443 and every other kind, http included, gets 1080.
        choice.port = port ? port->getIntValue() : (choice.kind == Kind::https ? 443 : 1080);
        choice.usable = choice.port > 0 && choice.port <= 65535;
    }
}

WebProxy::Environment WebProxy::Environment::read()
{
    Environment environment;

    // Never "HTTP_PROXY": a web server sets it from a request's "Proxy:" header for the programs it runs.
    environment.httpProxy = variable ("http_proxy");
    environment.httpsProxy = firstSet ("https_proxy", "HTTPS_PROXY");
    environment.allProxy = firstSet ("all_proxy", "ALL_PROXY");
    environment.noProxy = firstSet ("no_proxy", "NO_PROXY");
    return environment;
}

WebProxy::Choice WebProxy::choose (const Environment& environment, const WebAddress& address)
{
    Choice choice;

    // no_proxy is checked first, so an excluded host goes direct even when every proxy variable is
    // set.
    if (isExcluded (environment.noProxy, address.getHost()))
        return choice;

    // An https address with only http_proxy set finds httpsProxy empty, falls back to all_proxy,
    // and goes direct if that is empty too.
    choice.url = address.getScheme() == "https" ? environment.httpsProxy : environment.httpProxy;

    if (choice.url.isEmpty())
        choice.url = environment.allProxy;

    if (choice.url.isEmpty())
        return choice;

    // useProxy is set before the URL is parsed. A proxy URL that cannot be read therefore gives
    // useProxy true with usable false, not a direct connection.
    choice.useProxy = true;
    readProxy (choice);
    return choice;
}

bool WebProxy::isExcluded (const juce::String& noProxy, const juce::String& host)
{
    if (noProxy.isEmpty() || host.isEmpty())
        return false;

    // Only a list that is exactly "*" excludes every host; a "*" inside a longer list is treated
    // as an ordinary entry.
    if (noProxy == "*")
        return true;

    in_addr ignored {};
    const auto isIPv4 = ::inet_pton (AF_INET, host.toRawUTF8(), &ignored) == 1;
    // A trailing dot on a name is dropped before matching, so "a.b.com." compares as "a.b.com".
    const auto name = ! isIPv4 && host.endsWithChar ('.') ? host.dropLastCharacters (1) : host;

    auto p = noProxy.getCharPointer();

    while (! p.isEmpty())
    {
        while (isBlank (*p))
            ++p;

        const auto start = p;

        // A token ends at a blank, a comma or the end of the list.
        while (! p.isEmpty() && ! isBlank (*p) && *p != ',')
            ++p;

        const juce::String token (start, p);

        if (token.isNotEmpty())
        {
            // Only an IPv4 host is compared numerically. A name or an IPv6 host is matched as text
            // against each entry.
            if (! isIPv4)
            {
                if (matchesName (token, name))
                    return true;
            }
            else
            {
                const auto network = token.upToFirstOccurrenceOf ("/", false, false);
                const auto bits = token.containsChar ('/') ? token.fromFirstOccurrenceOf ("/", false, false).getIntValue() : 0;

                if (isInNetwork (name, network, bits))
                    return true;
            }
        }

        while (isBlank (*p))
            ++p;

        // Runs of commas are skipped, and empty tokens are ignored above, so "a,,b" and "a, ,b"
        // both give two entries.
        while (*p == ',')
            ++p;
    }

    return false;
}
