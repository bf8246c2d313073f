#pragma once

#include "ChildStartUp.h"

#include <juce_core/juce_core.h>

/**
    One of the python3 servers of the tests (firmware_release_server.py, forwarding_proxy.py), run as a child
    process in a folder of its own. The script is given its configuration file, the file it writes its port to once
    it listens, the log it writes each request to as a JSON line, and whatever arguments follow; the folder goes
    with the object, and the server with it.
*/
class ScriptedTestServer
{
public:
    /** Writes the configuration, starts the script that lies beside this file and waits until it listens
        (ChildStartUp), or has ended because it could not. */
    ScriptedTestServer (const juce::String& scriptName, const juce::var& configuration, const juce::StringArray& moreArguments = {})
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("brisvane-" + juce::File::createLegalFileName (scriptName) + "-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
        setConfiguration (configuration);

        const auto portFile = folder.getChildFile ("port");
        juce::StringArray command { "python3", juce::File (__FILE__).getSiblingFile (scriptName).getFullPathName(),
                                    getConfigurationFile().getFullPathName(), portFile.getFullPathName(),
                                    getLogFile().getFullPathName() };
        command.addArray (moreArguments);

        // The script writes the port file whole, by a rename, once it listens.
        if (process.start (command, 0)
             && ChildStartUp::waitUntilUp ([&portFile] { return portFile.existsAsFile(); }, [this] { return process.isRunning(); }))
            port = portFile.loadFileAsString().getIntValue();
    }

    ~ScriptedTestServer()
    {
        process.kill();
        folder.deleteRecursively();
    }

    /** Replaces the configuration by a rename, so the server never reads it half written; requests from now on
        get the new one. */
    void setConfiguration (const juce::var& configuration)
    {
        getConfigurationFile().replaceWithText (juce::JSON::toString (configuration));
    }

    /** The port it listens on; 0 when it did not start. */
    int getPort() const  { return port; }

    /** Every request logged so far, each a JSON object as the script describes it. */
    juce::Array<juce::var> getRequests() const
    {
        juce::Array<juce::var> requests;

        for (auto& line : juce::StringArray::fromLines (getLogFile().loadFileAsString()))
            if (line.isNotEmpty())
                requests.add (juce::JSON::parse (line));

        return requests;
    }

    /** The log the script writes each request to; it may keep more logs beside it. */
    juce::File getLogFile() const  { return folder.getChildFile ("requests.log"); }

private:
    juce::File getConfigurationFile() const  { return folder.getChildFile ("config.json"); }

    juce::File folder;
    juce::ChildProcess process;
    int port = 0;

    JUCE_DECLARE_NON_COPYABLE (ScriptedTestServer)
};
