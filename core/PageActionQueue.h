#pragma once

#include <juce_core/juce_core.h>
#include <deque>

/** One user action of a page: its action code and the values it acted on, taken when it happened. */
struct PageAction
{
    int code = 0;
    juce::NamedValueSet params;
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

    /** Appends an action. */
    void push (int code, juce::NamedValueSet params = {});

    /** Takes the oldest action; false when none waits. */
    bool pop (PageAction& action);

    bool isEmpty() const;

private:
    mutable juce::SpinLock lock;
    std::deque<PageAction> actions;

    JUCE_DECLARE_NON_COPYABLE (PageActionQueue)
};
