/*
 * Turns text into a WebAddress by handing it to libcurl's URL API and reading back the parts
 * libcurl would connect with. parse and followedTo differ only in how they fill the handle, and
 * both end in fromParsed. fromParsed accepts only http and https with a non-empty host and a port
 * from 1 to 65535, and it stores the host in lower case without IPv6 brackets.
 */
#include "firmware/WebAddress.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <memory>

namespace
{
    struct UrlHandleDeleter { void operator() (CURLU* handle) const { curl_url_cleanup (handle); } };

    /** A part of the parsed address; nothing when the address has no such part. */
    std::optional<juce::String> getPart (CURLU* handle, CURLUPart part, unsigned int flags)
    {
        char* value = nullptr;

        // A failing call and a null value both give nothing, so callers cannot tell a missing part
        // from an unreadable one.
        if (curl_url_get (handle, part, &value, flags) != CURLUE_OK || value == nullptr)
            return {};

        const auto result = juce::String::fromUTF8 (value);
        curl_free (value);
        return result;
    }
}

std::optional<WebAddress> WebAddress::parse (const juce::String& text)
{
    const std::unique_ptr<CURLU, UrlHandleDeleter> handle (curl_url());

    // The flags libcurl itself reads the address of a request with, so the parts are the ones it connects to.
    if (handle == nullptr
        || curl_url_set (handle.get(), CURLUPART_URL, text.toRawUTF8(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return {};

    return fromParsed (handle.get());
}

std::optional<WebAddress> WebAddress::followedTo (const juce::String& location) const
{
    const std::unique_ptr<CURLU, UrlHandleDeleter> handle (curl_url());

    // As libcurl follows a redirect: the Location read against the address it answers, spaces and other
    // characters a URL cannot hold encoded.
    if (handle == nullptr
        || curl_url_set (handle.get(), CURLUPART_URL, text.toRawUTF8(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK
        || curl_url_set (handle.get(), CURLUPART_URL, location.toRawUTF8(),
                         CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return {};

    return fromParsed (handle.get());
}

std::optional<WebAddress> WebAddress::fromParsed (void* parsed)
{
    auto* handle = static_cast<CURLU*> (parsed);
    WebAddress address;
    const auto scheme = getPart (handle, CURLUPART_SCHEME, 0);
    // CURLU_PUNYCODE gives an international name in its ASCII form. CURLU_DEFAULT_PORT fills in
    // the scheme's port when none is written, for example 443 for https.
    const auto host = getPart (handle, CURLUPART_HOST, CURLU_PUNYCODE);
    const auto port = getPart (handle, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const auto whole = getPart (handle, CURLUPART_URL, 0);

    // All four parts must be present, and an empty host is refused as well.
    if (! scheme || ! host || ! port || ! whole || host->isEmpty())
        return {};

    address.scheme = scheme->toLowerCase();

    if (address.scheme != "http" && address.scheme != "https")
        return {};

    address.host = host->toLowerCase();

    if (address.host.startsWithChar ('['))
        address.host = address.host.substring (1).upToFirstOccurrenceOf ("]", false, false);

    address.port = port->getIntValue();
    address.text = *whole;
    // Only presence counts, so an empty user name before "@" still sets userInfo.
    address.userInfo = getPart (handle, CURLUPART_USER, 0).has_value() || getPart (handle, CURLUPART_PASSWORD, 0).has_value();

    unsigned char binary[16];
    // binary is only scratch space: the host counts as an IP address when either address family
    // reads it.
    address.ipAddress = ::inet_pton (AF_INET, address.host.toRawUTF8(), binary) == 1
                         || ::inet_pton (AF_INET6, address.host.toRawUTF8(), binary) == 1;

    // getIntValue gives 0 for text it cannot read, so an unreadable port is refused here along
    // with ports above 65535.
    if (address.port <= 0 || address.port > 65535)
        return {};

    return address;
}

juce::String WebAddress::getOrigin() const
{
    const auto bracketed = host.containsChar (':') ? "[" + host + "]" : host;
    return scheme + "://" + bracketed + ":" + juce::String (port);
}
