#pragma once

#include "core/FileStamp.h"
#include "core/RecallSnapshotFile.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

/**
    The snapshot files of a project's folders and what their rows show, kept between rescans.

    The FILE page looks at its folders once a second. A look lists the folder and stats some of its
    "*.json" entries; only regular files count (a FIFO or a device is never opened). Stamped are the names
    that are new or stand for another inode than at the last look (a file replaced whole, as a rename
    does), the files written in the last minute and, in turn, a share of the others, so in a folder of
    thousands one added file costs one stat and a file rewritten in place long after its last change
    shows within a few looks. All are stamped when the folder changed in a way its listing does not show. A file is read and parsed again only when its stamp (device, inode, size, modification and
    change times) differs from the one it had when it was read, or when it was read so soon after it was
    written that a second change within the same moment could not show in the stamp. What a read keeps is
    the file's row: its kind, the few texts the list shows and a fingerprint of its bytes, never the
    document. Files gone from the folder are forgotten at the next look, and so are the files of folders no
    longer looked at.

    A file is read at once when it first appears, but a file that keeps changing (a slow copy, a sync tool
    rewriting it) is read again at most once every minReadIntervalMs: never back to back, and once it has
    stopped changing the next read shows it whole. A file the program has just written itself is read
    again at once (rewrittenHere).

    Reading is bounded on the calling thread: a look reads at most bytesReadInline bytes of files itself,
    newest first, and hands the rest to the index's own reader thread, which reads and parses one file at a
    time in the same order and calls onBackgroundReadsDone on the message thread. A file waiting for the
    reader is left out of the list (or keeps the row it had) until its row is ready. Every row is filed
    under the stamp of the bytes it was made from, taken on the open file, whatever the file was when the
    look asked for it.

    Used on the message thread.
*/
class SnapshotFileIndex : private juce::AsyncUpdater
{
public:
    /** What the lists show of one snapshot file. */
    struct Row
    {
        /** The list the file belongs in; none when it is not a snapshot or not a JSON object. */
        RecallSnapshotFile::Kind kind = RecallSnapshotFile::Kind::none;
        /** "title" ("Untitled" when absent), "artist", "date" and "comments": a recall row's four lines.
            The row texts show a NUL as JsonNul::mark. */
        juce::String title { "Untitled" }, artist, date, comments;
        /** "notes": the second line of a mix row. */
        juce::String notes;
        /** The size and a hash of the bytes read; contentSize is -1 when nothing could be read. Two rows
            with equal fingerprints were read from files with the same bytes. */
        juce::int64 contentSize = -1;
        juce::uint64 contentHash = 0;

        /** True when both rows were read from files with the same bytes. */
        bool hasSameBytesAs (const Row& other) const noexcept;

        bool operator== (const Row& other) const noexcept;
        bool operator!= (const Row& other) const noexcept     { return ! operator== (other); }
    };

    /** What one look reads on the calling thread by default: the small files of a project at once. */
    static constexpr juce::int64 defaultBytesReadInline = 256 * 1024;

    /** The most characters a row keeps of a text: far more than a one-line row can show. */
    static constexpr int maxTextLength = 1024;

    /** The shortest time between two reads of a file that keeps changing. */
    static constexpr juce::int64 minReadIntervalMs = 1000;

    /** bytesReadInline: how many bytes of files one look may read on the calling thread.
        clock: milliseconds since 1970, by default the system's; it is asked on the calling thread and on
        the index's reader thread. */
    explicit SnapshotFileIndex (juce::int64 bytesReadInline = defaultBytesReadInline,
                                std::function<juce::int64()> clock = {});
    ~SnapshotFileIndex() override;

    /** The snapshot files of the kind wanted (mix: "filename" and "titles"; recall: "filename" without
        "titles") lying directly in the folder, their names matching "*.json" in any letter case, newest
        first (equal times by name). A missing folder gives none. */
    juce::Array<juce::File> find (const juce::File& folder, bool isMix);

    /** The row of a file that the last look at its folder listed; nothing for any other file. The file is
        stamped again first, so a row is never older than the file's last change that could be read:
        a changed file that fits bytesReadInline is read again at once, a larger one is handed to the
        reader thread and keeps its old row until then. */
    std::optional<Row> rowOf (const juce::File& file);

    /** The files the index holds whose last read found the same bytes as the last read of this one, this
        one included; none when the index holds no row of it. Nothing is read: the fingerprints were taken
        when the files were read, large ones on the reader thread. */
    juce::Array<juce::File> filesWithSameBytes (const juce::File& file);

    /** Tells the index the program has just replaced the file whole (a save, an edited note): its change
        is read at the next look or rowOf, however lately the file was read before. */
    void rewrittenHere (const juce::File& file);

    /** Reads a file and makes its row, on the calling thread. */
    static Row readRow (const juce::File& file);

