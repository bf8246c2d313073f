#include "lookandfeel/FieldFocusOnShow.h"

FieldFocusOnShow::FieldFocusOnShow (juce::Component& fieldToFocus)
    : field (&fieldToFocus), window (fieldToFocus.getTopLevelComponent())
{
    window->addComponentListener (this);
}

FieldFocusOnShow::~FieldFocusOnShow()
{
    if (window != nullptr)
        window->removeComponentListener (this);
}

void FieldFocusOnShow::focusField()
{
    if (focused || field == nullptr || ! field->isShowing())
        return;

    // JUCE takes the focus only once the display says the window has it: before the window is mapped the
    // field stays without it, and the next time the window comes to the front asks again.
    field->grabKeyboardFocus();
    focused = field->hasKeyboardFocus (false);
}

void FieldFocusOnShow::componentBroughtToFront (juce::Component&)
{
    focusField();
}
