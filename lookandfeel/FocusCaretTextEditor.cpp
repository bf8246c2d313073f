#include "lookandfeel/FocusCaretTextEditor.h"

FocusCaretTextEditor::FocusCaretTextEditor()
{
    setCaretVisible (false);
}

void FocusCaretTextEditor::focusGained (FocusChangeType cause)
{
    // The caret must exist before the editor places it, which starts its blinking.
    setCaretVisible (true);
    juce::TextEditor::focusGained (cause);
}

void FocusCaretTextEditor::focusLost (FocusChangeType cause)
{
    juce::TextEditor::focusLost (cause);
    setCaretVisible (false);
}
