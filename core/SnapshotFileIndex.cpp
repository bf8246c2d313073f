#include "core/SnapshotFileIndex.h"

#include <algorithm>

namespace
{
    /** More entries than any project holds; beyond it the index starts afresh rather than grow without bound. */
    constexpr size_t maxEntries = 4096;
}

const SnapshotFileIndex::Entry& SnapshotFileIndex::entryFor (const juce::File& file)
{
    const auto size = file.getSize();
    const auto modified = file.getLastModificationTime().toMilliseconds();
    const auto key = file.getFullPathName();

    if (auto found = entries.find (key); found != entries.end()
          && found->second.size == size && found->second.modified == modified)
        return found->second;

    if (entries.size() >= maxEntries)
        entries.clear();

    auto& entry = entries[key];
    entry.size = size;
    entry.modified = modified;
    entry.document = RecallSnapshotFile::load (file).value_or (juce::var());
    ++numReads;
    return entry;
}

juce::var SnapshotFileIndex::documentOf (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    return entryFor (file).document;
}

juce::Array<juce::File> SnapshotFileIndex::find (const juce::File& folder, bool isMix)
{
    juce::Array<juce::File> found;

    if (! folder.isDirectory())
        return found;

    struct Candidate
    {
        juce::File file;
        juce::int64 time;
    };

    std::vector<Candidate> candidates;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (file.getFileName().endsWithIgnoreCase (".json"))
            candidates.push_back ({ file, file.getLastModificationTime().toMilliseconds() });

    std::stable_sort (candidates.begin(), candidates.end(),
                      [] (const Candidate& a, const Candidate& b) { return a.time > b.time; });

    const auto wanted = isMix ? RecallSnapshotFile::Kind::mix : RecallSnapshotFile::Kind::recall;

    for (const auto& candidate : candidates)
        if (RecallSnapshotFile::kindOf (entryFor (candidate.file).document) == wanted)
            found.add (candidate.file);

    return found;
}

juce::String SnapshotFileIndex::signatureOf (const juce::Array<juce::File>& files)
{
    juce::String signature;

    for (const auto& file : files)
        signature << file.getFullPathName() << '\x1f' << file.getSize() << '\x1f'
                  << file.getLastModificationTime().toMilliseconds() << '\x1e';

    return signature;
}
