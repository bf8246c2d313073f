#include "HeldSend.h"
#include "MidiControllerTestSupport.h"

#include "link/HardwareSendQueue.h"

#include <thread>

using namespace linktest;

// A sender the machine has not run for a while, caught in the middle of a send, is waited for when the queue
// stops it: a stop that gave up and killed it would end the whole process.
TEST (HardwareSendQueueStop, AStopWaitsForASenderHeldInTheMiddleOfASend)
{
    StandInConsole console { "Quorvella 9K", 96 };
    console.setKeepsReceived (true);
    InstrumentedPortSystem ports;
    ports.simulated.addConsole (console);
    HeldSend held;
    ports.beforeSend = [&held] (const juce::MidiMessage& message) { held.holdIf (message); };

    const auto outputs = ports.getAvailableOutputs();
    ASSERT_FALSE (outputs.isEmpty());

    HardwareSendQueue queue;
    queue.attachOutput (ports.openOutput (outputs[0].identifier));

    HardwareFrame frame ({ 0x04, 99, 0, 0, 0, 1 });
    const auto message = frame.getMessage();
    held.arm (message);
    queue.queue (std::move (frame), {});
    ASSERT_TRUE (held.waitUntilHeld());

    std::atomic<bool> stopped { false };
    std::thread stopper ([&] { queue.stopSender(); stopped = true; });

    juce::Thread::sleep (HeldSend::heldLongerThanAnyStopMs);
    EXPECT_FALSE (stopped.load()) << "the stop gave the held sender up";

    held.release();
    stopper.join();

    // The send the sender was in the middle of ended whole.
    EXPECT_TRUE (console.waitForReceived ([&] (auto& r) { return r.size() == 1 && hexBytes (r[0]) == hexBytes (message); }, 20000));
}
