#include <gtest/gtest.h>

#include "firmware/WebProxy.h"
#include "link/ForwardingTestProxy.h"

namespace
{
    /** An environment, the address asked for, and the proxy curl 7.88 takes for it (empty: it goes directly). */
    struct ProxyCase
    {
        const char* label;
        WebProxy::Environment environment;
        const char* address;
        const char* proxy;
    };

    class WebProxyChoice : public ::testing::TestWithParam<ProxyCase> {};

    WebProxy::Environment env (const char* http, const char* https, const char* all, const char* no)
    {
        return { http, https, all, no };
    }
}

// Each case was tried with curl 7.88.1 itself, the HTTP layer of Debian 12, through a local proxy.
TEST_P (WebProxyChoice, TakesTheProxyCurlTakes)
{
    const auto& c = GetParam();
    const auto address = WebAddress::parse (c.address);
    ASSERT_TRUE (address.has_value());

    const auto choice = WebProxy::choose (c.environment, *address);
    EXPECT_EQ (choice.useProxy, juce::String (c.proxy).isNotEmpty());
    EXPECT_EQ (choice.url, juce::String (c.proxy));
}

INSTANTIATE_TEST_SUITE_P (Table, WebProxyChoice, ::testing::Values (
    ProxyCase { "HttpProxyForHttp", env ("http://p:3128", "", "", ""), "http://gitea.example/x", "http://p:3128" },
    ProxyCase { "HttpProxyNotForHttps", env ("http://p:3128", "", "", ""), "https://gitea.example/x", "" },
    ProxyCase { "HttpsProxyForHttps", env ("", "http://q:8080", "", ""), "https://gitea.example/x", "http://q:8080" },
    ProxyCase { "HttpsProxyNotForHttp", env ("", "http://q:8080", "", ""), "http://gitea.example/x", "" },
    ProxyCase { "AllProxyWhenNoOther", env ("", "", "socks5h://s:1080", ""), "http://gitea.example/x", "socks5h://s:1080" },
    ProxyCase { "SchemeProxyBeforeAll", env ("http://p:3128", "", "http://a:1", ""), "http://gitea.example/x", "http://p:3128" },
    ProxyCase { "NoProxyNamesTheHost", env ("http://p:3128", "", "", "gitea.example"), "http://gitea.example/x", "" },
    ProxyCase { "NoProxyNamesADomainAbove", env ("http://p:3128", "", "", ".example"), "http://gitea.example/x", "" },
    ProxyCase { "NoProxyTrailingDot", env ("http://p:3128", "", "", "gitea.example."), "http://gitea.example/x", "" },
    ProxyCase { "NoProxyOnlyWholeLabels", env ("http://p:3128", "", "", "tea.example"), "http://gitea.example/x", "http://p:3128" },
    ProxyCase { "NoProxyStarAlone", env ("http://p:3128", "", "", "*"), "http://gitea.example/x", "" },
    ProxyCase { "NoProxyStarInAList", env ("http://p:3128", "", "", "foo,*"), "http://gitea.example/x", "http://p:3128" },
    ProxyCase { "NoProxyBlankSeparated", env ("http://p:3128", "", "", "foo  gitea.example"), "http://gitea.example/x", "" },
    ProxyCase { "NoProxyIPv4Network", env ("http://p:3128", "", "", "127.0.0.0/8"), "http://127.0.0.1:3000/x", "" },
    ProxyCase { "NoProxyIPv4TooManyBits", env ("http://p:3128", "", "", "127.0.0.1/33"), "http://127.0.0.1:3000/x", "http://p:3128" },
    ProxyCase { "NoProxyNameIsNoAddress", env ("http://p:3128", "", "", "localhost"), "http://127.0.0.1:3000/x", "http://p:3128" },
    ProxyCase { "NoProxyIPv6AsText", env ("http://p:3128", "", "", "::1"), "http://[::1]:3000/x", "" },
    ProxyCase { "NoProxyIPv6NoNetworks", env ("http://p:3128", "", "", "::1/128"), "http://[::1]:3000/x", "http://p:3128" }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST (WebProxyEnvironment, ReadsTheVariablesAsCurlDoes)
{
    // Upper case HTTP_PROXY is never read; an empty lower case variable counts as unset.
    const ScopedProxyEnvironment variables ({ { "HTTP_PROXY", "http://upper:1" }, { "https_proxy", "" },
                                              { "HTTPS_PROXY", "http://secure:2" }, { "all_proxy", "http://all:3" },
                                              { "ALL_PROXY", "http://ALL:4" }, { "NO_PROXY", "example.org" } });

    const auto environment = WebProxy::Environment::read();
    EXPECT_EQ (environment.httpProxy, "");
    EXPECT_EQ (environment.httpsProxy, "http://secure:2");
    EXPECT_EQ (environment.allProxy, "http://all:3");
    EXPECT_EQ (environment.noProxy, "example.org");
}

// The program finds the proxy's own name; only a SOCKS4 or SOCKS5 proxy leaves the address's name to it too.
TEST (WebProxyAddress, ReadsHostPortAndWhoFindsTheName)
{
    struct Case { const char* url; const char* host; int port; bool localLookup; bool usable; };

    for (auto& c : { Case { "proxy.lan", "proxy.lan", 1080, false, true },
                     Case { "http://proxy.lan:3128", "proxy.lan", 3128, false, true },
                     Case { "https://proxy.lan", "proxy.lan", 443, false, true },
                     Case { "socks5://[::1]:9050", "::1", 9050, true, true },
                     Case { "socks4://10.0.0.1:1080", "10.0.0.1", 1080, true, true },
                     Case { "socks5h://proxy.lan:1080", "proxy.lan", 1080, false, true },
                     Case { "ftp://proxy.lan:21", "", 0, false, false } })
    {
        const auto choice = WebProxy::choose (env ("", "", c.url, ""), *WebAddress::parse ("http://gitea.example/x"));
        EXPECT_TRUE (choice.useProxy) << c.url;
        EXPECT_EQ (choice.usable, c.usable) << c.url;

        if (! c.usable)
            continue;

        EXPECT_EQ (choice.host, juce::String (c.host)) << c.url;
        EXPECT_EQ (choice.port, c.port) << c.url;
        EXPECT_EQ (choice.needsLocalLookup(), c.localLookup) << c.url;
    }
}
