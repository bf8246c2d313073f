/*
 * Weighs, target by target, how far the plug-in had written when the operator acted against the
 * places of the plug-in's queued commands. The operator queries read atomic marks, while the rest
 * runs under the owner's lock. Marks and places only grow until forget() resets them. Level frames
 * are kept strip by strip, so a bank's key counts as newer only once every strip is.
 */
#include "link/CommandAgeing.h"

#include <algorithm>

CommandAgeing::Targets CommandAgeing::setByOperatorSince (const Targets& targets, juce::uint64 writtenPlace) const
{
    Targets overtaken;

    // A command written exactly at the mark is older than the operator's, hence the >= comparison.
    if (writtenPlace != 0)
        for (size_t target = 0; target < targets.size(); ++target)
            if (targets[target] && operatorMarks[target].load() >= writtenPlace)
                overtaken.set (target);

    return overtaken;
}

bool CommandAgeing::operatorSetAllSince (const Targets& targets, juce::uint64 writtenPlace) const
{
    // Comparing the whole set means a single target the operator has not set keeps the command
    // going out.
    return targets.any() && setByOperatorSince (targets, writtenPlace) == targets;
}

CommandAgeing::Targets CommandAgeing::setByPluginSince (const Targets& targets, juce::uint64 mark) const
{
    Targets newer;

    for (size_t target = 0; target < targets.size(); ++target)
        if (targets[target] && pluginPlaces[target] > mark)
            newer.set (target);

    return newer;
}

void CommandAgeing::operatorSet (const Targets& targets, juce::uint64 mark)
{
    // A mark only ever rises: an older mark reported after a newer one leaves the newer in place.
    for (size_t target = 0; target < targets.size(); ++target)
        if (targets[target] && operatorMarks[target].load() < mark)
            operatorMarks[target] = mark;
}

void CommandAgeing::pluginQueued (const Targets& targets, juce::uint64 writtenPlace)
{
    for (size_t target = 0; target < targets.size(); ++target)
        if (targets[target] && pluginPlaces[target] < writtenPlace)
            pluginPlaces[target] = writtenPlace;
}

void CommandAgeing::pluginQueuedLevels (int levelsKey, const std::array<juce::uint64, 8>& stripPlaces,
                                        const std::array<juce::uint16, 8>& levels)
{
    if (levelsKey < 0 || (size_t) levelsKey >= numLevelsKeys)
        return;

    auto& places = pluginStripPlaces[(size_t) levelsKey];

    for (size_t s = 0; s < 8; ++s)
    {
        // A strip the plug-in did not name has place 0, which never exceeds the stored place, so
        // its earlier place and level stay.
        if (stripPlaces[s] > places[s])
        {
            places[s] = stripPlaces[s];
            pluginStripLevels[(size_t) levelsKey][s] = levels[s];
        }
    }

    // Places {9,9,9,9,9,9,9,3} give 3, so against mark 5 the key is not newer until strip 8 is
    // named again.
    pluginPlaces[(size_t) levelsKey] = *std::min_element (places.begin(), places.end());
}

int CommandAgeing::takeNewerPluginLevels (int levelsKey, juce::uint64 mark, std::array<juce::uint16, 8>& levels) const
{
    if (levelsKey < 0 || (size_t) levelsKey >= numLevelsKeys)
        return 0;

    int replaced = 0;

    for (size_t s = 0; s < 8; ++s)
    {
        // Only strips whose stored place is non-zero and above the mark take the plug-in's level.
        if (! writtenBefore (pluginStripPlaces[(size_t) levelsKey][s], mark))
        {
            levels[s] = pluginStripLevels[(size_t) levelsKey][s];
            ++replaced;
        }
    }

    return replaced;
}

void CommandAgeing::forget()
{
    for (auto& mark : operatorMarks)
        mark = 0;

    pluginPlaces.fill (0);

    // Stored strip levels are left as they are; with every place at 0, none of them counts as
    // newer.
    for (auto& places : pluginStripPlaces)
        places.fill (0);
}
