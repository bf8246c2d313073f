#include <benchmark/benchmark.h>
#include "core/RecallSnapshotFile.h"

namespace
{
    /** A full 96-channel recall snapshot as a completed scan hands it to the save page. */
    juce::var fullSnapshot()
    {
        juce::Array<juce::var> values;

        for (int i = 0; i < 96 * RecallSnapshotFile::objectsPerChannel; ++i)
            values.add (RecallSnapshotFile::storedValue ((float) ((i * 37) % 128) / 127.0f));

        RecallSnapshotFile::Details details;
        details.fileName = "Full Console";
        details.title = "Benchmark";
        return RecallSnapshotFile::makeRecallDocument (details, juce::Time::getCurrentTime(), values);
    }
}

/** Builds the text of a 96-channel snapshot (13,056 values), writes it through the checked temporary file
    and reads it back; the counter "bytes" is the file's size. */
static void RecallSnapshot_WriteAndReadBack96Channels (benchmark::State& state)
{
    const auto document = fullSnapshot();
    const auto folder = juce::File::createTempFile ("bench");
    folder.createDirectory();
    const auto target = RecallSnapshotFile::fileFor (folder, "Full Console");

    for (auto _ : state)
    {
        if (! RecallSnapshotFile::write (folder, target, RecallSnapshotFile::toText (document)))
            state.SkipWithError ("write failed");

        const auto contents = RecallSnapshotFile::contentsOf (RecallSnapshotFile::load (target).value_or (juce::var()));
        benchmark::DoNotOptimize (contents.values.size());
    }

    state.counters["bytes"] = (double) target.getSize();
    folder.deleteRecursively();
}
BENCHMARK (RecallSnapshot_WriteAndReadBack96Channels)->Unit (benchmark::kMillisecond);
