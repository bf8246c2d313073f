/*
 * Gives secondary windows an empty title bar and builds their close, minimise and maximise buttons
 * from white line shapes. Each shape is a path drawn in a unit square with strokes 0.15 thick.
 * Close and minimise use the same path for both states, while maximise supplies a second path for
 * its toggled state.
 */
#include "app/setup/MainTitleLookAndFeel.h"
#include "app/LookAndFeel_V4_DocumentWindowButton.h"

// Left empty so that only the window's background shows where the title bar is.
void MainTitleLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int, int, int, int,
                                                       const juce::Image*, bool)
{
}

juce::Button* MainTitleLookAndFeel::createDocumentWindowButton (int buttonType)
{
    constexpr auto thickness = 0.15f;
    const auto white = juce::Colour (0xffffffff);
    juce::Path shape;

    if (buttonType == juce::DocumentWindow::closeButton)
    {
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 1.0f }, thickness);
        shape.addLineSegment ({ 1.0f, 0.0f, 0.0f, 1.0f }, thickness);
        return new LookAndFeel_V4_DocumentWindowButton ("close", white, shape, shape);
    }

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.5f, 1.0f, 0.5f }, thickness);
        return new LookAndFeel_V4_DocumentWindowButton ("minimise", white, shape, shape);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        shape.addLineSegment ({ 0.0f, 0.0f, 0.0f, 1.0f }, thickness);
        shape.addLineSegment ({ 0.0f, 0.0f, 1.0f, 0.0f }, thickness);
        shape.addLineSegment ({ 1.0f, 0.0f, 1.0f, 1.0f }, thickness);
        shape.addLineSegment ({ 0.0f, 1.0f, 1.0f, 1.0f }, thickness);

        // The toggled look is an open line tracing the part of a back square at 0..100 that a
        // front square at 45..145 does not cover, plus that front square, all stroked 30 units
        // wide with mitred corners.
        juce::Path restored;
        restored.startNewSubPath (45.0f, 100.0f);
        restored.lineTo (0.0f, 100.0f);
        restored.lineTo (0.0f, 0.0f);
        restored.lineTo (100.0f, 0.0f);
        restored.lineTo (100.0f, 45.0f);
        restored.addRectangle (45.0f, 45.0f, 100.0f, 100.0f);

        juce::Path toggled;
        juce::PathStrokeType (30.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createStrokedPath (toggled, restored);

        return new LookAndFeel_V4_DocumentWindowButton ("maximise", white, shape, toggled);
    }

    return nullptr;
}
