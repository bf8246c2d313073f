#include "core/SnapshotFileIndex.h"
#include "core/JsonNul.h"
#include "core/OutsideFileReader.h"

#include <algorithm>
#include <deque>
#include <dirent.h>
#include <string_view>
#include <strings.h>
#include <utility>

namespace
{
    /** A file modified this close to the moment it was read may have changed again unseen. */
    constexpr juce::int64 settleMs = 2000;

    /** The folders kept between looks: the open project's "mix" and "recall". */
    constexpr size_t maxFolders = 2;

    /** How many files of an unchanged folder one look stamps, in turn, besides the recent ones. */
    constexpr size_t filesStampedPerLook = 500;

    /** Files modified this recently are stamped at every look: they are the ones being worked on. */
    constexpr juce::int64 recentMs = 60 * 1000;

    /** While the reader works through many files, the page hears of new rows at most this often. */
    constexpr juce::uint32 notifyIntervalMs = 500;

    bool hasJsonExtension (const char* name)
    {
        const auto length = std::strlen (name);
        return length >= 5 && ::strncasecmp (name + length - 5, ".json", 5) == 0;
    }

    juce::String rowText (const juce::var& document, const juce::Identifier& key)
    {
        return JsonNul::shown (RecallSnapshotFile::textOf (document, key).substring (0, SnapshotFileIndex::maxTextLength));
    }
}

//==============================================================================
/** Reads the files a look could not read itself, one at a time, newest request last. */
class SnapshotFileIndex::Reader : public juce::Thread
{
public:
    using Request = ReadRequest;

    struct Result
    {
        Request request;
        Row row;
        /** The stamp of the bytes the row was made from (see readRow). */
        std::optional<FileStamp> stampOfBytes;
        juce::int64 readAt = 0;
    };

    explicit Reader (SnapshotFileIndex& indexToTell) : juce::Thread ("SnapshotFileReader"), index (indexToTell)
    {
        startThread (juce::Thread::Priority::low);
    }

    ~Reader() override
    {
        signalThreadShouldExit();
        notify();
        stopThread (-1);
    }

    /** Brings a request for the same file that is still waiting to the stamp; false when there is none
        (it is being read, or has been). */
    bool updateWaiting (const Request& r)
    {
        const juce::ScopedLock lock (section);

        if (auto found = waiting.find (r.folder + "/" + r.name); found != waiting.end())
        {
            found->second = r;
            return true;
        }

        return false;
    }

    /** Asks for files to be read, in this order after those asked for before; a request for a file that
        is still waiting is replaced. A project just opened asks for thousands at once: they are handed over
        under one lock, with one wake-up. */
    void request (std::vector<Request> requests)
    {
        if (requests.empty())
            return;

        {
            const juce::ScopedLock lock (section);

            for (auto& r : requests)
            {
                auto key = r.folder + "/" + r.name;
                auto [found, added] = waiting.try_emplace (key);
                found->second = std::move (r);

                if (added)
                    order.push_back (std::move (key));
            }
        }

        notify();
    }

    /** Drops every waiting request for files of the folder. */
    void forget (const juce::String& folder)
    {
        const juce::ScopedLock lock (section);

        for (auto it = waiting.begin(); it != waiting.end();)
            it = it->second.folder == folder ? waiting.erase (it) : std::next (it);
    }

    std::vector<Result> takeResults()
    {
        const juce::ScopedLock lock (section);
        return std::exchange (results, {});
    }

    bool isIdle() const
    {
        const juce::ScopedLock lock (section);
        return waiting.empty() && ! busy;
    }

