#include "FreshTestProcess.h"
#include "app/FailedWriteSignals.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The test thread is JUCE's message thread, so components, timers and async messages behave as in the program.
int main (int argc, char** argv)
{
    // As the program does: a reader gone or a file-size limit makes the write fail, not end the tests.
    FailedWriteSignals::catchInThisProcess();
    FreshTestProcess::guardIfThisIsOne();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return FreshTestProcess::exitCode (RUN_ALL_TESTS());
}
