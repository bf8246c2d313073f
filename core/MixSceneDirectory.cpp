/*
 * Caches each scene slot's last-read stamp, read time and name, so scan() rereads only changed or
 * unsettled files within a byte budget and fills the slots array in index order from the cache.
 * writeSlotName is static and touches no cache: the next scan sees the rewritten file through its
 * stamp.
 */
#include "MixSceneDirectory.h"
#include "core/ProjectFolder.h"

namespace
{
    /** A file modified this close to the moment it was read may have changed again unseen. */
    constexpr juce::int64 settleMs = 2000;
}

const std::array<MixSceneDirectory::Slot, MixSceneFile::numSlots>& MixSceneDirectory::scan (const juce::File& projectFolder)
{
    filesRead = 0;

    // Stamps read in another project's folder must never make a file here count as unchanged.
    if (projectFolder != scannedProject)
    {
        entries = {};
        scannedProject = projectFolder;
    }

    // Slots start empty on each scan; only a slot whose file has a stamp is filled below.
    slots = {};

    if (projectFolder == juce::File() || ! MixSceneFile::getMixFolder (projectFolder).isDirectory())
    {
        entries = {};
        return slots;
    }

    juce::int64 bytesRead = 0;

    for (int page = 0; page < MixSceneFile::numPages; ++page)
    {
        const bool pageExists = MixSceneFile::getPageFolder (projectFolder, page).isDirectory();

        for (int slot = 0; slot < MixSceneFile::slotsPerPage; ++slot)
        {
            // Page 2, slot 3 is index 2 × slotsPerPage + 3.
            const auto index = (size_t) (page * MixSceneFile::slotsPerPage + slot);
            auto& entry = entries[index];
            const auto file = MixSceneFile::getSlotFile (projectFolder, page, slot);
            // A missing page folder leaves all its slots unstatted, and their entries are reset.
            const auto stamp = pageExists ? FileStamp::of (file) : std::nullopt;

            if (! stamp.has_value())
            {
                entry = {};
                continue;
            }

            // A file modified within two seconds of its reading may change again under the same
            // stamp. Read at 10,000 ms and modified at 9,500 gives 500, so it is read again on the
            // next scan.
            const bool settled = std::abs (entry.readAt - stamp->modifiedMs()) > settleMs;
            const bool unchanged = entry.readStamp == stamp && settled;
            // The first file is always read. With 10,240-byte files, 25 fit the 262,144-byte
            // budget and the 26th waits, keeping its old name.
            const bool withinBudget = filesRead == 0 || bytesRead + stamp->size <= bytesReadPerScan;

            if (! unchanged && withinBudget)
            {
                // Stamp and time are recorded before parsing, so a file that is not a scene is not
                // reread until it changes; its name stays empty.
                entry.readStamp = stamp;
                entry.readAt = juce::Time::currentTimeMillis();
                entry.name = {};
                bytesRead += stamp->size;
                ++filesRead;

                if (const auto scene = MixSceneFile::readObject (file))
                {
                    const auto name = (*scene)["slotName"];

                    if (! name.isVoid())
                        entry.name = name.toString();
                }
            }

            slots[index].filled = true;
            slots[index].name = entry.name;
        }
    }

    return slots;
}

bool MixSceneDirectory::writeSlotName (const juce::File& projectFolder, int page, int slot, const juce::String& name,
                                       juce::String* whyRefused)
{
    const auto file = MixSceneFile::getSlotFile (projectFolder, page, slot);

    if (file == juce::File())
        return false;

    // A file that cannot be read is left as it is, and the caller is told why.
    auto scene = MixSceneFile::readObject (file, whyRefused);

    if (! scene)
        return false;

    scene->getDynamicObject()->setProperty ("slotName", name);
    const auto outcome = MixSceneFile::write (projectFolder, file, *scene, whyRefused);

    // A link out of the project replaces any earlier reason; other failures keep a reason that the
    // read or write already gave.
    if (outcome.state == AtomicFileWriter::Outcome::State::linkLeadsOutside && whyRefused != nullptr)
        *whyRefused = ProjectFolder::describeLinkOutside (projectFolder, outcome);
    else if (! outcome && whyRefused != nullptr && whyRefused->isEmpty())
        *whyRefused = AtomicFileWriter::describeError (outcome.error);

    return outcome.wasWritten();
}