    /** Reads a file and makes its row, and tells the state of the file the row describes: stampOfBytes is
        the file's stamp while it was read, nothing when the file changed during the read or could not be
        read. */
    static Row readRow (const juce::File& file, std::optional<FileStamp>& stampOfBytes);

    /** The row of a parsed document. */
    static Row rowFromDocument (const juce::var& document);

    /** Grows whenever a look or the reader adds, changes or forgets a row or a file's time changes, so a
        caller can tell whether anything it showed, or its order, may differ. */
    juce::uint64 getVersion() const noexcept             { return version; }

    /** How many files have been read and parsed since construction (for tests and benchmarks). */
    int getNumReads() const noexcept                    { return numReads.load(); }

    /** How many files the index holds rows for, across the folders it keeps. */
    int getNumFilesHeld() const noexcept;

    /** Waits until the reader thread has nothing left to read; false when it has not finished in time
        (for tests and benchmarks). */
    bool waitForBackgroundReads (int timeoutMs) const;

    /** Called on the message thread when the reader has rows ready; the next find() returns them. */
    std::function<void()> onBackgroundReadsDone;

private:
    class Reader;

    /** A file for the reader thread to read, and its stamp at the look that asked. */
    struct ReadRequest
    {
        juce::String folder, name;
        FileStamp stamp;
    };

    struct Entry
    {
        juce::File file;
        /** The stamp of the last look, and the inode the folder's listing gave the name then. */
        FileStamp stamp;
        juce::uint64 listedInode = 0;
        /** The row of the last read, with the stamp and the time of that read. */
        std::optional<Row> row;
        FileStamp rowStamp;
        juce::int64 readAt = 0;
        /** When the file was last read, whether or not its row was kept; nothing before the first read. */
        std::optional<juce::int64> lastReadAt;
        /** The program wrote the file itself: its next change is read at once. */
        bool writtenHere = false;
        /** The stamp the reader thread has been asked to read, if any. */
        std::optional<FileStamp> waitingFor;
        juce::uint64 seenInLook = 0;
    };

    struct Folder
    {
        juce::String path;
        /** By the name's bytes as the folder lists it. */
        std::unordered_map<std::string, Entry> entries;
        juce::uint64 lastLook = 0;
        /** The folder's own stamp at the last look. */
        std::optional<FileStamp> folderStamp;
        /** Where in the listing the next look's share of files to stamp begins. */
        size_t turn = 0;
    };

    void handleAsyncUpdate() override;
    void takeReadersRows();
    /** Takes a row read from the file at the stamp. */
    void setRow (Entry& entry, Row row, const FileStamp& stamp, juce::int64 readAt);
    /** Takes a row read at readAt: filed under the stamp of the bytes it was made from; when nothing could be
        read, under the stamp the read was asked for, so it is tried again only once the file changes; a row
        of a file that changed while it was read is not kept. */
    void takeRead (Entry& entry, Row row, const std::optional<FileStamp>& stampOfBytes, const FileStamp& stampAsked,
                   juce::int64 readAt);
    /** Brings an entry to its file's stamp: reads it here while the budget allows, else asks the reader. */
    void update (Entry& entry, const juce::String& folder, const FileStamp& stamp, juce::int64& budget, juce::int64 now);
    /** Takes the file's new stamp; true when the entry's row must be read again. */
    bool restamp (Entry& entry, const FileStamp& stamp);
    /** Reads an entry whose row is due here while the budget allows, else asks the reader. */
    void read (Entry& entry, const juce::String& folder, juce::int64& budget, juce::int64 now);
    /** False while a file that was read lately waits for its next turn. */
    static bool mayReadNow (const Entry& entry, juce::int64 now);
    Folder& folderFor (const juce::String& path);
    /** The entry of a file the last look at its folder listed; nullptr for any other. */
    Entry* entryOf (const juce::File& file);
    /** Takes the path by value: callers pass the path of a folder in the list that this erases. */
    void forgetFolder (juce::String path);
    static bool needsRead (const Entry& entry);
    /** True for a file that must be stamped at every look: unread, unsettled or recent, and not waiting for
        the reader. */
    static bool mayChangeSoon (const Entry& entry, juce::int64 now);
    /** Hands the reads asked for since the last call to the reader thread, started the first time. */
    void sendRequests();

    const juce::int64 bytesReadInline;
    const std::function<juce::int64()> clock;
    std::vector<Folder> folders;
    std::unique_ptr<Reader> backgroundReader;
    /** Reads for the reader thread, asked for by the look that runs. */
    std::vector<ReadRequest> requests;
    juce::uint64 version = 0, looks = 0;
    std::atomic<int> numReads { 0 };

    JUCE_DECLARE_NON_COPYABLE (SnapshotFileIndex)
};