    void run() override
    {
        while (! threadShouldExit())
        {
            std::optional<Request> next;

            {
                const juce::ScopedLock lock (section);

                while (! order.empty() && ! next.has_value())
                {
                    const auto key = order.front();
                    order.pop_front();

                    if (auto found = waiting.find (key); found != waiting.end())
                    {
                        next = std::move (found->second);
                        waiting.erase (found);
                        busy = true;
                    }
                }
            }

            if (! next.has_value())
            {
                wait (-1);
                continue;
            }

            Result result;
            result.row = readRow (juce::File (next->folder + "/" + next->name), result.stampOfBytes);
            result.readAt = index.clock();
            result.request = std::move (*next);
            ++index.numReads;

            bool drained = false;

            {
                const juce::ScopedLock lock (section);
                results.push_back (std::move (result));
                drained = waiting.empty();
            }

            const auto now = juce::Time::getMillisecondCounter();

            if (drained || now - lastNotice >= notifyIntervalMs)
            {
                lastNotice = now;
                index.triggerAsyncUpdate();
            }

            // Idle only once the notice is on its way, so whoever waits for the reads also finds it posted.
            const juce::ScopedLock lock (section);
            busy = false;
        }
    }

private:
    SnapshotFileIndex& index;
    juce::CriticalSection section;
    std::deque<juce::String> order;
    std::unordered_map<juce::String, Request> waiting;
    std::vector<Result> results;
    bool busy = false;
    juce::uint32 lastNotice = 0;
};

//==============================================================================
SnapshotFileIndex::SnapshotFileIndex (juce::int64 bytesToReadInline, std::function<juce::int64()> clockToUse)
    : bytesReadInline (bytesToReadInline),
      clock (clockToUse != nullptr ? std::move (clockToUse) : [] { return juce::Time::currentTimeMillis(); })
{
}

SnapshotFileIndex::~SnapshotFileIndex()
{
    backgroundReader.reset();
    cancelPendingUpdate();
}

void SnapshotFileIndex::sendRequests()
{
    if (requests.empty())
        return;

    if (backgroundReader == nullptr)
        backgroundReader = std::make_unique<Reader> (*this);

    backgroundReader->request (std::exchange (requests, {}));
}

void SnapshotFileIndex::handleAsyncUpdate()
{
    if (onBackgroundReadsDone != nullptr)
        onBackgroundReadsDone();
}

bool SnapshotFileIndex::waitForBackgroundReads (int timeoutMs) const
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);

    while (backgroundReader != nullptr && ! backgroundReader->isIdle())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        juce::Thread::sleep (1);
    }

    return true;
}

//==============================================================================
bool SnapshotFileIndex::Row::operator== (const Row& other) const noexcept
{
    return kind == other.kind && title == other.title && artist == other.artist && date == other.date
        && comments == other.comments && notes == other.notes && contentSize == other.contentSize
        && contentHash == other.contentHash;
}

bool SnapshotFileIndex::Row::hasSameBytesAs (const Row& other) const noexcept
{
    return contentSize >= 0 && contentSize == other.contentSize && contentHash == other.contentHash;
}

SnapshotFileIndex::Row SnapshotFileIndex::rowFromDocument (const juce::var& document)
{
    Row row;
    row.kind = RecallSnapshotFile::kindOf (document);

    if (auto* object = document.getDynamicObject())
    {
        if (object->hasProperty ("title"))
            row.title = rowText (document, "title");

        row.artist = rowText (document, "artist");
        row.date = rowText (document, "date");
        row.comments = rowText (document, "comments");
        row.notes = rowText (document, "notes");
    }

    return row;
}

SnapshotFileIndex::Row SnapshotFileIndex::readRow (const juce::File& file)
{
    std::optional<FileStamp> unused;
    return readRow (file, unused);
}

SnapshotFileIndex::Row SnapshotFileIndex::readRow (const juce::File& file, std::optional<FileStamp>& stampOfBytes)
{
    const auto bytes = OutsideFileReader::read (file, (size_t) RecallSnapshotFile::maxFileBytes, stampOfBytes);

    if (! bytes.has_value())
        return {};

    auto row = rowFromDocument (RecallSnapshotFile::parse (bytes->getData(), bytes->getSize()).value_or (juce::var()));

    // The list marks every file with the loaded file's bytes; it compares these instead of reading files.
    row.contentSize = (juce::int64) bytes->getSize();
    row.contentHash = (juce::uint64) std::hash<std::string_view>() (std::string_view (static_cast<const char*> (bytes->getData()),
                                                                                      bytes->getSize()));
    return row;
}

