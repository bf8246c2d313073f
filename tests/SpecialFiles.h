#pragma once

#include <juce_core/juce_core.h>

#include <sys/stat.h>
#include <unistd.h>

/**
    Things that are not regular files, put where the program looks for its data files: a FIFO (an open()
    for reading waits for a writer for good) and links to devices that never end (/dev/zero, /dev/urandom;
    a stat gives them size 0).
*/
namespace SpecialFiles
{
    /** The kinds, by name, each made by put(). */
    inline const char* const kinds[] = { "fifo", "link to /dev/zero", "link to /dev/urandom" };

    /** Makes one of the kinds at the path (its folder is created); false when it could not be made. */
    inline bool put (const juce::File& at, const juce::String& kind)
    {
        at.getParentDirectory().createDirectory();
        at.deleteFile();
        const auto path = at.getFullPathName().toStdString();

        if (kind == "fifo")
            return ::mkfifo (path.c_str(), 0600) == 0;

        const auto device = kind.fromFirstOccurrenceOf ("link to ", false, false);
        return device.isNotEmpty() && ::symlink (device.toRawUTF8(), path.c_str()) == 0;
    }

    /** Puts every kind into the folder, named "<prefix><n>.json"; false when one could not be made. */
    inline bool putEveryKind (const juce::File& folder, const juce::String& prefix = "special")
    {
        int n = 0;

        for (const auto* kind : kinds)
            if (! put (folder.getChildFile (prefix + juce::String (n++) + ".json"), kind))
                return false;

        return true;
    }
}
