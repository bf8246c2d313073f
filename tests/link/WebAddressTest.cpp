#include <gtest/gtest.h>

#include "firmware/WebAddress.h"

namespace
{
    struct AddressCase { const char* text; const char* origin; bool userInfo; bool ipAddress; };

    class WebAddressReading : public ::testing::TestWithParam<AddressCase> {};

    /** A redirect's Location read against the address that answered; an empty origin: not followed. */
    struct LocationCase { const char* base; const char* location; const char* address; };

    class WebAddressRedirects : public ::testing::TestWithParam<LocationCase> {};
}

// The origin is where the connection goes: what the token's decision and the name lookup are made on.
TEST_P (WebAddressReading, ReadsTheOriginAsTheConnectionDoes)
{
    const auto& c = GetParam();
    const auto address = WebAddress::parse (c.text);

    if (juce::String (c.origin).isEmpty())
    {
        EXPECT_FALSE (address.has_value()) << c.text << " read as " << address->getOrigin();
        return;
    }

    ASSERT_TRUE (address.has_value()) << c.text;
    EXPECT_EQ (address->getOrigin(), c.origin) << c.text;
    EXPECT_EQ (address->hasUserInfo(), c.userInfo) << c.text;
    EXPECT_EQ (address->isIpAddress(), c.ipAddress) << c.text;
    EXPECT_EQ (WebAddress::parse (address->toString())->getOrigin(), c.origin) << "written as " << address->toString();
}

INSTANTIATE_TEST_SUITE_P (Table, WebAddressReading, ::testing::Values (
    AddressCase { "http://127.0.0.1:3000@localhost:4000/files/fw.bin", "http://localhost:4000", true, false },
    AddressCase { "http://127.0.0.1/files:3000/fw.bin", "http://127.0.0.1:80", false, true },
    AddressCase { "https://gitea.example.org/api/v1?x=a:1", "https://gitea.example.org:443", false, false },
    AddressCase { "HTTPS://Gitea.Example.ORG:8443/x", "https://gitea.example.org:8443", false, false },
    AddressCase { "http://[::1]:3000/x", "http://[::1]:3000", false, true },
    AddressCase { "http://[::1]/x", "http://[::1]:80", false, true },
    AddressCase { "http://:secret@gitea.example.org/x", "http://gitea.example.org:80", true, false },
    AddressCase { "http://user@gitea.example.org/x", "http://gitea.example.org:80", true, false },
    AddressCase { "gitea.example.org/x", "http://gitea.example.org:80", false, false },
    AddressCase { "gopher://gitea.example.org/1x", "", false, false },
    AddressCase { "dict://gitea.example.org/d:x", "", false, false },
    AddressCase { "file:///etc/passwd", "", false, false },
    AddressCase { "ftp://gitea.example.org/fw.bin", "", false, false },
    AddressCase { "ftp.example.org/fw.bin", "", false, false },
    AddressCase { "http://gitea.example.org:99999/x", "", false, false },
    AddressCase { "http://gitea example.org/x", "", false, false },
    AddressCase { "", "", false, false }));

TEST_P (WebAddressRedirects, FollowOnlyToHttpAndHttps)
{
    const auto& c = GetParam();
    const auto base = WebAddress::parse (c.base);
    ASSERT_TRUE (base.has_value());
    const auto next = base->followedTo (c.location);

    if (juce::String (c.address).isEmpty())
        EXPECT_FALSE (next.has_value()) << c.location << " followed to " << next->toString();
    else
        EXPECT_EQ (next.has_value() ? next->toString() : juce::String ("nothing"), c.address) << c.location;
}

INSTANTIATE_TEST_SUITE_P (Table, WebAddressRedirects, ::testing::Values (
    LocationCase { "http://a.example:3000/x/y", "/z", "http://a.example:3000/z" },
    LocationCase { "http://a.example:3000/x/y", "../z", "http://a.example:3000/z" },
    LocationCase { "https://a.example/x", "//b.example/fw.bin", "https://b.example/fw.bin" },
    LocationCase { "http://a.example/x", "http://b.example:81/fw bin", "http://b.example:81/fw%20bin" },
    LocationCase { "http://a.example/x", "ftp://b.example/fw.bin", "" },
    LocationCase { "http://a.example/x", "file:///etc/passwd", "" }));
