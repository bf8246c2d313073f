#include <benchmark/benchmark.h>
#include "core/RecallDataModel.h"
#include "recall/RecallViewComponent.h"

#include <fstream>

namespace
{
    /** The process's resident memory in megabytes, from /proc. */
    double residentMegabytes()
    {
        std::ifstream status ("/proc/self/status");
        std::string key;
        double kilobytes = 0;

        while (status >> key)
        {
            if (key == "VmRSS:")
            {
                status >> kilobytes;
                break;
            }

            status.ignore (1 << 12, '\n');
        }

        return kilobytes / 1024.0;
    }

}

/** Every control of a 96-channel console built from the layout: what a snapshot load or a console type
    change costs. */
static void RecallBuildAllControls (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    RecallViewComponent page;
    page.setSize (1024, 760);

    for (auto _ : state)
    {
        page.loadConfigsFile();
        page.drawObjects();
        benchmark::DoNotOptimize (page.objects.size());
    }

    state.counters["residentMB"] = residentMegabytes();
}
BENCHMARK (RecallBuildAllControls)->Unit (benchmark::kMillisecond);

/** One paint of the whole page in bank mode at 1024 by 760, controls included, with live values. */
static void RecallPaintBankMode (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    RecallDataModel model;
    RecallViewComponent page;
    page.setSize (1024, 760);
    page.dataModel = &model;
    page.setSystemSize (96);
    page.refresh();
    page.setBankMode (true);

    for (int c = 0; c < 8; ++c)
        for (int id = 0; id < 128; ++id)
            model.storeReceived (c, (juce::uint8) id, (juce::uint8) ((c * 29 + id * 17) % 128));

    // A snapshot that half the controls differ from.
    for (int c = 0; c < 8; ++c)
        for (auto* object : *page.objects[c])
        {
            object->noTarget = false;
            object->tolerance = 0.05f;
            object->updateTarget (0.5f);
        }

    page.setSection ((int) state.range (0));
    juce::Image image (juce::Image::RGB, 1024, 760, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        page.paintEntireComponent (g, false);
    }
}
BENCHMARK (RecallPaintBankMode)->Unit (benchmark::kMillisecond)->DenseRange (0, 4);