std::optional<SnapshotFileIndex::Row> SnapshotFileIndex::rowOf (const juce::File& file)
{
    takeReadersRows();

    const auto folder = file.getParentDirectory().getFullPathName();
    const auto name = file.getFileName().toStdString();

    for (auto& held : folders)
    {
        if (held.path != folder)
            continue;

        auto found = held.entries.find (name);

        if (found == held.entries.end())
            return {};

        auto& entry = found->second;

        if (const auto stamp = FileStamp::of (entry.file); stamp.has_value() && *stamp != entry.rowStamp)
        {
            auto budget = bytesReadInline;
            update (entry, folder, *stamp, budget, clock());
            sendRequests();
        }

        return entry.row;
    }

    return {};
}

SnapshotFileIndex::Entry* SnapshotFileIndex::entryOf (const juce::File& file)
{
    const auto folder = file.getParentDirectory().getFullPathName();

    for (auto& held : folders)
        if (held.path == folder)
            if (const auto found = held.entries.find (file.getFileName().toStdString()); found != held.entries.end())
                return &found->second;

    return nullptr;
}

juce::Array<juce::File> SnapshotFileIndex::filesWithSameBytes (const juce::File& file)
{
    juce::Array<juce::File> same;
    const auto* entry = entryOf (file);

    if (entry == nullptr || ! entry->row.has_value())
        return same;

    for (const auto& held : folders)
        for (const auto& [name, other] : held.entries)
            if (other.row.has_value() && other.row->hasSameBytesAs (*entry->row))
                same.add (other.file);

    return same;
}

void SnapshotFileIndex::rewrittenHere (const juce::File& file)
{
    if (auto* entry = entryOf (file))
        entry->writtenHere = true;
}

int SnapshotFileIndex::getNumFilesHeld() const noexcept
{
    size_t count = 0;

    for (const auto& held : folders)
        count += held.entries.size();

    return (int) count;
}

//==============================================================================
SnapshotFileIndex::Folder& SnapshotFileIndex::folderFor (const juce::String& path)
{
    for (auto& held : folders)
        if (held.path == path)
            return held;

    if (folders.size() >= maxFolders)
    {
        auto oldest = std::min_element (folders.begin(), folders.end(),
                                        [] (const Folder& a, const Folder& b) { return a.lastLook < b.lastLook; });
        forgetFolder (oldest->path);
    }

    folders.push_back ({});
    folders.back().path = path;
    return folders.back();
}

void SnapshotFileIndex::forgetFolder (juce::String path)
{
    const auto before = folders.size();
    folders.erase (std::remove_if (folders.begin(), folders.end(), [&] (const Folder& f) { return f.path == path; }),
                   folders.end());

    if (folders.size() != before)
    {
        ++version;

        if (backgroundReader != nullptr)
            backgroundReader->forget (path);
    }
}

void SnapshotFileIndex::takeReadersRows()
{
    if (backgroundReader == nullptr)
        return;

    for (auto& result : backgroundReader->takeResults())
    {
        for (auto& held : folders)
        {
            if (held.path != result.request.folder)
                continue;

            if (auto found = held.entries.find (result.request.name.toStdString()); found != held.entries.end())
            {
                auto& entry = found->second;
                entry.waitingFor.reset();

                // The row is the bytes the reader read, whatever the file's stamp at the look that asked for
                // it: a file changed since keeps it until its next read, which the change asks for.
                takeRead (entry, std::move (result.row), result.stampOfBytes, result.request.stamp, result.readAt);
            }
        }
    }
}

bool SnapshotFileIndex::mayChangeSoon (const Entry& entry, juce::int64 now)
{
    // The reader reads a file as it is when it gets to it and files the row under the stamp of those
    // bytes: stamping the thousands of files of a project just opened at every look until then tells nothing.
    if (entry.waitingFor.has_value())
        return false;

    return needsRead (entry) || std::abs (now - entry.stamp.modifiedMs()) <= recentMs;
}

bool SnapshotFileIndex::needsRead (const Entry& entry)
{
    if (! entry.row.has_value() || entry.rowStamp != entry.stamp)
        return true;

    return std::abs (entry.readAt - entry.stamp.modifiedMs()) <= settleMs;
}

