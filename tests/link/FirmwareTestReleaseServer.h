#pragma once

#include "ScriptedTestServer.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

/**
    The local release server of the release checker's tests: a python3 http.server script, started on
    127.0.0.1 (or another loopback address) on a free port (or a given one) with the given routes (see
    firmware_release_server.py), that records every request and counts every connection.
*/
class FirmwareTestReleaseServer
{
public:
    /** routes: a JSON object mapping a path to its answer. */
    explicit FirmwareTestReleaseServer (const juce::var& routes, const juce::String& address = "127.0.0.1", int wantedPort = 0)
        : server ("firmware_release_server.py", configuration (routes), { address, juce::String (wantedPort) }),
          host (address)
    {
    }

    /** Changes the answers; requests from now on get the new ones. */
    void setRoutes (const juce::var& routes)  { server.setConfiguration (configuration (routes)); }

    bool isRunning() const                  { return server.getPort() > 0; }
    int getPort() const                     { return server.getPort(); }
    juce::String getBase() const            { return "http://" + host + ":" + juce::String (getPort()); }
    juce::String getOtherHostBase() const   { return "http://localhost:" + juce::String (getPort()); }

    /** Every request so far, each an object with "method", "path" (with its query) and "headers". */
    juce::Array<juce::var> getRequests() const  { return server.getRequests(); }

    /** The connections made to the server so far, whether or not an HTTP request came over them. */
    int getNumConnections() const
    {
        auto lines = juce::StringArray::fromLines (juce::File (server.getLogFile().getFullPathName() + ".connections").loadFileAsString());
        lines.removeEmptyStrings();
        return lines.size();
    }

    /** A request's header value, found without regard to case; empty when absent. */
    static juce::String getHeader (const juce::var& request, const juce::String& name)
    {
        if (auto* headers = request["headers"].getDynamicObject())
            for (auto& property : headers->getProperties())
                if (property.name.toString().equalsIgnoreCase (name))
                    return property.value.toString();

        return {};
    }

    static bool hasHeader (const juce::var& request, const juce::String& name)
    {
        if (auto* headers = request["headers"].getDynamicObject())
            for (auto& property : headers->getProperties())
                if (property.name.toString().equalsIgnoreCase (name))
                    return true;

        return false;
    }

private:
    static juce::var configuration (const juce::var& routes)
    {
        auto* config = new juce::DynamicObject();
        config->setProperty ("routes", routes);
        return juce::var (config);
    }

    ScriptedTestServer server;
    juce::String host;
};
