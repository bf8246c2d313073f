#include "lookandfeel/BoundedNoteInput.h"

namespace
{
    /** The characters that end a run: JUCE's field breaks its text into words at whitespace, and these
        are whitespace in every locale. */
    bool endsARun (juce::juce_wchar c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    /** What one run adds to a text's run cost. */
    juce::int64 costOfRun (int length) noexcept
    {
        return length > BoundedNoteInput::shortRunLength ? (juce::int64) length * length : 0;
    }

    constexpr auto maxRunCost = (juce::int64) BoundedNoteInput::maxRunLength * BoundedNoteInput::maxRunLength;

    /** The length of the run that ends the text. */
    int trailingRunOf (const juce::String& text)
    {
        int run = 0;

        for (auto p = text.getCharPointer().findTerminatingNull(); p != text.getCharPointer();)
        {
            if (endsARun (*--p))
                break;

            ++run;
        }

        return run;
    }

    /** The length of the run that begins the text. */
    int leadingRunOf (const juce::String& text)
    {
        int run = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty() && ! endsARun (*p); ++p)
            ++run;

        return run;
    }
}

BoundedNoteInput::Measure BoundedNoteInput::measure (const juce::String& text)
{
    Measure m;
    int run = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        ++m.length;

        if (endsARun (*p))
        {
            m.runCost += costOfRun (run);
            run = 0;
        }
        else
        {
            m.longestRun = juce::jmax (m.longestRun, ++run);
        }
    }

    m.runCost += costOfRun (run);
    return m;
}

bool BoundedNoteInput::canHold (const Measure& text) noexcept
{
    return text.length <= maxTextLength && text.runCost <= maxRunCost;
}

juce::String BoundedNoteInput::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    const auto text = editor.getText();
    const auto replaced = editor.getHighlightedRegion();
    const auto before = text.substring (0, replaced.getStart());
    const auto after = text.substring (replaced.getEnd());
    const auto room = maxTextLength - before.length() - after.length();

    // The longest start of the new text that keeps the runs within their bound, the first of its runs
    // joined to the one before it and the last to the one after it.
    const auto runBefore = trailingRunOf (before), runAfter = leadingRunOf (after);
    const auto othersCost = measure (before).runCost - costOfRun (runBefore) + measure (after).runCost - costOfRun (runAfter);
    auto fits = [&] (juce::int64 closedCost, int lastRun)
    {
        return othersCost + closedCost + costOfRun (lastRun + runAfter) <= maxRunCost;
    };

    juce::int64 closedCost = 0;
    auto run = runBefore;
    auto longestThatFits = fits (0, run) ? 0 : -1;
    int length = 0;

    for (auto p = newInput.getCharPointer(); ! p.isEmpty() && length < room; ++p)
    {
        const auto nextClosedCost = endsARun (*p) ? closedCost + costOfRun (run) : closedCost;
        const auto nextRun = endsARun (*p) ? 0 : run + 1;

        // The cost only grows as the text goes on: once past the bound, no longer start fits.
        if (othersCost + nextClosedCost + costOfRun (nextRun) > maxRunCost)
            break;

        closedCost = nextClosedCost;
        run = nextRun;
        ++length;

        if (fits (closedCost, run))
            longestThatFits = length;
    }

    if (longestThatFits >= 0)
        return newInput.substring (0, longestThatFits);

    // Only the removal of what stood between two runs joins them: a space keeps them apart.
    return " ";
}
