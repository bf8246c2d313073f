/*
 * An AlertWindow holding one multi-line note field, used for a text box whose multiLine flag is
 * set. The window owns the field through a unique_ptr and shows it as a custom component. Return
 * and Escape pass through to the window's buttons, Shift+Return breaks a line, and a
 * BoundedNoteInput filter limits what can be typed.
 */
#include "lookandfeel/MultiLineTextWindow.h"

//==============================================================================
/** The note's field: Return is left to the box (it chooses Save), Shift+Return starts a new line. */
class MultiLineTextWindow::NoteField  : public juce::TextEditor
{
public:
    bool keyPressed (const juce::KeyPress& key) override
    {
        if (key == juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0))
        {
            // Starts a new undo step, so that undo removes the line break on its own and not
            // together with the typing before it.
            newTransaction();
            insertTextAtCaret ("\n");
            return true;
        }

        return juce::TextEditor::keyPressed (key);
    }
};

//==============================================================================
MultiLineTextWindow::MultiLineTextWindow (const MessageBoxes::Box& box)
    : juce::AlertWindow (box.title, box.message, box.icon),
      field (std::make_unique<NoteField>())
{
    // The starting text must already fit the filter's limit; this is checked in debug builds only.
    jassert (BoundedNoteInput::canHold (BoundedNoteInput::measure (box.text)));

    // The window draws a custom component's name above it, as it does the label of its own fields.
    field->setName (box.textFieldLabel);
    field->setReturnKeyStartsNewLine (false);
    // Not consumed, so Return and Escape reach the window, which gives them to its first and last
    // buttons.
    field->setEscapeAndReturnKeysConsumed (false);
    field->setInputFilter (new BoundedNoteInput (box.textFieldLabel.trimCharactersAtEnd (":").toLowerCase()), true);
    field->setColour (juce::TextEditor::outlineColourId, findColour (juce::ComboBox::outlineColourId));
    field->setFont (getLookAndFeel().getAlertWindowMessageFont());
    BoundedNoteInput::showNote (*field, box.text);
    field->setCaretPosition (0);

    const auto border = field->getBorder();
    // For example, a font 15 high and visibleLines of 4 give ceil(60) = 60, plus twice the top
    // indent and the border's top and bottom.
    field->setSize (fieldWidth, (int) std::ceil (field->getFont().getHeight() * (float) visibleLines)
                                    + field->getTopIndent() * 2 + border.getTopAndBottom());
    addCustomComponent (field.get());
}

MultiLineTextWindow::~MultiLineTextWindow()
{
    // The field is destroyed after this body and before the AlertWindow base, so it is removed
    // here first; otherwise the base would still hold a pointer to the deleted field.
    removeCustomComponent (0);
}

juce::TextEditor& MultiLineTextWindow::getField() noexcept
{
    return *field;
}