void SnapshotFileIndex::setRow (Entry& entry, Row row, const FileStamp& stamp, juce::int64 readAt)
{
    // A file read again only to be sure, or rewritten with the same texts, leaves what is shown alone.
    if (entry.row != row)
    {
        entry.row = std::move (row);
        ++version;
    }

    entry.rowStamp = stamp;
    entry.readAt = readAt;
}

void SnapshotFileIndex::takeRead (Entry& entry, Row row, const std::optional<FileStamp>& stampOfBytes,
                                  const FileStamp& stampAsked, juce::int64 readAt)
{
    entry.lastReadAt = readAt;

    if (stampOfBytes.has_value())
        setRow (entry, std::move (row), *stampOfBytes, readAt);
    else if (row.contentSize < 0)
        setRow (entry, std::move (row), stampAsked, readAt);
}

bool SnapshotFileIndex::mayReadNow (const Entry& entry, juce::int64 now)
{
    return ! entry.lastReadAt.has_value() || entry.writtenHere || now - *entry.lastReadAt >= minReadIntervalMs;
}

bool SnapshotFileIndex::restamp (Entry& entry, const FileStamp& stamp)
{
    // The lists are ordered by time.
    if (entry.stamp.modifiedMs() != stamp.modifiedMs())
        ++version;

    entry.stamp = stamp;
    return needsRead (entry);
}

void SnapshotFileIndex::read (Entry& entry, const juce::String& folder, juce::int64& budget, juce::int64 now)
{
    const auto stamp = entry.stamp;

    if (entry.waitingFor.has_value())
    {
        // A request the reader has not taken yet reads the file as it is now; one it is reading is not
        // followed by another at once: the next read comes in the file's next turn.
        if (*entry.waitingFor != stamp && backgroundReader->updateWaiting ({ folder, entry.file.getFileName(), stamp }))
            entry.waitingFor = stamp;

        return;
    }

    // A file that keeps changing waits for its turn, however often it is looked at.
    if (! mayReadNow (entry, now))
        return;

    entry.writtenHere = false;

    if (stamp.size <= budget)
    {
        budget -= stamp.size;
        ++numReads;
        std::optional<FileStamp> stampOfBytes;
        auto row = readRow (entry.file, stampOfBytes);
        takeRead (entry, std::move (row), stampOfBytes, stamp, now);
    }
    else
    {
        entry.waitingFor = stamp;
        requests.push_back ({ folder, entry.file.getFileName(), stamp });
    }
}

void SnapshotFileIndex::update (Entry& entry, const juce::String& folder, const FileStamp& stamp,
                                juce::int64& budget, juce::int64 now)
{
    if (restamp (entry, stamp))
        read (entry, folder, budget, now);
}

