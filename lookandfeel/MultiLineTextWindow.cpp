#include "lookandfeel/MultiLineTextWindow.h"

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
        return length > MultiLineTextWindow::shortRunLength ? (juce::int64) length * length : 0;
    }

    constexpr auto maxRunCost = (juce::int64) MultiLineTextWindow::maxRunLength * MultiLineTextWindow::maxRunLength;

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

//==============================================================================
/** The note's field: Return is left to the box (it chooses Save), Shift+Return starts a new line. */
class MultiLineTextWindow::NoteField  : public juce::TextEditor
{
public:
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0))
        {
            newTransaction();
            insertTextAtCaret ("\n");
            return true;
        }

        return juce::TextEditor::keyPressed (key);
    }
};

//==============================================================================
/** Keeps the field's text within the box's bounds. Every change but undo and redo (which only go back to
    texts the field held) comes through here, a deletion as the empty text that replaces the selection: what
    is typed or pasted is cut where it would pass a bound, so a key pressed inside a run at the bound puts in
    nothing, and a deletion that would join two runs into one too long leaves a space between them. */
class MultiLineTextWindow::BoundedInput  : public juce::TextEditor::InputFilter
{
public:
    juce::String filterNewText (juce::TextEditor& editor, const juce::String& newInput) override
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
};

//==============================================================================
MultiLineTextWindow::Measure MultiLineTextWindow::measure (const juce::String& text)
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

bool MultiLineTextWindow::canHold (const Measure& text) noexcept
{
    return text.length <= maxTextLength && text.runCost <= maxRunCost;
}

MultiLineTextWindow::MultiLineTextWindow (const MessageBoxes::Box& box)
    : juce::AlertWindow (box.title, box.message, box.icon),
      field (std::make_unique<NoteField>())
{
    jassert (canHold (measure (box.text)));

    // The window draws a custom component's name above it, as it does the label of its own fields.
    field->setName (box.textFieldLabel);
    field->setMultiLine (true, true);
    field->setReturnKeyStartsNewLine (false);
    field->setEscapeAndReturnKeysConsumed (false);
    field->setInputFilter (new BoundedInput(), true);
    field->setColour (juce::TextEditor::outlineColourId, findColour (juce::ComboBox::outlineColourId));
    field->setFont (getLookAndFeel().getAlertWindowMessageFont());
    field->setText (box.text, false);
    field->setCaretPosition (0);

    const auto border = field->getBorder();
    field->setSize (fieldWidth, (int) std::ceil (field->getFont().getHeight() * (float) visibleLines)
                                    + field->getTopIndent() * 2 + border.getTopAndBottom());
    addCustomComponent (field.get());
}

MultiLineTextWindow::~MultiLineTextWindow()
{
    removeCustomComponent (0);
}

juce::TextEditor& MultiLineTextWindow::getField() noexcept
{
    return *field;
}
