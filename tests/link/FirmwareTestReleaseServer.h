#pragma once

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
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("brisvane-release-server-" + juce::Uuid().toString())),
          host (address)
    {
        folder.createDirectory();
        setRoutes (routes);

        const auto script = juce::File (__FILE__).getSiblingFile ("firmware_release_server.py");
        const auto portFile = folder.getChildFile ("port");

        juce::StringArray command { "python3", script.getFullPathName(),
                                    folder.getChildFile ("config.json").getFullPathName(),
                                    portFile.getFullPathName(),
                                    getLogFile().getFullPathName(), address, juce::String (wantedPort) };

        if (process.start (command, 0))
        {
            // Waiting for another process to come up, not for a tick of our own; one that could not listen ends.
            // Python takes seconds to start on a loaded machine: the deadline only ends a server that hangs.
            const auto deadline = juce::Time::getMillisecondCounter() + 60000;

            while (! portFile.existsAsFile() && process.isRunning() && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (10);

            port = portFile.loadFileAsString().getIntValue();
        }
    }

    ~FirmwareTestReleaseServer()
    {
        process.kill();
        folder.deleteRecursively();
    }

    /** Changes the answers; requests from now on get the new ones. The file is replaced by a rename,
        so the server never reads it half written. */
    void setRoutes (const juce::var& routes)
    {
        auto* config = new juce::DynamicObject();
        config->setProperty ("routes", routes);
        folder.getChildFile ("config.json").replaceWithText (juce::JSON::toString (juce::var (config)));
    }

    bool isRunning() const                  { return port > 0; }
    int getPort() const                     { return port; }
    juce::String getBase() const            { return "http://" + host + ":" + juce::String (port); }
    juce::String getOtherHostBase() const   { return "http://localhost:" + juce::String (port); }

    /** Every request so far, each an object with "method", "path" (with its query) and "headers". */
    juce::Array<juce::var> getRequests() const
    {
        juce::Array<juce::var> requests;

        for (auto& line : juce::StringArray::fromLines (getLogFile().loadFileAsString()))
            if (line.isNotEmpty())
                requests.add (juce::JSON::parse (line));

        return requests;
    }

    /** The connections made to the server so far, whether or not an HTTP request came over them. */
    int getNumConnections() const
    {
        auto lines = juce::StringArray::fromLines (juce::File (getLogFile().getFullPathName() + ".connections").loadFileAsString());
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
    juce::File getLogFile() const { return folder.getChildFile ("requests.log"); }

    juce::File folder;
    juce::String host;
    juce::ChildProcess process;
    int port = 0;
};
