#include "link/CommandAgeing.h"

CommandAgeing::Targets CommandAgeing::setByOperatorSince (const Targets& targets, juce::uint64 writtenPlace) const
{
    Targets overtaken;

    if (writtenPlace != 0)
        for (size_t target = 0; target < targets.size(); ++target)
            if (targets[target] && operatorMarks[target].load() >= writtenPlace)
                overtaken.set (target);

    return overtaken;
}

bool CommandAgeing::operatorSetAllSince (const Targets& targets, juce::uint64 writtenPlace) const
{
    return targets.any() && setByOperatorSince (targets, writtenPlace) == targets;
}

bool CommandAgeing::pluginSetAllSince (const Targets& targets, juce::uint64 mark) const
{
    if (targets.none())
        return false;

    for (size_t target = 0; target < targets.size(); ++target)
        if (targets[target] && pluginPlaces[target] <= mark)
            return false;

    return true;
}

void CommandAgeing::operatorSet (const Targets& targets, juce::uint64 mark)
{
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

void CommandAgeing::forget()
{
    for (auto& mark : operatorMarks)
        mark = 0;

    pluginPlaces.fill (0);
}
