#pragma once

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
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("brisvane-proxy-" + juce::Uuid().toString()))
    {
        folder.createDirectory();

        auto* names = new juce::DynamicObject();

        for (auto& [name, address] : hosts)
            names->setProperty (name, address);

        auto* config = new juce::DynamicObject();
        config->setProperty ("hosts", juce::var (names));
        config->setProperty ("refuse", refuse);
        folder.getChildFile ("config.json").replaceWithText (juce::JSON::toString (juce::var (config)));

        const auto script = juce::File (__FILE__).getSiblingFile ("forwarding_proxy.py");
        const auto portFile = folder.getChildFile ("port");

        if (process.start (juce::StringArray { "python3", script.getFullPathName(), folder.getChildFile ("config.json").getFullPathName(),
                                               portFile.getFullPathName(), getLogFile().getFullPathName() }, 0))
        {
            // Waiting for another process to come up, not for a tick of our own; one that could not listen ends.
            for (int i = 0; i < 1000 && ! portFile.existsAsFile() && process.isRunning(); ++i)
                juce::Thread::sleep (10);

            port = portFile.loadFileAsString().getIntValue();
        }
    }

    ~ForwardingTestProxy()
    {
        process.kill();
        folder.deleteRecursively();
    }

    bool isRunning() const          { return port > 0; }
    juce::String getUrl() const     { return "http://127.0.0.1:" + juce::String (port); }

    /** Every request so far, each an object with "method", "target" and "headers". */
    juce::Array<juce::var> getRequests() const
    {
        juce::Array<juce::var> requests;

        for (auto& line : juce::StringArray::fromLines (getLogFile().loadFileAsString()))
            if (line.isNotEmpty())
                requests.add (juce::JSON::parse (line));

        return requests;
    }

    /** Everything the client sent into the proxy's tunnels, as it passed through the proxy. */
    juce::MemoryBlock getTunnelBytes() const
    {
        juce::MemoryBlock bytes;
        juce::File (getLogFile().getFullPathName() + ".tunnel").loadFileAsData (bytes);
        return bytes;
    }

private:
    juce::File getLogFile() const { return folder.getChildFile ("requests.log"); }

    juce::File folder;
    juce::ChildProcess process;
    int port = 0;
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
