// Feeds arbitrary bytes as a typed project name, and as a "project.json", to what the FILE page makes of
// them: a project name must always be one plain folder name directly inside the projects folder, and the
// project file written for it must read back as an object holding that name.

#include "core/OutsideJson.h"
#include "core/ProjectFolder.h"
#include "core/RecallSnapshotFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // As a project file: nothing reads one back, but whatever reads a file of a project reads it safely.
    juce::ignoreUnused (RecallSnapshotFile::kindOf (RecallSnapshotFile::parse (data, size).value_or (juce::var())));

    // As typed text: a text field only ever holds well-formed text.
    if (! OutsideJson::isPlainText (data, size))
        return 0;

    const auto typed = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    const auto name = ProjectFolder::cleanName (typed);

    if (name.isEmpty())
        return 0;

    if (name.containsAnyOf ("/\\:*?\"<>|") || name.startsWithChar ('~') || name.startsWithChar ('.')
        || name != name.trim() || name.length() > ProjectFolder::maxNameLength
        || name.getNumBytesAsUTF8() > (size_t) ProjectFolder::maxNameBytes || ProjectFolder::cleanName (name) != name)
        __builtin_trap();

    const juce::File projects ("/projects");
    const auto folder = ProjectFolder::folderFor (projects, name);

    if (folder.getParentDirectory() != projects || folder.getFileName() != name)
        __builtin_trap();

    const auto text = ProjectFolder::makeProjectFileText (name, juce::Time (1700000000000), 7);
    const auto document = RecallSnapshotFile::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());

    if (! document.has_value() || (*document)["name"].toString() != name || ! (bool) (*document)["hasRecall"])
        __builtin_trap();

    return 0;
}
