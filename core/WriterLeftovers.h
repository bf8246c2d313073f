#pragma once

#include "core/BackgroundFileJobs.h"

/**
    Removes the temporary files that AtomicFileWriter leaves behind when the program is killed in the middle
    of a save (before its rename), which nothing else would ever remove.

    In each folder given, a file goes only when its name has exactly the writer's temporary shape
    (AtomicFileWriter::isTemporaryName), it is a regular file (not a link, a folder or anything else), and
    nothing has written to it for minimumAgeMinutes: a save in progress writes its file within seconds.
    Every other entry stays, and nothing below the folders' own entries is looked at.

    A project's "recall" folder may hold 20,000 snapshots, and its listing is no work for the message thread:
    removeLater hands the folders to the pages' file-jobs thread (BackgroundFileJobs).
*/
class WriterLeftovers
{
public:
    /** How long a temporary file must have been left alone before it counts as a leftover. The longest save
        writes 8 MB, flushes it and reads it back, seconds even on a slow network share, and a download
        writes its file piece by piece as the pieces come, changing it each time; another computer saving
        into a shared project folder stamps its files with its own clock, which may be off by a few
        minutes. Ten minutes lies well beyond all of these, and a leftover costs nothing but disk space
        until the next start or project opening. */
    static constexpr int minimumAgeMinutes = 10;

    WriterLeftovers() = default;

    /** Removes the leftovers directly inside one folder, on the calling thread; the number removed. A
        missing or unreadable folder has none. */
    static int removeFrom (const juce::File& folder, juce::Time now);

    /** The folders of a project that the program writes into: the project folder, "mix" with its scene
        page folders "A" to "H", and "recall". */
    static juce::Array<juce::File> foldersOfProject (const juce::File& projectFolder);

    /** Queues the folders for the file-jobs thread and returns at once. Message thread only. */
    void removeLater (const juce::Array<juce::File>& folders);

    /** Waits until every folder queued so far has been looked at; false when the time ran out first. For
        tests: the program itself never waits for it. Message thread only. */
    bool waitUntilDone (int timeoutMs);

    /** How many leftovers the sweeps queued here have removed, as far as their results have come back. */
    int getNumRemoved() const noexcept    { return *numRemoved; }

private:
    juce::SharedResourcePointer<BackgroundFileJobs> jobs;
    /** Shared with the sweeps' results, which may come back after this object has gone. */
    std::shared_ptr<int> numRemoved = std::make_shared<int> (0);

    JUCE_DECLARE_NON_COPYABLE (WriterLeftovers)
};
