#pragma once

#include <juce_core/juce_core.h>

/**
    When the operator acted, as a point in what the plug-in has written: the plug-in's commands written up
    to that point are older than the operator's command, those written after it are newer.

    An operator's command takes its mark when the operator acts (the click or the key), through
    MidiController::markPluginWritten(), and keeps it while the command waits to be carried out: a page's
    action handled a moment after its click, or a register write that waits for the high-resolution tick,
    still counts from the click. A command carried out as the operator acts takes now(), and the link takes
    the mark as it queues the command.
*/
class OperatorMark
{
public:
    /** The operator acts as the command is queued: the link takes the mark then. */
    static OperatorMark now() noexcept;

    /** The operator acted when the plug-in had written this far (InboundBacklog::markWritten(); 0 when the
        plug-in had written nothing, or there was no pipe for it to write to). */
    static OperatorMark takenAt (juce::uint64 pluginWritten) noexcept;

    /** True for now(). */
    bool isNow() const noexcept                                     { return ! taken; }

    /** How far the plug-in had written when the operator acted; for now(), the mark of the present moment,
        as the caller gives it. */
    juce::uint64 writtenBy (juce::uint64 writtenNow) const noexcept  { return taken ? written : writtenNow; }

    bool operator== (const OperatorMark& other) const noexcept      { return taken == other.taken && written == other.written; }
    bool operator!= (const OperatorMark& other) const noexcept      { return ! operator== (other); }

private:
    OperatorMark (bool isTaken, juce::uint64 pluginWritten) noexcept : taken (isTaken), written (pluginWritten) {}

    bool taken;
    juce::uint64 written;
};
