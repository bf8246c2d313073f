#include "FreshTestProcess.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The test thread is JUCE's message thread, so components, timers and async messages behave as in the program.
int main (int argc, char** argv)
{
    FreshTestProcess::guardIfThisIsOne();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return FreshTestProcess::exitCode (RUN_ALL_TESTS());
}
