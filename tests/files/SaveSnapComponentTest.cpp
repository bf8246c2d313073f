#include <gtest/gtest.h>

#include "files/SaveSnapComponent.h"

namespace
{
    int caretsIn (juce::Component& c)
    {
        int n = dynamic_cast<juce::CaretComponent*> (&c) != nullptr ? 1 : 0;

        for (auto* child : c.getChildren())
            n += caretsIn (*child);

        return n;
    }
}

// JUCE's caret blinks on its own timer from an editor's first layout on, so an editor keeps one only
// while it has the keyboard focus.
TEST (SaveSnapComponent, AnEditorHasACaretOnlyWhileFocused)
{
    SaveSnapComponent form;
    form.setSize (600, 400);
    ASSERT_FALSE (form.editors.isEmpty());

    for (auto* editor : form.editors)
    {
        EXPECT_EQ (caretsIn (*editor), 0);

        editor->focusGained (juce::Component::focusChangedDirectly);
        EXPECT_EQ (caretsIn (*editor), 1);

        editor->insertTextAtCaret ("Mix A");
        EXPECT_EQ (editor->getText(), "Mix A");

        editor->focusLost (juce::Component::focusChangedDirectly);
        EXPECT_EQ (caretsIn (*editor), 0);
        EXPECT_EQ (editor->getText(), "Mix A");
    }
}
