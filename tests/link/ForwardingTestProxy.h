#pragma once

#include "ScriptedTestServer.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

/**
    The proxy of the release checker's proxy tests: forwarding_proxy.py on 127.0.0.1, on a free port, that
    leads the host names it is given to local addresses (names the test machine itself cannot find), forwards
    http requests, tunnels CONNECTs, and records every request and every byte sent into a tunnel.
*/
class ForwardingTestProxy
{
public:
    /** hosts: name to address; refuse: answer every request with 403. */
    explicit ForwardingTestProxy (const std::map<juce::String, juce::String>& hosts, bool refuse = false)
        : server ("forwarding_proxy.py", configuration (hosts, refuse))
    {
    }

    bool isRunning() const          { return server.getPort() > 0; }
    juce::String getUrl() const     { return "http://127.0.0.1:" + juce::String (server.getPort()); }

    /** Every request so far, each an object with "method", "target" and "headers". */
    juce::Array<juce::var> getRequests() const  { return server.getRequests(); }

    /** Everything the client sent into the proxy's tunnels, as it passed through the proxy. */
    juce::MemoryBlock getTunnelBytes() const
    {
        juce::MemoryBlock bytes;
        juce::File (server.getLogFile().getFullPathName() + ".tunnel").loadFileAsData (bytes);
        return bytes;
    }

private:
    static juce::var configuration (const std::map<juce::String, juce::String>& hosts, bool refuse)
    {
        auto* names = new juce::DynamicObject();

        for (auto& [name, address] : hosts)
            names->setProperty (name, address);

        auto* config = new juce::DynamicObject();
        config->setProperty ("hosts", juce::var (names));
        config->setProperty ("refuse", refuse);
        return juce::var (config);
    }

    ScriptedTestServer server;
};

/** Sets the proxy variables of the environment for a test's lifetime, the others unset, and restores them all. */
class ScopedProxyEnvironment
{
public:
    explicit ScopedProxyEnvironment (const std::map<std::string, std::string>& values)
    {
        for (auto* name : { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY" })
        {
            const auto* value = std::getenv (name);
            saved[name] = value != nullptr ? std::optional<std::string> (value) : std::nullopt;
            ::unsetenv (name);
        }

        for (auto& [name, value] : values)
            ::setenv (name.c_str(), value.c_str(), 1);
    }

    ~ScopedProxyEnvironment()
    {
        for (auto& [name, value] : saved)
        {
            if (value)
                ::setenv (name.c_str(), value->c_str(), 1);
            else
                ::unsetenv (name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved;
};
