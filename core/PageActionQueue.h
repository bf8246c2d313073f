#pragma once

#include <juce_core/juce_core.h>
#include <deque>
#include <functional>

/** One user action of a page: its action code and the values it acted on, taken when it happened. */
struct PageAction
{
    int code = 0;
    juce::NamedValueSet params;
    /** How far the plug-in had written when the action was raised (see setMarkSource()); 0 when unknown. */
    juce::uint64 pluginWrittenMark = 0;
};

/**
    The actions a page has raised and the main component has not yet handled, oldest first.

    A page pushes each action with its own parameters and then sends its change message; change
    messages that arrive close together reach the listener as one, so the listener drains every
    queued action, in order, each time it is called. No click is lost and none is handled with the
    values of a later one.
*/
class PageActionQueue
{
public:
    PageActionQueue() = default;

    /** Appends an action, marked as the mark source says now. */
    void push (int code, juce::NamedValueSet params = {});

    /** Says how far the plug-in has written, so that an action handled later still takes its place among
        the plug-in's commands as of the click that raised it. Set before actions are pushed. */
    void setMarkSource (std::function<juce::uint64()> source);

    /** Takes the oldest action; false when none waits. */
    bool pop (PageAction& action);

    bool isEmpty() const;

private:
    std::function<juce::uint64()> markSource;
    mutable juce::SpinLock lock;
    std::deque<PageAction> actions;

    JUCE_DECLARE_NON_COPYABLE (PageActionQueue)
};
