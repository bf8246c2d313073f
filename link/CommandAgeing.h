#pragma once

#include "link/HardwareFrame.h"

#include <array>
#include <atomic>

/**
    The age of the plug-in's commands against the operator's, for each thing the console holds.

    A plug-in command's age is its place in what the plug-in has written (InboundBacklog), not when it was
    read or handled; an operator's command's age is its mark (OperatorMark), how far the plug-in had written
    when the operator acted. For each target (HardwareFrame::Targets) this keeps the newest mark of the
    operator's commands that set it and the newest place of the plug-in's commands queued for it, so that:
    - a plug-in command written at or before the operator's mark for everything it sets is older, and must
      not follow the operator's to the console, wherever it waits;
    - an operator's command handed on after the plug-in's newer commands would undo them: it must leave out
      what they set, and not go out at all when that is everything it sets.

    A bank's fader levels are set strip by strip: for them it keeps the newest place and level of each strip
    the plug-in has named, and the plug-in counts as having set the bank's levels since a mark only when it has
    named every strip since.

    The operator's marks are written under the owner's lock and may be read without it; the plug-in's places
    are used under the owner's lock only.
*/
class CommandAgeing
{
public:
    using Targets = HardwareFrame::Targets;

    CommandAgeing() = default;

    /** The targets among these the operator has set since the plug-in wrote its command with this place;
        none for place 0, a command with no place in the plug-in's stream. Any thread. */
    Targets setByOperatorSince (const Targets& targets, juce::uint64 writtenPlace) const;

    /** True when the operator has set every one of these targets since; false for no targets or place 0. Any thread. */
    bool operatorSetAllSince (const Targets& targets, juce::uint64 writtenPlace) const;

    /** The targets among these the plug-in has queued commands for since the operator acted at this mark.
        Under the owner's lock. */
    Targets setByPluginSince (const Targets& targets, juce::uint64 mark) const;

    /** The operator has set these targets with a command marked here. Under the owner's lock. */
    void operatorSet (const Targets& targets, juce::uint64 mark);

    /** The plug-in's command with this place, which sets these targets, is queued. Under the owner's lock. */
    void pluginQueued (const Targets& targets, juce::uint64 writtenPlace);

    /** The plug-in's levels frame for this levels key (HardwareFrame::levelsKey()) is queued, with the place of
        each strip's level in its stream (0 for a strip it did not name) and the levels. Under the owner's lock. */
    void pluginQueuedLevels (int levelsKey, const std::array<juce::uint64, 8>& stripPlaces,
                             const std::array<juce::uint16, 8>& levels);

    /** Puts, in place of the given level of each strip of this levels key that the plug-in has named since the
        operator acted at this mark, the plug-in's newest level for it; returns how many strips it replaced.
        Under the owner's lock. */
    int takeNewerPluginLevels (int levelsKey, juce::uint64 mark, std::array<juce::uint16, 8>& levels) const;

    /** Forgets every mark and place: another pipe's places start again and mean nothing to these. Under the
        owner's lock. */
    void forget();

    /** True when a plug-in frame with this place was written at or before the operator acted at this mark;
        a frame with no place (0) counts as written before. */
    static bool writtenBefore (juce::uint64 writtenPlace, juce::uint64 mark) noexcept
    {
        return writtenPlace == 0 || writtenPlace <= mark;
    }

private:
    static constexpr size_t numTargets = (size_t) (HardwareFrame::numStateKeys + HardwareFrame::numRegisters);

    // How far the plug-in had written when the operator last set each target (0 for never, which no
    // plug-in place is at or below), and the newest place of a plug-in command queued for it (0 for none).
    std::array<std::atomic<juce::uint64>, numTargets> operatorMarks {};
    std::array<juce::uint64, numTargets> pluginPlaces {};

    // For each bank's fader levels, the newest place of each strip the plug-in named and its level; a levels
    // key's entry in pluginPlaces is the oldest of its strips' places.
    static constexpr size_t numLevelsKeys = (size_t) (2 * HardwareFrame::banks);
    std::array<std::array<juce::uint64, 8>, numLevelsKeys> pluginStripPlaces {};
    std::array<std::array<juce::uint16, 8>, numLevelsKeys> pluginStripLevels {};

    JUCE_DECLARE_NON_COPYABLE (CommandAgeing)
};