juce::Array<juce::File> SnapshotFileIndex::find (const juce::File& folder, bool isMix)
{
    takeReadersRows();

    juce::Array<juce::File> found;
    const auto path = folder.getFullPathName();
    auto* directory = folder == juce::File() ? nullptr : ::opendir (path.toRawUTF8());

    if (directory == nullptr)
    {
        forgetFolder (path);
        return found;
    }

    auto& listing = folderFor (path);
    listing.lastLook = ++looks;

    const auto descriptor = ::dirfd (directory);
    const auto now = clock();
    auto budget = bytesReadInline;

    // A file replaced whole (renamed over, or deleted and written anew) comes back under a new inode,
    // which the listing itself tells without a stat: such files and new names are stamped at once. A
    // folder whose times changed with no such sign in its listing (an inode given out again at once) has
    // every file stamped. Otherwise a file can only have been written in place, and each look stamps a
    // share of the files in turn, besides those written lately.
    struct Listed
    {
        std::string name;
        juce::uint64 inode;
        Entry* known;
    };

    std::vector<Listed> listed;
    listed.reserve (listing.entries.size() + 16);
    bool listingChanged = false;
    size_t knownListed = 0;

    while (auto* item = ::readdir (directory))
    {
        if (! hasJsonExtension (item->d_name))
            continue;

        std::string name (item->d_name);
        const auto known = listing.entries.find (name);
        auto* entry = known != listing.entries.end() ? &known->second : nullptr;

        if (entry == nullptr || entry->listedInode != (juce::uint64) item->d_ino)
            listingChanged = true;
        else
            ++knownListed;

        listed.push_back ({ std::move (name), (juce::uint64) item->d_ino, entry });
    }

    const auto folderStamp = FileStamp::ofOpenFolder (descriptor);
    const bool stampAll = (! folderStamp.has_value() || listing.folderStamp != folderStamp)
                          && ! listingChanged && knownListed == listing.entries.size();
    listing.folderStamp = folderStamp;

    struct Candidate
    {
        const Entry* entry;
        const std::string* name;
    };

    // Entries stay where they are while others are added, so these point at them until the look ends.
    std::vector<Candidate> seenEntries, candidates;
    std::vector<Entry*> due;
    seenEntries.reserve (listed.size());
    const auto wanted = isMix ? RecallSnapshotFile::Kind::mix : RecallSnapshotFile::Kind::recall;

    auto seen = [&] (Entry& entry, const std::string& name)
    {
        entry.seenInLook = looks;
        seenEntries.push_back ({ &entry, &name });
    };

    const auto held = listing.entries.size();
    size_t position = 0, heldSeen = 0;

    for (auto& [name, inode, known] : listed)
    {
        const auto index = position++;
        const bool inTurn = held > 0 && (index + held - listing.turn % held) % held < filesStampedPerLook;

        if (known != nullptr && ! stampAll && known->listedInode == inode && ! inTurn && ! mayChangeSoon (*known, now))
        {
            ++heldSeen;
            seen (*known, name);
            continue;
        }

        // Links are followed; anything but a regular file is left alone without being opened.
        const auto stamp = FileStamp::at (descriptor, name.c_str());

        if (! stamp.has_value())
            continue;

        if (known == nullptr)
        {
            known = &listing.entries.try_emplace (name).first->second;
            known->file = juce::File (path + "/" + juce::String::fromUTF8 (name.c_str()));
            ++version;
        }
        else
        {
            ++heldSeen;
        }

        known->listedInode = inode;

        if (restamp (*known, *stamp))
            due.push_back (known);

        seen (*known, name);
    }

    listing.turn = (listing.turn + filesStampedPerLook) % juce::jmax ((size_t) 1, position);

    ::closedir (directory);

    // Newest first, as the list shows them: the rows at its top are read first, here or by the reader, so
    // a project of thousands shows its first rows at once and fills downwards.
    std::sort (due.begin(), due.end(), [] (const Entry* a, const Entry* b)
    {
        const auto ta = a->stamp.modifiedMs(), tb = b->stamp.modifiedMs();
        return ta != tb ? ta > tb : a->file.getFullPathName() < b->file.getFullPathName();
    });

    for (auto* entry : due)
        read (*entry, path, budget, now);

    sendRequests();

    candidates.reserve (seenEntries.size());

    for (const auto& candidate : seenEntries)
        if (candidate.entry->row.has_value() && candidate.entry->row->kind == wanted)
            candidates.push_back (candidate);

    // Files gone from the folder, or no longer regular files, are forgotten.
    if (heldSeen < held)
    {
        for (auto it = listing.entries.begin(); it != listing.entries.end();)
        {
            if (it->second.seenInLook == looks)
            {
                ++it;
                continue;
            }

            it = listing.entries.erase (it);
            ++version;
        }
    }

    // Equal times are ordered by name, so an unchanged folder always lists in the same order.
    std::sort (candidates.begin(), candidates.end(), [] (const Candidate& a, const Candidate& b)
    {
        const auto ta = a.entry->stamp.modifiedMs(), tb = b.entry->stamp.modifiedMs();
        return ta != tb ? ta > tb : *a.name < *b.name;
    });

    found.ensureStorageAllocated ((int) candidates.size());

    for (const auto& candidate : candidates)
        found.add (candidate.entry->file);

    return found;
}
