#include <benchmark/benchmark.h>

#include "firmware/FirmwareFlasher.h"
#include "firmware/FirmwareProtocol.h"
#include "link/MidiController.h"
#include "standin/SimulatedMidiPortSystem.h"
#include "standin/StandInConsole.h"
#include "standin/StandInFirmwareDevice.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    juce::MemoryBlock makeImage (size_t size)
    {
        juce::MemoryBlock image (size);
        juce::Random random (42);

        for (size_t i = 0; i < size; ++i)
            image[i] = (char) random.nextInt (256);

        return image;
    }
}

static void FirmwareCrc32_1MiB (benchmark::State& state)
{
    const auto image = makeImage (1 << 20);

    for (auto _ : state)
        benchmark::DoNotOptimize (FirmwareProtocol::crc32 (image.getData(), image.getSize()));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) image.getSize());
}
BENCHMARK (FirmwareCrc32_1MiB);

static void FirmwareBlockEncoding_1MiB (benchmark::State& state)
{
    const auto image = makeImage (1 << 20);
    const auto blocks = FirmwareProtocol::getNumBlocks (image.getSize());

    for (auto _ : state)
    {
        size_t bytes = 0;

        for (juce::uint64 i = 0; i < blocks; ++i)
            bytes += FirmwareProtocol::buildBlockCommand (FirmwareProtocol::getBlock (image, i)).size();

        benchmark::DoNotOptimize (bytes);
    }

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) image.getSize());
}
BENCHMARK (FirmwareBlockEncoding_1MiB);

/** A whole update of a 256 KiB image through the real link and the stand-in device, which answers at once.
    The link sends at most one message per millisecond, so blocks × 1 ms is the bound to compare with. */
static void FirmwareFlash_256KiB (benchmark::State& state)
{
    static juce::ScopedJuceInitialiser_GUI juce;

    const auto image = makeImage (256 * 1024);
    const auto blocks = (double) FirmwareProtocol::getNumBlocks (image.getSize());

    SimulatedMidiPortSystem ports;
    StandInConsole console ("Quorvella Automation 9k", 64);
    StandInFirmwareDevice device (console);
    ports.addConsole (console);

    MidiController link (ports);
    link.stopTimer();
    link.timerCallback();

    FirmwareFlasher flasher (link);

    // Start, the blocks, end, CRC query, commit and finish.
    const auto commandsPerUpdate = (size_t) blocks + 5;
    size_t commandsExpected = 0;
    double seconds = 0;

    for (auto _ : state)
    {
        commandsExpected += commandsPerUpdate;
        flasher.loadImage (image);
        const auto start = juce::Time::getHighResolutionTicks();

        if (flasher.startUpdate() != FirmwareFlasher::StartResult::started)
        {
            state.SkipWithError ("the update did not start");
            break;
        }

        // The device's finished flag stays set from the previous update until its start command arrives,
        // so the update counts as complete once its finish command has been received.
        const auto deadline = juce::Time::getMillisecondCounter() + 60000;

        while (device.getCommands().size() < commandsExpected && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (1);

        if (! device.isFinished())
        {
            state.SkipWithError ("the update did not complete");
            break;
        }

        seconds += juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
    }

    flasher.reset();
    state.counters["blocks"] = blocks;
    state.counters["bound_ms"] = blocks * 1.0;
    state.counters["bound_ratio"] = (double) state.iterations() * blocks * 0.001 / seconds;
}
BENCHMARK (FirmwareFlash_256KiB)->Unit (benchmark::kMillisecond)->Iterations (2)->UseRealTime();
