/*
 * Shared support for the link tests: a listener that turns each callback into one line of text, a
 * clock the tests move by hand, a port system that can hide or refuse ports and logs opens and
 * sends, and a fixture wiring these to one console and one MidiController. Console messages reach
 * the controller on input threads, so the listener guards its log with a mutex and lets tests
 * block until an event appears. The fixture stops the controller's timer; tests drive it with
 * timerCallback after moving the clock, and use deliver to wait for the input thread.
 */
#pragma once

#include <gtest/gtest.h>

#include "link/MidiController.h"
#include "link/MonotonicClock.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"
#include "PumpUntil.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace linktest
{
    /* Two-digit upper-case hex per byte, separated by spaces: { 0x90, 0x3C, 0x64 } gives "90 3C
       64", and a size of 0 gives an empty string. */
    inline std::string hexBytes (const juce::uint8* data, size_t size)
    {
        std::string text;

        for (size_t i = 0; i < size; ++i)
            text += (i > 0 ? " " : "") + juce::String::toHexString ((int) data[i]).paddedLeft ('0', 2).toUpperCase().toStdString();

        return text;
    }

    inline std::string hexBytes (const juce::MidiMessage& message)
    {
        return hexBytes (message.getRawData(), (size_t) message.getRawDataSize());
    }

    /** Writes every listener event as one line of text, and lets a test wait for events from other threads. */
    class RecordingListener : public MidiControllerListener
    {
    public:
        void midiConnectionStatusChanged (bool isConnected, const juce::String& in, const juce::String& out) override
        {
            /* The flag is written as 0 or 1 and each port name is wrapped in brackets, so empty
               names show as []. */
            record ("status " + std::to_string ((int) isConnected) + " [" + in.toStdString() + "] [" + out.toStdString() + "]");
        }

        void midiMessageReceived (const juce::MidiMessage& message) override   { record ("midi " + hexBytes (message)); }
        void systemInfoUpdated (juce::uint8 type, juce::uint8 count) override  { record ("info " + num (type) + " " + num (count)); }
        void faderValueChanged (juce::uint8 ch, juce::uint8 kind, juce::uint16 level) override
        {
            record ("fader " + num (ch) + " " + num (kind) + " " + num (level));
        }
        void faderBankUpdated (juce::uint8 bank, juce::uint8 kind) override     { record ("bank " + num (bank) + " " + num (kind)); }
        void heartbeatReceived() override                                       { record ("heartbeat"); }
        void automationObjectsChanged (juce::uint8 ch, juce::uint16 objects) override
        {
            record ("objects " + num (ch) + " " + num (objects));
        }
        void cutStateChanged (juce::uint8 ch, bool cutOn, bool smallFader) override
        {
            record ("cut " + num (ch) + " " + num (cutOn) + " " + num (smallFader));
        }
        void configRegisterUpdated (juce::uint8 reg, juce::uint32 value) override { record ("config " + num (reg) + " " + num (value)); }
        void automationModeChanged (juce::uint8 ch, juce::uint8 mode, juce::uint8 zone) override
        {
            record ("mode " + num (ch) + " " + num (mode) + " " + num (zone));
        }
        void recallObjectsReceived (juce::uint8 ch, juce::uint8 count, const juce::uint8* objects, const juce::uint8* values) override
        {
            /* Objects and values are each count bytes long and are read only during this call. */
            record ("recall " + num (ch) + " " + num (count) + " [" + hexBytes (objects, count) + "] [" + hexBytes (values, count) + "]");
        }
        void firmwareUpdateMessageReceived (const juce::uint8* payload, size_t length, juce::uint32 value) override
        {
            record ("firmware [" + hexBytes (payload, length) + "] " + num (value));
        }

        /* Returns a copy taken under the lock, so a test can inspect it while deliveries continue. */
        std::vector<std::string> events() const
        {
            const std::lock_guard<std::mutex> sl (lock);
            return recorded;
        }

        void clear()
        {
            const std::lock_guard<std::mutex> sl (lock);
            recorded.clear();
        }

        /** Waits until an event equal to this one has been recorded. */
        bool waitFor (const std::string& event, int timeoutMs = patientWaitMs)
        {
            std::unique_lock<std::mutex> sl (lock);
            /* The predicate is checked before waiting and after every wake-up, so an event
               recorded before the call satisfies it at once; false means the timeout ran out. */
            return changed.wait_for (sl, std::chrono::milliseconds (timeoutMs), [&]
            {
                return std::find (recorded.begin(), recorded.end(), event) != recorded.end();
            });
        }

        bool waitForCount (size_t count, int timeoutMs = patientWaitMs)
        {
            std::unique_lock<std::mutex> sl (lock);
            return changed.wait_for (sl, std::chrono::milliseconds (timeoutMs), [&] { return recorded.size() >= count; });
        }

    protected:
        /* Subclasses override this to see every event; the notify comes after the lock is
           released, so woken waiters do not block on it. */
        virtual void record (std::string event)
        {
            {
                const std::lock_guard<std::mutex> sl (lock);
                recorded.push_back (std::move (event));
            }
            changed.notify_all();
        }

        /* Casting through long long makes uint8 values print as numbers rather than characters,
           and bools as 0 or 1. */
        template <typename T>
        static std::string num (T value) { return std::to_string ((long long) value); }

    private:
        mutable std::mutex lock;
        std::condition_variable changed;
        std::vector<std::string> recorded;
    };

    /** A clock the test moves by hand; read from the input threads too. */
    struct FakeClock
    {
        /* Starts at 100000 rather than 0, so a lastMessageTime of 0 reads as 100 seconds of
           silence. */
        std::atomic<juce::int64> nowMs { 100000 };

        /* The returned function reads nowMs on every call, so it must not outlive the clock. */
        std::function<juce::int64()> function() { return [this] { return nowMs.load(); }; }
        void advance (juce::int64 ms) { nowMs += ms; }
    };

    /**
        The simulated port system with a few knobs that the stand-in console does not have: ports can be hidden from
        the lists while still opening, outputs can be hidden or refused, and every open and every send is recorded,
        so the link's reconnection attempts, pacing and port lifetimes can be observed.
    */
    class InstrumentedPortSystem : public MidiPortSystem
    {
    public:
        /* Without a clock, every input open is logged at time 0. */
        explicit InstrumentedPortSystem (FakeClock* clockToStamp = nullptr) : clock (clockToStamp) {}

        SimulatedMidiPortSystem simulated;

        /* hideAll empties both lists and hideOutputs only the output list; neither stops a port
           from opening by identifier. refuseOutputs makes every output open fail. */
        std::atomic<bool> hideAll { false }, hideOutputs { false }, refuseOutputs { false };
        /* Counts outputs destroyed while a send was still running in them. */
        std::atomic<int> sendsOverlappingClose { 0 };

        juce::Array<MidiPortInfo> getAvailableInputs() override
        {
            return hideAll ? juce::Array<MidiPortInfo>() : simulated.getAvailableInputs();
        }

        juce::Array<MidiPortInfo> getAvailableOutputs() override
        {
            return hideAll || hideOutputs ? juce::Array<MidiPortInfo>() : simulated.getAvailableOutputs();
        }

        std::unique_ptr<MidiPortInput> openInput (const juce::String& identifier, MidiPortInputCallback* callback) override
        {
            {
                const std::lock_guard<std::mutex> sl (lock);
                /* Logged before the open is tried, so failed opens count as attempts too. */
                inputOpenTimes.push_back (clock != nullptr ? clock->nowMs.load() : 0);
            }
            return simulated.openInput (identifier, callback);
        }

        std::unique_ptr<MidiPortOutput> openOutput (const juce::String& identifier) override
        {
            if (refuseOutputs)
                return {};

            auto output = simulated.openOutput (identifier);
            /* Only successful opens are wrapped; a null from the simulated system is passed
               through. */
            return output == nullptr ? nullptr : std::make_unique<RecordingOutput> (*this, std::move (output));
        }

        std::vector<juce::int64> getInputOpenTimes() const
        {
            const std::lock_guard<std::mutex> sl (lock);
            return inputOpenTimes;
        }

        /* Times come from JUCE's high-resolution millisecond counter, not from the fake clock, so
           the real pacing between sends can be measured. */
        std::vector<double> getSendTimes() const
        {
            const std::lock_guard<std::mutex> sl (lock);
            return sendTimes;
        }

        /** When each send started and ended, in nanoseconds of the monotonic clock, in the order they started. */
        struct SendSpan { juce::int64 start, end; };

        std::vector<SendSpan> getSendSpans() const
        {
            const std::lock_guard<std::mutex> sl (lock);
            return sendSpans;
        }

        /** Makes every send take this long, to widen the window in which a port could be closed under it. */
        std::atomic<int> sendDurationMicroseconds { 0 };

        /** Called on the sending thread with each message just before it goes to the console, while the
            link's sender is in the middle of a send; set it before the output opens. */
        std::function<void (const juce::MidiMessage&)> beforeSend;

    private:
        class RecordingOutput : public MidiPortOutput
        {
        public:
            RecordingOutput (InstrumentedPortSystem& ownerSystem, std::unique_ptr<MidiPortOutput> wrappedOutput)
                : owner (ownerSystem), wrapped (std::move (wrappedOutput)) {}

            ~RecordingOutput() override
            {
                /* A set flag means the port is being destroyed while a send is still running in
                   it. */
                if (sending)
                    ++owner.sendsOverlappingClose;
            }

            void sendMessageNow (const juce::MidiMessage& message) override
            {
                sending = true;
                const auto startNanos = MonotonicClock::nowNanos();
                size_t span = 0;
                {
                    const std::lock_guard<std::mutex> sl (owner.lock);
                    owner.sendTimes.push_back (juce::Time::getMillisecondCounterHiRes());
                    /* Keeps this span's index because other sends may append spans before this one
                       finishes; the end time is written through that index. */
                    span = owner.sendSpans.size();
                    owner.sendSpans.push_back ({ startNanos, startNanos });
                }

                /* The delay happens before the message is forwarded, widening the time the send
                   stays open. */
                if (const auto us = owner.sendDurationMicroseconds.load(); us > 0)
                    std::this_thread::sleep_for (std::chrono::microseconds (us));

                if (owner.beforeSend != nullptr)
                    owner.beforeSend (message);

                wrapped->sendMessageNow (message);

                {
                    const std::lock_guard<std::mutex> sl (owner.lock);
                    owner.sendSpans[span].end = MonotonicClock::nowNanos();
                }

                sending = false;
            }

            juce::String getName() const override       { return wrapped->getName(); }
            juce::String getIdentifier() const override { return wrapped->getIdentifier(); }

        private:
            InstrumentedPortSystem& owner;
            std::unique_ptr<MidiPortOutput> wrapped;
            std::atomic<bool> sending { false };
        };

        /* May be null; see the constructor. */
        FakeClock* clock;
        mutable std::mutex lock;
        std::vector<juce::int64> inputOpenTimes;
        std::vector<double> sendTimes;
        std::vector<SendSpan> sendSpans;
    };

    /** A controller on the simulated ports of one stand-in console, driven by a fake clock and direct ticks. */
    class ConnectedControllerTest : public ::testing::Test
    {
    protected:
        explicit ConnectedControllerTest (juce::String portName = "Quorvella 9K")
            : console (portName, 96)
        {
            /* Kept messages feed receivedFrames and waitForReceived. */
            console.setKeepsReceived (true);
            ports.simulated.addConsole (console);
            /* With the timer stopped, the controller runs only when a test ticks it. */
            controller.stopTimer();
            controller.addListener (&listener);
        }

        ~ConnectedControllerTest() override
        {
            controller.removeListener (&listener);
        }

        void connect()
        {
            /* One discovery pass; the connect events are then cleared so tests compare against a
               clean log. */
            controller.timerCallback();
            ASSERT_TRUE (controller.connected.load());
            listener.clear();
        }

        void tickAfter (juce::int64 ms)
        {
            /* The clock moves first, so the tick sees the new time. */
            clock.advance (ms);
            controller.timerCallback();
        }

        /** Sends the console's messages, then a marker message, and returns what the listener got before the marker. */
        std::vector<std::string> deliver (const std::function<void()>& send)
        {
            listener.clear();
            send();
            /* The marker follows the test's messages on the same input, so if delivery keeps
               order, its arrival shows the earlier messages were handled. */
            const auto marker = juce::MidiMessage::programChange (1, 42);
            console.sendRawBytes (marker);
            const auto markerEvent = "midi " + hexBytes (marker);
            EXPECT_TRUE (listener.waitFor (markerEvent));
            auto events = listener.events();
            /* Drops the marker and everything after it; if the marker never came, find returns end
               and every event is kept. */
            events.erase (std::find (events.begin(), events.end(), markerEvent), events.end());
            return events;
        }

        /** The frames the console received, as hex text. */
        std::vector<std::string> receivedFrames() const
        {
            std::vector<std::string> frames;

            for (auto& m : console.getReceived())
                frames.push_back (hexBytes (m));

            return frames;
        }

        /* Declaration order matters: clock, console and ports are built before the controller that
           uses them, and the controller is destroyed first. */
        FakeClock clock;
        StandInConsole console;
        InstrumentedPortSystem ports { &clock };
        RecordingListener listener;
        MidiController controller { ports, clock.function() };
    };
}
