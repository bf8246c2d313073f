#pragma once

#include <juce_core/juce_core.h>

/**
    The one way this program writes a file: every scene, snapshot, project and configuration goes through it.

    The bytes go to a temporary file of our own naming in the target's own folder. Every write(2) is checked
    (a nearly full disk answers a short write, not an error), the file's size on disk is compared with the
    bytes meant, the file is flushed to the disk with fsync, and only then is it renamed over the target and
    the folder flushed as well. On any failure the temporary file is removed and the old target is left as it
    was, byte for byte. Only a process killed before its rename leaves its temporary file behind; WriterLeftovers
    removes such files later.

    The temporary name is a dot, a fixed word and random hex digits: it never starts with "~", holds no
    separator and is short, so it neither leaves the folder nor passes the file system's 255-byte name limit,
    whatever the target is called.
*/
class AtomicFileWriter
{
public:
    /** Replaces the target with the bytes given; false, with the target untouched, when that failed. */
    static bool write (const juce::File& target, const void* data, size_t size);

    /** Replaces the target with the text, as UTF-8 without a byte-order mark. */
    static bool writeText (const juce::File& target, const juce::String& text);

    /** The prefix of every temporary file this writer makes, so listings can pass them over. */
    static constexpr const char* temporaryPrefix = ".brisvane-write-";

    /** True for a name this writer gives its temporary files: the prefix, then 1 to 16 lower-case hex
        digits (a random 64-bit number without leading zeros). */
    static bool isTemporaryName (const char* name) noexcept;

    /**
        The same write for content that arrives piece by piece (a download): the pieces go to the
        temporary file as they come, each write checked, and finish() flushes the file, reads it back
        against the pieces written and only then renames it over the target. A stream that is not
        finished, or whose finish fails, removes its temporary file and leaves the target as it was.
    */
    class Stream
    {
    public:
        /** Opens a temporary file beside the target; isOpen() tells whether that worked. */
        explicit Stream (const juce::File& target);
        ~Stream();

        bool isOpen() const noexcept  { return descriptor >= 0; }

        /** Appends the bytes; false, for good, once any write failed. */
        bool write (const void* data, size_t size);

        /** Replaces the target with everything written; false, with the target untouched, when that failed. */
        bool finish();

    private:
        void abandon();

        juce::File target, temporary;
        int descriptor = -1;
        bool failed = false;
        juce::uint64 bytesWritten = 0;
        juce::uint64 checksum;

        JUCE_DECLARE_NON_COPYABLE (Stream)
    };
};
