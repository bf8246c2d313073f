#pragma once

#include "core/FileStamp.h"

#include <juce_core/juce_core.h>

#include <optional>

/**
    The one way this program reads a file it did not just make: configuration, scenes, snapshots, projects
    and layouts are outside input, left there by other programs, careless copies or other users.

    Only a regular file is read (a link to one is fine): a FIFO would block the reading thread in open()
    for good, and a device such as /dev/zero never ends. The file is opened without blocking and read to at
    most the reader's cap plus one byte, so a file that is too big, or grows while it is read, is refused
    without being read whole.
*/
class OutsideFileReader
{
public:
    /** True when the path names a regular file, following links. */
    static bool isRegularFile (const juce::File& file);

    /** The whole content of a regular file of at most maxBytes bytes; nothing for anything else. */
    static std::optional<juce::MemoryBlock> read (const juce::File& file, size_t maxBytes);

    /** As read(), and tells which state of the file the bytes are: stampOfBytes is the file's stamp when it
        was the same before and after the read, and nothing when the file changed while it was read (the
        bytes may then mix two versions) or nothing was read. When nothing was read, whyNotRead, when given,
        receives why, naming the file: "\"/path\" is larger than the 256 KB the program can read", "... is not
        a regular file", "... is not there", "... could not be read: " and the system's reason. */
    static std::optional<juce::MemoryBlock> read (const juce::File& file, size_t maxBytes, std::optional<FileStamp>& stampOfBytes,
                                                  juce::String* whyNotRead = nullptr);

    /** Why a read failed, from the system's error number, in words a message can end with ("there is no
        permission to read it"). */
    static juce::String describeError (int error);
};
