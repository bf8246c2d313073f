/*
 * Checks how MidiController delivers to its registered listeners: in registration order, once per
 * listener, and with removal taking effect during a delivery or from another thread. Two
 * subclasses hook RecordingListener::record, one to act on events as they arrive and one to detect
 * deliveries after removal. The first two tests take the fixture's listener out before connecting
 * and put it back at the end, so the fixture destructor still finds it registered.
 */
#include "MidiControllerTestSupport.h"

#include <thread>

using namespace linktest;
using Events = std::vector<std::string>;

namespace
{
    /** Records like RecordingListener and then runs a hook, on whatever thread delivered the event. */
    class HookedListener : public RecordingListener
    {
    public:
        std::function<void (const std::string&)> onEvent;

    protected:
        // Runs the hook after recording, on the delivering thread, so a hook may call back into
        // the controller mid-delivery.
        void record (std::string event) override
        {
            RecordingListener::record (event);

            if (onEvent)
                onEvent (event);
        }
    };

    /** Counts deliveries that arrive after it was unregistered. */
    class LateDeliveryDetector : public RecordingListener
    {
    public:
        explicit LateDeliveryDetector (std::atomic<int>& lateCount) : late (lateCount) {}

        std::atomic<bool> unregistered { false };

    protected:
        // Records nothing; the 20 µs sleep keeps each delivery in progress long enough for a
        // removal to overlap it.
        void record (std::string) override
        {
            if (unregistered)
                ++late;

            std::this_thread::sleep_for (std::chrono::microseconds (20));
        }

    private:
        std::atomic<int>& late;
    };
}

class MidiControllerListeners : public ConnectedControllerTest {};

TEST_F (MidiControllerListeners, DeliversInOrderOfRegistrationAndIgnoresDuplicatesAndNull)
{
    std::mutex orderLock;
    std::vector<std::string> order;
    HookedListener a, b;
    a.onEvent = [&] (const std::string& e) { const std::lock_guard<std::mutex> sl (orderLock); order.push_back ("a " + e); };
    b.onEvent = [&] (const std::string& e) { const std::lock_guard<std::mutex> sl (orderLock); order.push_back ("b " + e); };

    controller.removeListener (&listener);
    controller.addListener (&b);
    controller.addListener (&a);
    // The second add of b and the null add must be ignored, so b stays first and each listener
    // gets each event once.
    controller.addListener (&b);
    controller.addListener (nullptr);
    connect();

    // A cut frame for bank 0 with all bits clear yields eight events, cut 0 to cut 7.
    console.sendRawSysEx ({ 0x7D, 0x08, 0x00, 0x00, 0x00, 0x00 });
    ASSERT_TRUE (a.waitFor ("cut 7 0 0"));
    ASSERT_TRUE (b.waitFor ("cut 7 0 0"));

    const std::lock_guard<std::mutex> sl (orderLock);
    ASSERT_GE (order.size(), (size_t) 2);
    // Indexed from the end because connect's own events also passed through the hooks; the last 16
    // entries are the frame's eight events, each going to b and then to a.
    EXPECT_EQ (order[order.size() - 16], "b cut 0 0 0");
    EXPECT_EQ (order[order.size() - 15], "a cut 0 0 0");
    controller.removeListener (&a);
    controller.removeListener (&b);
    controller.addListener (&listener);
}

TEST_F (MidiControllerListeners, ListenerRemovedDuringADeliveryIsSkippedForTheRestOfIt)
{
    HookedListener first, second, third;
    first.onEvent = [&] (const std::string& e)
    {
        if (e == "cut 0 1 0")
        {
            // Removing both listeners inside the delivery means second misses even this event and
            // first misses all later ones.
            controller.removeListener (&second);
            controller.removeListener (&first);
        }
    };

    controller.removeListener (&listener);
    for (auto* l : { &first, &second, &third })
        controller.addListener (l);
    connect();
    for (auto* l : { &first, &second, &third })
        l->clear();

    console.sendRawSysEx ({ 0x7D, 0x08, 0x00, 0x00, 0x01, 0x00 });
    ASSERT_TRUE (third.waitFor ("cut 7 0 0"));

    EXPECT_EQ (first.events(), Events { "cut 0 1 0" });
    EXPECT_TRUE (second.events().empty());
    // third still receives all eight cuts of the frame.
    EXPECT_EQ (third.events().size(), (size_t) 8);

    controller.removeListener (&third);
    controller.addListener (&listener);
}

TEST_F (MidiControllerListeners, RemovalFromAnotherThreadWaitsForTheDeliveryInProgress)
{
    connect();
    std::atomic<int> late { 0 };

    for (int round = 0; round < 20; ++round)
    {
        auto detector = std::make_unique<LateDeliveryDetector> (late);
        controller.addListener (detector.get());
        console.sendBurst (200);
        // The varying delay lands the removal at different points in the burst.
        juce::Thread::sleep (2 + round % 5);

        controller.removeListener (detector.get());
        // Set only after removeListener returns, so any record call seen afterwards is a delivery
        // that the removal did not wait for.
        detector->unregistered = true;
        juce::Thread::sleep (1);
        // Destroys the detector; a delivery still running at this point would be using a destroyed
        // object.
        detector.reset();
    }

    EXPECT_EQ (late.load(), 0);
}
