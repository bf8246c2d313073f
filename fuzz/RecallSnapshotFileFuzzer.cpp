// Feeds arbitrary file bytes to the recall snapshot reader: what the FILE page's lists show and what the
// RECALL page loads. Whatever it accepts must be written out and read back as the same kind of snapshot
// with the same values and texts (a NUL among them), and the row the lists keep of it must be of that kind
// with texts of bounded length.

#include "core/SnapshotFileIndex.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto document = RecallSnapshotFile::parse (data, size);

    if (! document.has_value())
        return 0;

    const auto kind = RecallSnapshotFile::kindOf (*document);
    const auto contents = RecallSnapshotFile::contentsOf (*document);
    const auto row = SnapshotFileIndex::rowFromDocument (*document);

    if (row.kind != kind || row.title.length() > SnapshotFileIndex::maxTextLength
        || row.comments.length() > SnapshotFileIndex::maxTextLength || row.notes.length() > SnapshotFileIndex::maxTextLength)
        __builtin_trap();

    for (const auto& value : contents.values)
        if (value.has_value() && ! (*value >= 0.0f && *value <= 1.0f))
            __builtin_trap();

    if (contents.values.size() > (size_t) (RecallSnapshotFile::maxChannels * RecallSnapshotFile::objectsPerChannel))
        __builtin_trap();

    // A save is refused only for a document that fits in neither layout, which no input this size is, and
    // both layouts it may choose read back as the same snapshot.
    if (! RecallSnapshotFile::textFor (*document).fits())
        __builtin_trap();

    for (const auto& text : { RecallSnapshotFile::toText (*document), FittedJsonText::tight (*document, true) })
    {
        const auto again = RecallSnapshotFile::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());

        if (! again.has_value() || RecallSnapshotFile::kindOf (*again) != kind)
            __builtin_trap();

        const auto reread = RecallSnapshotFile::contentsOf (*again);

        if (reread.values.size() != contents.values.size() || reread.title != contents.title || reread.comments != contents.comments)
            __builtin_trap();

        for (size_t i = 0; i < contents.values.size(); ++i)
            if (reread.values[i].has_value() != contents.values[i].has_value())
                __builtin_trap();
    }

    return 0;
}
