/*
 * Wraps another MidiPortSystem, passing its port lists and opened inputs straight through and
 * wrapping each opened output so that a watch function is called with every message just before
 * that output sends it. A test uses it to act at the exact moment a message leaves for the
 * console, on the thread doing the sending.
 */
#pragma once

#include "link/MidiPortSystem.h"

#include <functional>
#include <memory>

/** The stand-in console's ports, with a call made on the link's sending thread as each message is
    about to reach the console, while the link's sender holds its queue. */
class WatchedPorts  : public MidiPortSystem
{
public:
    using Watch = std::function<void (const juce::MidiMessage&)>;

    WatchedPorts (MidiPortSystem& portsToWatch, Watch watchToCall)
        : watched (portsToWatch), watch (std::move (watchToCall)) {}

    juce::Array<MidiPortInfo> getAvailableInputs() override     { return watched.getAvailableInputs(); }
    juce::Array<MidiPortInfo> getAvailableOutputs() override    { return watched.getAvailableOutputs(); }

    std::unique_ptr<MidiPortInput> openInput (const juce::String& identifier, MidiPortInputCallback* callback) override
    {
        return watched.openInput (identifier, callback);
    }

    std::unique_ptr<MidiPortOutput> openOutput (const juce::String& identifier) override
    {
        auto output = watched.openOutput (identifier);
        /* A failed open stays null, so callers see the same failure as from the wrapped ports. */
        return output == nullptr ? nullptr : std::make_unique<WatchedOutput> (std::move (output), watch);
    }

private:
    struct WatchedOutput  : public MidiPortOutput
    {
        WatchedOutput (std::unique_ptr<MidiPortOutput> out, Watch w) : output (std::move (out)), watch (std::move (w)) {}

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            /* Called before forwarding, so the watch runs before the console can receive the
               message, on the thread calling sendMessageNow. */
            watch (message);
            output->sendMessageNow (message);
        }

        juce::String getName() const override           { return output->getName(); }
        juce::String getIdentifier() const override     { return output->getIdentifier(); }

        std::unique_ptr<MidiPortOutput> output;
        /* Each output holds its own copy of the watch, taken when it was opened. */
        const Watch watch;
    };

    MidiPortSystem& watched;
    const Watch watch;
};
