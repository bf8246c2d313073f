/*
 * Moves channel state between the core's channel tables and scene data. save and buildEmbedded
 * read the tables through presentChannels. load, loadUtility, undo and applyEmbedded write them
 * and send the result to the hardware in banks of eight. Each sending operation fixes one operator
 * mark first; all but undo take an undo copy before applying. Per bank, they store the applied
 * channels, tell a live plug-in and send the bank, then end with one register-48 notice. The undo
 * arrays and their channel count are the only state that changes between calls.
 */
#include "MixSceneEngine.h"
#include "ProjectFolder.h"

namespace
{
    // Twelve banks of eight cover the 96 channels a scene holds; a bank is sent only while its
    // first channel lies below the channel count.
    constexpr int numBanks = 12;
    constexpr int bankSize = 8;
    // The bottom of the fader travel is the file's largest level; -INF, the initial undo arrays
    // and every channel beyond the count send it.
    constexpr juce::uint16 bottomLevel = (juce::uint16) MixSceneFile::maxLevel;
}

juce::uint8 MixSceneEngine::RecallFlags::snapshotFlags() const noexcept
{
    // Faders and switches without cuts give 0x10 | 0x40 = 0x50.
    return (juce::uint8) ((faders ? 0x10 : 0) | (cuts ? 0x20 : 0) | (switches ? 0x40 : 0));
}

int MixSceneEngine::RecallFlags::noticeValue() const noexcept
{
    // Faders alone give 1, cuts or switches alone 2, all three 3; none gives 0, for which
    // sendNotice sends nothing.
    return (faders ? 1 : 0) | (cuts || switches ? 2 : 0);
}

//==============================================================================
MixSceneEngine::MixSceneEngine (ConsoleCore& coreToUse, std::function<juce::Time()> clockToUse)
    : core (coreToUse), clock (std::move (clockToUse))
{
    if (! clock)
        clock = [] { return juce::Time::getCurrentTime(); };

    undoFaderLevels.fill (bottomLevel);
    undoSwitchWords.fill (0);
}

int MixSceneEngine::getChannelCount() const noexcept
{
    // A system size above 96 acts on 96 channels, a negative one on none.
    return juce::jlimit (0, MixSceneFile::maxChannels, core.systemSize.load());
}

juce::uint16 MixSceneEngine::snapshotSwitchWord (bool cut, int automation, bool smallCut) noexcept
{
    // For a cut, automation 5 (within switchMask) and a small cut: 1 | (5 << 1) | 0x400 = 0x40B.
    // Automation bits outside switchMask are dropped.
    return (juce::uint16) ((cut ? 1 : 0) | ((automation & MixSceneFile::switchMask) << 1) | (smallCut ? 0x400 : 0));
}

juce::uint16 MixSceneEngine::presentSwitchWord (int channel) const
{
    const auto& t = core.channels;
    return snapshotSwitchWord (t.getLargeCutState (channel), t.getAutomationObjects (channel), t.getSmallCutState (channel));
}

SimplifiedIPCServer* MixSceneEngine::livePlugin() const
{
    auto* server = core.getPluginLink();
    // A link whose plug-in is not alive counts as no plug-in, so stores then change only the
    // tables.
    return server != nullptr && server->isPluginAlive() ? server : nullptr;
}

OperatorMark MixSceneEngine::takeMark (OperatorMark mark) const
{
    // One act, one mark: every bank of the scene counts from the same moment.
    return mark.isNow() ? core.markPluginWritten() : mark;
}

void MixSceneEngine::sendBank (int bank, const juce::uint16* levels, const juce::uint16* switchWords, juce::uint8 flags,
                               OperatorMark mark)
{
    core.sendSceneBank (bank, levels, switchWords, flags, mark);
}

void MixSceneEngine::sendNotice (int value, OperatorMark mark)
{
    // Nothing is sent for a 0 notice, nor without a hardware link.
    if (value == 0)
        return;

    if (auto* link = core.getHardwareLink())
        link->sendConfigUpdate (48, value, mark);
}

std::pair<juce::uint16, juce::uint16> MixSceneEngine::presentStrip (int channel, int count) const
{
    // Channels past the count pad the last bank. With 20 channels, bank 2 sends 16 to 19 as they
    // are and 20 to 23 at the bottom with no switches.
    if (channel >= count)
        return { bottomLevel, 0 };

    return { (juce::uint16) core.channels.getLargeFaderLevel (channel), presentSwitchWord (channel) };
}

