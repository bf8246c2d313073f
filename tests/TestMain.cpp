#include "FreshTestProcess.h"
#include "lookandfeel/FontFallbackLookAndFeel.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The test thread is JUCE's message thread, so components, timers and async messages behave as in the program.
int main (int argc, char** argv)
{
    FreshTestProcess::guardIfThisIsOne();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    // Text draws as in the program, each character with a font that has it.
    const FontFallbackLookAndFeel::ScopedDefault fonts;
    return FreshTestProcess::exitCode (RUN_ALL_TESTS());
}
