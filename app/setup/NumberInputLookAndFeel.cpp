/*
 * Draws the setup page's number editors, and any text editor placed directly in an AlertWindow, in
 * different ways. An enabled editor on the page gets no background fill and a rounded 2-pixel
 * outline that takes the focused colour while it has focus and is editable. A disabled one is
 * filled dark, underlined and drawn with no outline.
 */
#include "app/setup/NumberInputLookAndFeel.h"

namespace
{
    bool isInsideAlertWindow (juce::TextEditor& editor)
    {
        return dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr;
    }
}

void NumberInputLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Corners scale with the editor's height by integer division: a height of 27 gives a radius of
    // 3.
    const auto cornerSize = (float) (editor.getHeight() / 9);
    const auto area = juce::Rectangle<int> (width, height).toFloat();

    if (isInsideAlertWindow (editor))
    {
        g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
        g.fillRoundedRectangle (area, cornerSize);
        return;
    }

    if (editor.isEnabled())
        return;

    g.setColour (juce::Colour (0xff212121));
    g.fillRoundedRectangle (area, cornerSize);

    if (width > 0)
    {
        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.fillRect (0, height - 1, width, 1);
    }
}

void NumberInputLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (isInsideAlertWindow (editor) || ! editor.isEnabled())
        return;

    const auto focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (juce::Rectangle<int> (width, height).toFloat(), (float) (editor.getHeight() / 9), 2.0f);
}
