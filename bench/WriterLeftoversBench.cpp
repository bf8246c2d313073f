#include <benchmark/benchmark.h>

#include "TempFolder.h"
#include "core/WriterLeftovers.h"

// Sweeping a recall folder of 20,000 snapshots without leftovers: one listing, no stat but for names of the
// writer's shape. What a project's opening hands to the sweeping thread.
static void WriterLeftoversSweepOf20000Snapshots (benchmark::State& state)
{
    TempFolder temp;

    for (int i = 0; i < 20000; ++i)
        temp.folder.getChildFile ("take" + juce::String (i) + ".json").create();

    for (auto _ : state)
        benchmark::DoNotOptimize (WriterLeftovers::removeFrom (temp.folder, juce::Time::getCurrentTime()));
}

BENCHMARK (WriterLeftoversSweepOf20000Snapshots)->Unit (benchmark::kMillisecond);
