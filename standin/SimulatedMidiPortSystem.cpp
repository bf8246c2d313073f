/*
 * Simulates MIDI ports over StandInConsole objects. A shared Hub keeps the attached consoles and
 * the open inputs, lists each present console as one input port and one output port, and routes
 * messages both ways. An output passes each host message through the hub to the console with its
 * port name, and the console hands its own messages back through deliverFromConsole, which queues
 * them on every matching input. Each input then calls its callback on a thread of its own, in
 * queue order. Every port holds a shared pointer to the hub, so the hub can outlive the system
 * object.
 */
#include "standin/SimulatedMidiPortSystem.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace
{
    // Identifiers are one of these prefixes followed by a console's port name; openInput and
    // openOutput strip the prefix off again before asking the hub.
    const juce::String inputPrefix ("sim-in:");
    const juce::String outputPrefix ("sim-out:");

    /** An open input: messages from the console queue up and are delivered on the input's own thread. */
    class SimulatedInput : public MidiPortInput
    {
    public:
        SimulatedInput (std::shared_ptr<SimulatedMidiPortSystem::Hub> hubToUse, juce::String name, MidiPortInputCallback& callbackToUse)
            : hub (std::move (hubToUse)), portName (std::move (name)), callback (callbackToUse)
        {
            // The delivery thread starts at once but waits in runDelivery until the input is
            // started and has a message.
            deliveryThread = std::thread ([this] { runDelivery(); });
        }

        ~SimulatedInput() override;

        void start() override
        {
            const std::lock_guard<std::mutex> l (lock);
            started = true;
        }

        // After stop returns, the queue is empty and no callback is running, unless stop was
        // called from that callback.
        void stop() override
        {
            std::unique_lock<std::mutex> l (lock);
            started = false;
            pending.clear();

            // From inside our own callback, the running delivery is the caller itself.
            if (std::this_thread::get_id() == deliveryThread.get_id())
                return;

            // runDelivery clears delivering and notifies after each callback, which wakes this
            // wait.
            changed.wait (l, [this] { return ! delivering; });
        }

        juce::String getName() const override         { return portName; }
        juce::String getIdentifier() const override   { return SimulatedMidiPortSystem::inputIdentifierFor (portName); }

        /** Queues a message from the console; dropped unless the input is started. */
        void enqueue (const juce::MidiMessage& message)
        {
            {
                const std::lock_guard<std::mutex> l (lock);

                // Messages that arrive before start or after stop are lost, not held for later.
                if (! started)
                    return;

                pending.push_back (message);
            }

            // Notified after the lock is released, so the woken delivery thread can take it at
            // once.
            changed.notify_all();
        }

    private:
        void runDelivery()
        {
            std::unique_lock<std::mutex> l (lock);

            for (;;)
            {
                // Sleeps until the destructor asks it to exit or a started input has a message;
                // exit wins even when messages are pending.
                changed.wait (l, [this] { return shouldExit || (started && ! pending.empty()); });

                if (shouldExit)
                    return;

                // The message is copied out and the lock released before the callback, so the
                // callback may call stop and a console may enqueue meanwhile; delivering marks the
                // callback as running, for stop to wait on.
                const auto message = pending.front();
                pending.pop_front();
                delivering = true;
                l.unlock();

                callback.handleIncomingMidiMessage (this, message);

                l.lock();
                delivering = false;
                changed.notify_all();
            }
        }

        // Shared ownership keeps the hub alive until the destructor has removed this input from
        // it.
        std::shared_ptr<SimulatedMidiPortSystem::Hub> hub;
        const juce::String portName;
        MidiPortInputCallback& callback;

        std::mutex lock;
        std::condition_variable changed;
        std::deque<juce::MidiMessage> pending;
        // The flags and the queue are guarded by lock, and changed is signalled when they change.
        bool started = false, delivering = false, shouldExit = false;
        std::thread deliveryThread;
    };

    /** An open output: every message goes straight to the console, if it is there. */
    class SimulatedOutput : public MidiPortOutput
    {
    public:
        SimulatedOutput (std::shared_ptr<SimulatedMidiPortSystem::Hub> hubToUse, juce::String name)
            : hub (std::move (hubToUse)), portName (std::move (name))
        {
        }

        void sendMessageNow (const juce::MidiMessage& message) override;

        juce::String getName() const override         { return portName; }
        juce::String getIdentifier() const override   { return SimulatedMidiPortSystem::outputIdentifierFor (portName); }

    private:
        std::shared_ptr<SimulatedMidiPortSystem::Hub> hub;
        const juce::String portName;
    };
}

//==============================================================================
/*  Lock order: a console's delivery lock, then the hub's lock, then an input's queue lock.
    Host messages go to the console under the hub's lock; the console answers them on its own thread.
*/
class SimulatedMidiPortSystem::Hub : public StandInConsole::HostSide
{
public:
    // Adding a console that is already there does nothing, so attachHostSide is not called twice;
    // the attach happens after the hub's lock is released.
    void addConsole (StandInConsole& console)
    {
        {
            const std::lock_guard<std::mutex> l (lock);

            if (std::find (consoles.begin(), consoles.end(), &console) != consoles.end())
                return;

            consoles.push_back (&console);
        }

        console.attachHostSide (*this);
    }

    // Detaches before erasing; erasing a console that was never added changes nothing.
    void removeConsole (StandInConsole& console)
    {
        console.detachHostSide (*this);

        const std::lock_guard<std::mutex> l (lock);
        consoles.erase (std::remove (consoles.begin(), consoles.end(), &console), consoles.end());
    }

