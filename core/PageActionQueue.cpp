/*
 * Each push stamps its action with the mark source's mark and appends it under the spin lock, and
 * pop hands actions out oldest first under the same lock.
 */
#include "PageActionQueue.h"

void PageActionQueue::push (int code, juce::NamedValueSet params)
{
    // The mark is taken before the lock, so the source is never called while the lock is held.
    const auto mark = markSource ? markSource() : OperatorMark::now();
    const juce::SpinLock::ScopedLockType sl (lock);
    actions.push_back ({ code, std::move (params), mark });
}

void PageActionQueue::setMarkSource (std::function<OperatorMark()> source)
{
    markSource = std::move (source);
}

bool PageActionQueue::pop (PageAction& action)
{
    const juce::SpinLock::ScopedLockType sl (lock);

    if (actions.empty())
        return false;

    action = std::move (actions.front());
    actions.pop_front();
    return true;
}

bool PageActionQueue::isEmpty() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return actions.empty();
}
