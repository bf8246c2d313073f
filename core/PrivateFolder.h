#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    A folder that this user alone can write into, held open: what is written through its descriptor lands in
    the folder that was checked, whatever is renamed or linked into its path afterwards.

    A shared folder such as the temporary one lets any user make a name in it first: a folder made there by
    someone else, or one that others may write into, would let them swap the files written into it. open()
    takes only a real folder (a symbolic link at the path is never followed) that belongs to this user and that
    neither its group nor others may write, checked on the open descriptor itself; a missing folder is made
    with mode 0700.
*/
class PrivateFolder
{
public:
    /** Opens the folder, making it (and, when asked, its missing parents) first when it is not there; nothing
        when what stands at the path is not such a folder or cannot be opened. */
    static std::optional<PrivateFolder> open (const juce::File& path, bool makeParents = false);

    PrivateFolder (PrivateFolder&& other) noexcept;
    PrivateFolder& operator= (PrivateFolder&& other) noexcept;
    ~PrivateFolder();

    /** The open folder, for the *at() calls and AtomicFileWriter; it stays this object's. */
    int getDescriptor() const noexcept          { return descriptor; }

    /** The whole content of the regular file of that name in the folder, at most maxBytes long; nothing for a
        link, anything but a regular file, or a larger file. */
    std::optional<juce::MemoryBlock> readFile (const juce::String& name, size_t maxBytes) const;

    /** The path it was opened at. */
    const juce::File& getPath() const noexcept  { return path; }

private:
    PrivateFolder (int openDescriptor, const juce::File& openedAt) : descriptor (openDescriptor), path (openedAt) {}

    int descriptor = -1;
    juce::File path;

    JUCE_DECLARE_NON_COPYABLE (PrivateFolder)
};
