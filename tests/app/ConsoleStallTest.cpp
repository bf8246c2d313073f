#include <gtest/gtest.h>
#include "PumpUntil.h"
#include "app/MainComponent.h"
#include "ScopedSharedRoot.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"

namespace
{
    /** The main component over a stand-in console, with a shared-data root and plug-in pipe of the test's own. */
    class ConsoleStallTest : public ::testing::Test
    {
    protected:
        ConsoleStallTest()
        {
            ports.addConsole (console);
            main = std::make_unique<MainComponent> (ports);

            // The test moves the main link's tick itself.
            link().stopTimer();
        }

        ~ConsoleStallTest() override
        {
            main.reset();
            ports.removeConsole (console);
        }

        MidiController& link()  { return *main->getHardwareLink(); }

        /** The "systemSize" stored in the configuration file; -1 when it holds none. */
        int storedSystemSize() const
        {
            const auto document = ConfigFile::loadObject (environment.configFile());
            return document && document->hasProperty ("systemSize") ? (int) document->getProperty ("systemSize", {}) : -1;
        }

        bool pumpUntil (const std::function<bool()>& condition)
        {
            return pumpMessagesUntil (condition, patientWaitMs, 10);
        }

        ScopedProgramEnvironment environment { "brisvane_stall" };
        SimulatedMidiPortSystem ports;
        StandInConsole console { "Quorvella Slidebank", 48 };
        std::unique_ptr<MainComponent> main;
    };
}

TEST_F (ConsoleStallTest, AStallThatKeepsThePortsLeavesTheSavedSystemSize)
{
    link().timerCallback();
    ASSERT_TRUE (link().connected.load());

    console.sendHeartbeat();
    ASSERT_TRUE (pumpUntil ([this] { return main->getSystemSize() == 48 && storedSystemSize() == 48; }))
        << "size " << main->getSystemSize() << ", stored " << storedSystemSize();

    // The console goes silent but keeps its ports: the watchdog drops the link at the next tick more than
    // five seconds after the last message, and discovery finds the same ports again at once, without a count.
    console.setSilent (true);
    link().lastMessageTime = juce::Time::currentTimeMillis() - 6000;
    link().timerCallback();
    ASSERT_TRUE (link().connected.load());
    ASSERT_TRUE (pumpUntil ([this] { return main->getSystemSize() == 0; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (storedSystemSize(), 48);
    EXPECT_EQ (ConfigFile (environment.configFile()).read().systemSize.value_or (0), 48)
        << "a start without the console opens with the last known size";

    // A window resize (or any other setting) saved while the size is unknown keeps it too.
    main->saveConfig();
    EXPECT_EQ (storedSystemSize(), 48);

    // When the console speaks again its count comes back.
    console.setSilent (false);
    console.sendHeartbeat();
    ASSERT_TRUE (pumpUntil ([this] { return main->getSystemSize() == 48; }));
    EXPECT_EQ (storedSystemSize(), 48);
}