void MixSceneEngine::takeUndoCopy()
{
    const auto count = getChannelCount();

    // All 96 entries are rewritten, those beyond the count as bottom and no switches, so a smaller
    // copy leaves nothing of an older one.
    for (int c = 0; c < MixSceneFile::maxChannels; ++c)
    {
        std::tie (undoFaderLevels[(size_t) c], undoSwitchWords[(size_t) c]) = presentStrip (c, count);
    }

    // undo() uses this count to separate channels it holds values for from those it sends as they
    // are.
    undoChannelCount = count;
    undoAvailable = true;
}

void MixSceneEngine::storeChannel (int channel, juce::uint16 level, juce::uint16 switchWord, RecallFlags flags)
{
    auto& t = core.channels;
    auto* plugin = livePlugin();

    // Each part is stored and sent to the plug-in only when its toggle is on; the channel is
    // marked dirty in any case.
    if (flags.faders)
    {
        t.setLargeFaderLevel (channel, level);

        if (plugin != nullptr)
            plugin->sendZoneFaderState (0, (juce::uint8) channel, level);
    }

    if (flags.cuts)
    {
        // Bit 0 is the large cut and bit 10 the small cut; the small cut is both set and shown.
        const bool cut = (switchWord & 1) != 0, smallCut = (switchWord & 0x400) != 0;
        t.setLargeCutState (channel, cut);
        t.setSmallCutState (channel, smallCut);
        t.setSmallCutShown (channel, smallCut);

        if (plugin != nullptr)
            plugin->sendZoneCutState (1, (juce::uint8) channel, cut);
    }

    if (flags.switches)
    {
        // The automation switches sit from bit 1, so shifting down and masking with switchMask
        // recovers the word snapshotSwitchWord packed.
        const auto word = (juce::uint16) ((switchWord >> 1) & MixSceneFile::switchMask);
        t.setAutomationObjects (channel, word);

        if (plugin != nullptr)
            plugin->sendObjectsState ((juce::uint8) channel, word);
    }

    t.markChannelDirty (channel);
}

//==============================================================================
MixSceneEngine::SaveResult MixSceneEngine::save (const juce::File& projectFolder, int page, int slot, juce::String* whyRefused)
{
    // The slot is checked before the project, so an invalid slot reports invalidSlot even with no
    // project.
    if (! MixSceneFile::isValidSlot (page, slot))
        return SaveResult::invalidSlot;

    if (projectFolder == juce::File())
        return SaveResult::noProject;

    // Only channels below the count go into the scene, stamped with the clock's time.
    const auto scene = MixSceneFile::makeScene (page, slot, projectFolder.getFileName(), clock(), {}, presentChannels());

    const auto outcome = MixSceneFile::write (projectFolder, MixSceneFile::getSlotFile (projectFolder, page, slot), scene);

    // Any state other than written or linkLeadsOutside ends as writeFailed.
    switch (outcome.state)
    {
        case AtomicFileWriter::Outcome::State::written:
            return SaveResult::saved;

        case AtomicFileWriter::Outcome::State::linkLeadsOutside:
            if (whyRefused != nullptr)
                *whyRefused = ProjectFolder::describeLinkOutside (projectFolder, outcome);

            return SaveResult::linkLeadsOutside;

        case AtomicFileWriter::Outcome::State::failed:
            if (whyRefused != nullptr)
                *whyRefused = AtomicFileWriter::describeError (outcome.error);

            break;
    }

    return SaveResult::writeFailed;
}

