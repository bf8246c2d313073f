// Feeds arbitrary bytes as a mix scene slot file and turns them into what a load of a 96-channel system
// would send: every level must lie on the fader's travel and every switch word hold only its eleven bits.
// An embedded scene's elements are read the same way, and what a save would write of it keeps its texts.

#include "core/MixSceneEngine.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto scene = MixSceneFile::parseObject (data, size);

    if (! scene)
        return 0;

    const auto values = MixSceneFile::readForLoad ((*scene)["data"], MixSceneFile::maxChannels);

    for (const auto& channel : values)
    {
        if (! channel)
            continue;

        const auto word = MixSceneEngine::snapshotSwitchWord (channel->cut, channel->automation, channel->smallCut);

        if (channel->fader < 0 || channel->fader > MixSceneFile::maxLevel || (word & ~0x7FF) != 0
            || channel->automation < 0 || channel->automation > MixSceneFile::switchMask)
            __builtin_trap();
    }

    if (const auto* elements = (*scene)["data"].getArray())
    {
        for (const auto& element : *elements)
        {
            const auto partial = MixSceneFile::readPartial (element);

            if ((partial.fader && (*partial.fader < 0 || *partial.fader > MixSceneFile::maxLevel))
                || (partial.automation && (*partial.automation < 0 || *partial.automation > MixSceneFile::switchMask)))
                __builtin_trap();
        }
    }

    // What a save (a slot's rename) writes of it reads again with the same texts, in either layout.
    for (const auto& text : { MixSceneFile::textFor (*scene).text, FittedJsonText::tight (*scene, true) })
    {
        if (text.isEmpty())
            continue;

        const auto again = MixSceneFile::parseObject (text.toRawUTF8(), text.getNumBytesAsUTF8());

        if (again && ((*again)["slotName"] != (*scene)["slotName"] || (*again)["project"] != (*scene)["project"]))
            __builtin_trap();
    }

    return 0;
}
