#pragma once

#include <juce_core/juce_core.h>
#include <string>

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

    write, writeText and Stream replace the target itself, a symbolic link there included: a link planted where
    the program writes (a shared temporary folder) never carries the bytes elsewhere.

    writeTextThroughLinks is for the user's own settings files: a target that is a symbolic link (or a chain of
    them) stays a link, the temporary file goes beside the file the links finally name, takes its permissions,
    and is renamed over it, so a settings file kept in another folder and linked in keeps receiving the
    settings. A link that names a missing file in an existing folder gets that file; one that names a missing
    folder, a folder, anything but a regular file (a device, a FIFO), or itself again (a loop) fails the write.
    The folder the file lands in is held open from the moment it is found, so a link swapped in meanwhile
    cannot move the write elsewhere.

    A project's files come from wherever the project came from, and a link in one must not carry a save out
    of it: writeInside follows links only while they lead to a file inside a given folder (see Outcome).
*/
class AtomicFileWriter
{
public:
    /** Replaces the target with the bytes given; false, with the target untouched, when that failed. */
    static bool write (const juce::File& target, const void* data, size_t size);

    /** Replaces the target with the text, as UTF-8 without a byte-order mark. */
    static bool writeText (const juce::File& target, const juce::String& text);

    /** What a write did (one kept inside a folder, or one through a settings file's links). */
    struct Outcome
    {
        enum class State
        {
            written,
            failed,
            /** Nothing was written: a link on the target's way leads outside the folder. */
            linkLeadsOutside
        };

        State state = State::failed;

        /** With linkLeadsOutside: the link that leads out, as the target's path reaches it (a folder on the
            way, or the target itself when its own link chain leads out). */
        juce::File link;

        /** With linkLeadsOutside: the path the links lead to, every link on it followed. */
        juce::String leadsTo;

        /** With failed: the system's error number of the step that failed (ENOSPC for a full disk), so the
            user can be told why (describeError); 0 when nothing says. */
        int error = 0;

        bool wasWritten() const noexcept          { return state == State::written; }
        explicit operator bool() const noexcept  { return wasWritten(); }
    };

    /** writeText for a settings file: a link at the target stays, and the file it finally names gets the text.
        The outcome is written or failed, with the system's error number of the step that failed. */
    static Outcome writeTextThroughLinks (const juce::File& target, const juce::String& text);

    /**
        The same write for a file that must stay inside a folder (a project's scene or snapshot): the target
        is replaced only when the file it finally names, every link on its way followed (its folders' and its
        own), lies inside the folder as that folder itself resolves; otherwise nothing at all is written, no
        folder made, and the outcome names the link. Missing folders between the folder and the target are
        made only inside it. The folder itself may be reached through links: what counts is where it lies.
    */
    static Outcome writeInside (const juce::File& folder, const juce::File& target, const void* data, size_t size);

    /** writeInside for text, as UTF-8 without a byte-order mark. */
    static Outcome writeTextInside (const juce::File& folder, const juce::File& target, const juce::String& text);

    /** Why a write failed, in words a message can end with ("the disk is full"), from its Outcome's error;
        empty for 0. */
    static juce::String describeError (int error);

    /** The message for a failed write: what failed ("The snapshot could not be saved"), then why, when the
        error says, and a full stop. */
    static juce::String describeFailure (const juce::String& whatFailed, int error);

    /** The path the target's chain of symbolic links finally names, in a real folder, whatever stands there
        or does not (the target itself when it is no link); juce::File() for a loop, a link that names a
        folder by "/", "." or "..", or one into a folder that is gone. */
    static juce::File resolveLinks (const juce::File& target);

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
        /** Opens a temporary file beside the target (a link there is replaced, not followed); isOpen() tells
            whether that worked. */
        explicit Stream (const juce::File& target);

        /** Opens a temporary file in a folder already open (a PrivateFolder), for the file of that name there,
            which it replaces; the folder is never looked up by its path again. */
        Stream (int folderDescriptor, const juce::String& name);
        ~Stream();

        bool isOpen() const noexcept  { return descriptor >= 0; }

        /** Appends the bytes; false, for good, once any write failed. */
        bool write (const void* data, size_t size);

        /** Replaces the target with everything written; false, with the target untouched, when that failed. */
        bool finish();

    private:
        void abandon();

        /** The folder the temporary file lies in (the final target's), held open; -1 when none. */
        int folder = -1;
        std::string targetName, temporaryName;
        int descriptor = -1;
        bool failed = false;
        juce::uint64 bytesWritten = 0;
        juce::uint64 checksum;

        JUCE_DECLARE_NON_COPYABLE (Stream)
    };
};