bool MixSceneEngine::load (const juce::File& projectFolder, int page, int slot, RecallFlags flags, OperatorMark mark,
                           juce::String* whyNotRead)
{
    // The mark is fixed before the file is read, so every bank and the notice carry the same one.
    mark = takeMark (mark);
    const auto scene = MixSceneFile::readObject (MixSceneFile::getSlotFile (projectFolder, page, slot), whyNotRead);

    // A missing file, one that is not a scene, or one without "data" returns before the undo copy,
    // leaving undo as it was.
    if (! scene || ! scene->hasProperty ("data"))
        return false;

    takeUndoCopy();

    const auto data = (*scene)["data"];

    if (! data.isArray())
        return false;

    const auto count = getChannelCount();
    // readForLoad gives one optional value per channel; an empty one leaves that channel's present
    // state in the bank, unstored.
    const auto values = MixSceneFile::readForLoad (data, count);

    for (int bank = 0; bank < numBanks && bank * bankSize < count; ++bank)
    {
        juce::uint16 levels[bankSize], switchWords[bankSize];

        for (int i = 0; i < bankSize; ++i)
        {
            const auto c = bank * bankSize + i;
            // Each strip starts as the console shows it, so a channel the file lacks is sent
            // unchanged.
            std::tie (levels[i], switchWords[i]) = presentStrip (c, count);

            if (c >= count || ! values[(size_t) c])
                continue;

            const auto& v = *values[(size_t) c];
            levels[i] = (juce::uint16) v.fader;
            switchWords[i] = snapshotSwitchWord (v.cut, v.automation, v.smallCut);
            // The bank carries the file's whole values for each channel it has, whatever the
            // toggles; storeChannel keeps only the parts they name, and the flags byte goes with
            // the bank.
            storeChannel (c, levels[i], switchWords[i], flags);
        }

        sendBank (bank, levels, switchWords, flags.snapshotFlags(), mark);
    }

    sendNotice (flags.noticeValue(), mark);
    return true;
}

bool MixSceneEngine::erase (const juce::File& projectFolder, int page, int slot)
{
    const auto file = MixSceneFile::getSlotFile (projectFolder, page, slot);
    // A folder at the slot's path is never deleted, since existsAsFile is false for it.
    return file.existsAsFile() && file.deleteFile();
}

bool MixSceneEngine::loadUtility (int command, OperatorMark mark)
{
    mark = takeMark (mark);
    // Only -10 to -13 pass; -9 or -14 returns false with nothing sent.
    if (command > zeroDecibels || command < clearSwitches)
        return false;

    takeUndoCopy();

    const bool setsFaders = command == zeroDecibels || command == minusInfinity;
    // 0 dB sends level 100 and -INF the bottom level; the clearing commands leave levels at 0, a
    // part their flags byte does not name.
    const auto level = (juce::uint16) (command == zeroDecibels ? 100 : command == minusInfinity ? bottomLevel : 0);
    // One flags byte names the one part each command touches: 0x10 for either fader command, 0x20
    // for CLR CUT, 0x40 for CLR SWT.
    const auto flags = (juce::uint8) (setsFaders ? 0x10 : command == clearCuts ? 0x20 : 0x40);
    const auto count = getChannelCount();
    auto& t = core.channels;
    auto* plugin = livePlugin();

    for (int bank = 0; bank < numBanks && bank * bankSize < count; ++bank)
    {
        juce::uint16 levels[bankSize], switchWords[bankSize];

        for (int i = 0; i < bankSize; ++i)
        {
            levels[i] = level;
            switchWords[i] = 0;
            const auto c = bank * bankSize + i;

            if (c >= count)
                continue;

            if (setsFaders)
            {
                t.setLargeFaderLevel (c, level);

                if (plugin != nullptr)
                    plugin->sendZoneFaderState (0, (juce::uint8) c, level);
            }
            else if (command == clearCuts)
            {
                // CLR CUT clears only the large cut in the tables; small cuts stay as they are.
                t.setLargeCutState (c, false);

                if (plugin != nullptr)
                    plugin->sendZoneCutState (1, (juce::uint8) c, false);
            }
            else
            {
                t.setAutomationObjects (c, 0);

                if (plugin != nullptr)
                    plugin->sendObjectsState ((juce::uint8) c, 0);
            }

            t.markChannelDirty (c);
        }

        sendBank (bank, levels, switchWords, flags, mark);
    }

    // Fader commands notify 1 and the clearing ones 2, the same bits noticeValue uses.
    sendNotice (setsFaders ? 1 : 2, mark);
    return true;
}

