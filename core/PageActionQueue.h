#pragma once

#include "link/OperatorMark.h"

#include <juce_core/juce_core.h>
#include <deque>
#include <functional>

/** One user action of a page: its action code and the values it acted on, taken when it happened. */
struct PageAction
{
    int code = 0;
    juce::NamedValueSet params;
    /** The operator's mark, taken when the action was raised (see setMarkSource()); now() when the queue
        has no mark source, and the action takes its mark when it is carried out. */
    OperatorMark operatorMark = OperatorMark::now();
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

    /** Gives the operator's mark as the operator acts (MidiController::markPluginWritten()), so that an
        action handled later still takes its place among the plug-in's commands as of the click that raised
        it. Set before actions are pushed. */
    void setMarkSource (std::function<OperatorMark()> source);

    /** Takes the oldest action; false when none waits. */
    bool pop (PageAction& action);

    bool isEmpty() const;

private:
    std::function<OperatorMark()> markSource;
    mutable juce::SpinLock lock;
    std::deque<PageAction> actions;

    JUCE_DECLARE_NON_COPYABLE (PageActionQueue)
};