    // The list is emptied under the lock, and the consoles are detached after it is released.
    void removeAllConsoles()
    {
        std::vector<StandInConsole*> toDetach;

        {
            const std::lock_guard<std::mutex> l (lock);
            toDetach.swap (consoles);
        }

        for (auto* console : toDetach)
            console->detachHostSide (*this);
    }

    // Only consoles that report themselves present are listed, each with its port name as the name
    // and the prefixed name as the identifier.
    juce::Array<MidiPortInfo> listPorts (const juce::String& prefix)
    {
        const std::lock_guard<std::mutex> l (lock);
        juce::Array<MidiPortInfo> ports;

        for (auto* console : consoles)
            if (console->isPresent())
                ports.add ({ console->getPortName(), prefix + console->getPortName() });

        return ports;
    }

    // Gives an empty pointer when no present console has this port name; the new input is recorded
    // so deliverFromConsole can reach it.
    std::unique_ptr<MidiPortInput> openInput (std::shared_ptr<Hub> self, const juce::String& portName, MidiPortInputCallback& callback)
    {
        const std::lock_guard<std::mutex> l (lock);

        if (findPresentConsole (portName) == nullptr)
            return {};

        auto input = std::make_unique<SimulatedInput> (std::move (self), portName, callback);
        inputs.push_back (input.get());
        return input;
    }

    std::unique_ptr<MidiPortOutput> openOutput (std::shared_ptr<Hub> self, const juce::String& portName)
    {
        const std::lock_guard<std::mutex> l (lock);

        if (findPresentConsole (portName) == nullptr)
            return {};

        return std::make_unique<SimulatedOutput> (std::move (self), portName);
    }

    void removeInput (SimulatedInput& input)
    {
        const std::lock_guard<std::mutex> l (lock);
        inputs.erase (std::remove (inputs.begin(), inputs.end(), &input), inputs.end());
    }

    // A message for a port whose console is absent or gone is dropped.
    void sendToConsole (const juce::String& portName, const juce::MidiMessage& message)
    {
        const std::lock_guard<std::mutex> l (lock);

        if (auto* console = findPresentConsole (portName))
            console->handleHostMessage (message);
    }

    // Every open input whose name matches the console's port name gets its own copy; enqueue drops
    // it for inputs that are not started.
    void deliverFromConsole (const StandInConsole& console, const juce::MidiMessage& message) override
    {
        const std::lock_guard<std::mutex> l (lock);
        const auto portName = console.getPortName();

        for (auto* input : inputs)
            if (input->getName() == portName)
                input->enqueue (message);
    }

    // Only the hub's list changes; open ports for this name stay open but no longer receive, and
    // what they send is dropped.
    void consoleDestroyed (StandInConsole& console) override
    {
        const std::lock_guard<std::mutex> l (lock);
        consoles.erase (std::remove (consoles.begin(), consoles.end(), &console), consoles.end());
    }

private:
    // Callers hold lock while calling this.
    StandInConsole* findPresentConsole (const juce::String& portName) const
    {
        for (auto* console : consoles)
            if (console->isPresent() && console->getPortName() == portName)
                return console;

        return nullptr;
    }

    std::mutex lock;
    std::vector<StandInConsole*> consoles;
    std::vector<SimulatedInput*> inputs;
};

//==============================================================================
SimulatedInput::~SimulatedInput()
{
    // Deleting an input from inside its own callback would leave its thread running on a dead object.
    jassert (std::this_thread::get_id() != deliveryThread.get_id());

    // Leaving the hub first stops deliverFromConsole from enqueuing to this input while it is torn
    // down.
    hub->removeInput (*this);

    {
        const std::lock_guard<std::mutex> l (lock);
        shouldExit = true;
        started = false;
        pending.clear();
    }

    changed.notify_all();
    // join waits for any callback still running before the members are destroyed.
    deliveryThread.join();
}

void SimulatedOutput::sendMessageNow (const juce::MidiMessage& message)
{
    hub->sendToConsole (portName, message);
}

//==============================================================================
SimulatedMidiPortSystem::SimulatedMidiPortSystem()
    : hub (std::make_shared<Hub>())
{
}

// Open ports keep the hub itself alive, but with no consoles left they find no port.
SimulatedMidiPortSystem::~SimulatedMidiPortSystem()
{
    hub->removeAllConsoles();
}

void SimulatedMidiPortSystem::addConsole (StandInConsole& console)      { hub->addConsole (console); }
void SimulatedMidiPortSystem::removeConsole (StandInConsole& console)   { hub->removeConsole (console); }

juce::Array<MidiPortInfo> SimulatedMidiPortSystem::getAvailableInputs()    { return hub->listPorts (inputPrefix); }
juce::Array<MidiPortInfo> SimulatedMidiPortSystem::getAvailableOutputs()   { return hub->listPorts (outputPrefix); }

std::unique_ptr<MidiPortInput> SimulatedMidiPortSystem::openInput (const juce::String& identifier, MidiPortInputCallback* callback)
{
    // A null callback, or an identifier without the input prefix, gives an empty pointer.
    if (callback == nullptr || ! identifier.startsWith (inputPrefix))
        return {};

    // The hub is passed its own shared pointer so that the input can hold it.
    return hub->openInput (hub, identifier.substring (inputPrefix.length()), *callback);
}

std::unique_ptr<MidiPortOutput> SimulatedMidiPortSystem::openOutput (const juce::String& identifier)
{
    if (! identifier.startsWith (outputPrefix))
        return {};

    return hub->openOutput (hub, identifier.substring (outputPrefix.length()));
}

juce::String SimulatedMidiPortSystem::inputIdentifierFor (const juce::String& portName)    { return inputPrefix + portName; }
juce::String SimulatedMidiPortSystem::outputIdentifierFor (const juce::String& portName)   { return outputPrefix + portName; }
