#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A text editor whose caret exists only while it has the keyboard focus.

    JUCE's caret blinks on its own timer from the editor's first layout on, focused or not, so every
    editor of every page, shown or hidden, would wake the program about three times a second. The
    caret is only ever drawn in the focused editor, so the others need none.
*/
class FocusCaretTextEditor  : public juce::TextEditor
{
public:
    FocusCaretTextEditor();

    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusCaretTextEditor)
};
