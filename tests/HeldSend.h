#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

/**
    Holds the link's sending thread in the middle of sending one chosen message (the link's send queue stays
    locked meanwhile) until the test lets it go: a thread the machine has not run, at a moment the test picks.
    Call holdIf() from the port's send; every other message goes through.
*/
class HeldSend
{
public:
    /** Lets a thread still held go, so that nothing waits on a test that has ended. */
    ~HeldSend()   { release(); }

    /** The next send of this message is held. */
    void arm (const juce::MidiMessage& message)
    {
        const std::lock_guard<std::mutex> l (lock);
        target.assign (message.getRawData(), message.getRawData() + message.getRawDataSize());
        armed = true;
    }

    /** Called on the sending thread: holds it here when the message is the one armed. */
    void holdIf (const juce::MidiMessage& message)
    {
        const std::vector<juce::uint8> bytes (message.getRawData(), message.getRawData() + message.getRawDataSize());
        std::unique_lock<std::mutex> l (lock);

        if (! armed || bytes != target)
            return;

        armed = false;
        held = true;
        changed.notify_all();
        changed.wait (l, [this] { return released; });
    }

    /** Waits until the sending thread is held; false if it never came. */
    bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> l (lock);
        return changed.wait_for (l, std::chrono::seconds (60), [this] { return held; });
    }

    /** Lets the held thread go on, and every one held later too. */
    void release()
    {
        const std::lock_guard<std::mutex> l (lock);
        released = true;
        changed.notify_all();
    }

    /** How long a test keeps a thread held while its owner stops it: longer than the second the link's sender
        and the firmware engine were once given before a stop killed them. Only whether a kill would show
        depends on it, never a pass. */
    static constexpr int heldLongerThanAnyStopMs = 1500;

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<juce::uint8> target;
    bool armed = false, held = false, released = false;
};