bool MixSceneEngine::undo (RecallFlags flags, OperatorMark mark)
{
    mark = takeMark (mark);
    if (! undoAvailable)
        return false;

    // undo takes no copy of its own, so a second undo sends the same state again.
    const auto count = getChannelCount();

    for (int bank = 0; bank < numBanks && bank * bankSize < count; ++bank)
    {
        juce::uint16 levels[bankSize], switchWords[bankSize];

        for (int i = 0; i < bankSize; ++i)
        {
            const auto c = bank * bankSize + i;

            // Beyond the present count the bank is padded at the bottom, as presentStrip pads it.
            if (c >= count)
            {
                levels[i] = bottomLevel;
                switchWords[i] = 0;
            }
            else if (c >= undoChannelCount)
            {
                // The copy was taken on a smaller system: this channel goes out as it is now.
                levels[i] = (juce::uint16) core.channels.getLargeFaderLevel (c);
                switchWords[i] = presentSwitchWord (c);
            }
            else
            {
                // Channels the copy holds are stored and sent from it, for the parts the toggles
                // name.
                levels[i] = undoFaderLevels[(size_t) c];
                switchWords[i] = undoSwitchWords[(size_t) c];
                storeChannel (c, levels[i], switchWords[i], flags);
            }
        }

        sendBank (bank, levels, switchWords, flags.snapshotFlags(), mark);
    }

    sendNotice (flags.noticeValue(), mark);
    return true;
}

//==============================================================================
std::vector<MixSceneFile::Channel> MixSceneEngine::presentChannels() const
{
    const auto& t = core.channels;
    // One entry per channel below the count. The small fader is saved here, though the applies in
    // this class send and store only the large one.
    std::vector<MixSceneFile::Channel> channels ((size_t) getChannelCount());

    for (size_t c = 0; c < channels.size(); ++c)
    {
        const auto channel = (int) c;
        channels[c].fader = (int) t.getLargeFaderLevel (channel);
        channels[c].smallFader = (int) t.getSmallFaderLevel (channel);
        channels[c].cut = t.getLargeCutState (channel);
        channels[c].smallCut = t.getSmallCutState (channel);
        channels[c].automation = t.getAutomationObjects (channel);
    }

    return channels;
}

juce::var MixSceneEngine::buildEmbedded() const
{
    auto* scene = new juce::DynamicObject();
    // The embedded scene holds only the time and the channel array, with no slot or name members.
    scene->setProperty ("timestamp", MixSceneFile::formatTimestamp (clock()));
    scene->setProperty ("data", MixSceneFile::makeChannelArray (presentChannels()));
    return juce::var (scene);
}

bool MixSceneEngine::applyEmbedded (const juce::var& scene, RecallFlags flags, OperatorMark mark)
{
    mark = takeMark (mark);
    // A non-object or a missing "data" array returns before the undo copy, sending nothing.
    if (scene.getDynamicObject() == nullptr)
        return false;

    const auto* data = scene["data"].getArray();

    if (data == nullptr)
        return false;

    takeUndoCopy();

    const auto count = getChannelCount();

    for (int bank = 0; bank < numBanks && bank * bankSize < count; ++bank)
    {
        juce::uint16 levels[bankSize], switchWords[bankSize];

        for (int i = 0; i < bankSize; ++i)
        {
            // The whole bank starts from the present strips, so channels the data lacks, or gives
            // no object for, are sent as they are.
            std::tie (levels[i], switchWords[i]) = presentStrip (bank * bankSize + i, count);
        }

        for (int i = 0; i < bankSize; ++i)
        {
            const auto c = bank * bankSize + i;

            // Element c of "data" is channel c; a shorter array leaves the remaining channels at
            // their present state.
            if (c >= data->size())
                break;

            const auto& element = data->getReference (c);

            if (element.getDynamicObject() == nullptr)
                continue;

            const auto values = MixSceneFile::readPartial (element);
            // Start from the present cut, small cut and automation unpacked from the switch word.
            // A member is taken only when its toggle is on and readPartial found it, so a missing
            // cut keeps the present one.
            bool cut = (switchWords[i] & 1) != 0, smallCut = (switchWords[i] & 0x400) != 0;
            int automation = (switchWords[i] >> 1) & MixSceneFile::switchMask;

            if (flags.faders)
                levels[i] = (juce::uint16) values.fader.value_or (levels[i]);

            if (flags.cuts)
            {
                cut = values.cut.value_or (cut);
                smallCut = values.smallCut.value_or (smallCut);
            }

            if (flags.switches)
                automation = values.automation.value_or (automation);

            switchWords[i] = snapshotSwitchWord (cut, automation, smallCut);
            storeChannel (c, levels[i], switchWords[i], flags);
        }

        sendBank (bank, levels, switchWords, flags.snapshotFlags(), mark);

        // Every channel of the bank below the count is marked dirty, including those the data gave
        // nothing for.
        for (int c = bank * bankSize; c < juce::jmin (count, (bank + 1) * bankSize); ++c)
            core.channels.markChannelDirty (c);
    }

    sendNotice (flags.noticeValue(), mark);
    return true;
}
