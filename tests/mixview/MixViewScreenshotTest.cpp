#include <gtest/gtest.h>
#include "Screenshots.h"
#include "app/MainComponent.h"
#include "app/ScopedIpcPipe.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"
#include "MixViewTestSupport.h"

void tolerateXErrorsLikeTheProgram();

namespace
{
    // Looks only at the direct children of parent, not grandchildren, and returns the large fader
    // panel of the first MixViewComponent found, or nullptr when none is a MixViewComponent.
    MixViewPanel* findPanel (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
            if (auto* mix = dynamic_cast<MixViewComponent*> (child))
                return &mix->largeFaderPanel;

        return nullptr;
    }
}

TEST (MixViewScreenshots, WelcomeSystemsAndEditMode)
{
    if (screenshotFolder() == juce::File())
        GTEST_SKIP() << "BRISVANE_SCREENSHOT_DIR is not set";
    juce::Desktop::getInstance().getDisplays();
    tolerateXErrorsLikeTheProgram();

    // A null port means no console is attached; channels is then 0 and is not used.
    struct Case { const char* name; const char* port; int channels; bool edit; };
    const Case cases[] = { { "mixview-welcome", nullptr, 0, false },
                           { "mixview-type7-48", "Quorvella 9k", 48, false },
                           { "mixview-type9-96", "Quorvella Slidebank", 96, false },
                           { "mixview-type7-48-edit", "Quorvella 9k", 48, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Root, pipe and ports are built fresh for each case so the cases share no state.
        mixtest::ScopedSharedRoot root;
        ScopedIpcPipe pipe { "brisvane_mixshots" };
        SimulatedMidiPortSystem ports;
        std::unique_ptr<StandInConsole> console;

        if (c.port != nullptr)
        {
            console = std::make_unique<StandInConsole> (c.port, c.channels);
            ports.addConsole (*console);
        }

        {
            // Kept in its own block so the main component is destroyed before the console is
            // removed from the ports.
            MainComponent main (ports);
            // MainComponent is both kinds of timer, so each stopTimer call has to be qualified;
            // with both stopped, the test drives the link and the core ticks by hand.
            main.juce::Timer::stopTimer();
            main.juce::HighResolutionTimer::stopTimer();
            main.setSize (1024, 760);

            if (console != nullptr)
            {
                main.getHardwareLink()->timerCallback();
                console->sendHeartbeat();
                // An ASSERT failure here ends the whole test, so later cases do not run.
                ASSERT_TRUE (mixtest::pumpUntil ([&] { return main.getSystemSize() == c.channels; }));

                // Something to look at: faders spread over the travel, a few cuts, modes and switches.
                for (int bank = 0; bank < c.channels / 8; ++bank)
                {
                    std::array<juce::uint16, 8> large {}, small {};
                    std::array<juce::uint8, 8> modes {};
                    std::array<bool, 8> cuts {};

                    for (int s = 0; s < 8; ++s)
                    {
                        // Spreads levels by channel number: for example channel 20 gives 740 % 700
                        // = 40 on the large fader and 1060 % 900 = 160 on the small one.
                        large[(size_t) s] = (juce::uint16) ((bank * 8 + s) * 37 % 700);
                        small[(size_t) s] = (juce::uint16) ((bank * 8 + s) * 53 % 900);
                        modes[(size_t) s] = (juce::uint8) ((bank + s) % 9);
                        // A strip is cut when (bank + s) is a multiple of 5, so each bank has one
                        // or two cut strips.
                        cuts[(size_t) s] = (bank + s) % 5 == 0;
                    }

                    console->sendFaderLevels (bank, 1, large);
                    console->sendFaderLevels (bank, 2, small);
                    console->sendZoneModes (0, bank, modes);
                    console->sendZoneModes (2, bank, modes);
                    console->sendCuts (bank, false, cuts);
                }

                // The cuts of the last bank come last.
                const auto lastBank = c.channels / 8 - 1;
                // Picks the first strip in the last bank whose cut is set. With 48 channels,
                // lastBank is 5 and the offset is (5 - 0) % 5 = 0, giving channel 40. With 96
                // channels, lastBank is 11 and the offset is (5 - 1) % 5 = 4, giving channel 92.
                const auto cutChannel = lastBank * 8 + (5 - lastBank % 5) % 5;
                ASSERT_TRUE (mixtest::pumpUntil ([&] { return main.getCore().channels.getLargeCutState (cutChannel); }));

                for (int tick = 0; tick < 22; ++tick)
                    main.getCore().messageTick();
            }

            auto* panel = findPanel (main);
            ASSERT_NE (panel, nullptr);

            // Edit mode is entered after the data arrives and before the capture, so the
            // screenshot shows the edit state.
            if (c.edit)
                panel->enterEditMode();

            saveScreenshot (main, c.name);
        }

        if (console != nullptr)
            ports.removeConsole (*console);
    }
}
