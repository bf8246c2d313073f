#pragma once

#include <juce_core/juce_core.h>

#include <climits>
#include <dirent.h>
#include <unistd.h>

/** Symbolic links put where the program reads and writes its files, as users and copied folders leave them. */
namespace SymbolicLinks
{
    /** Makes a link at the path whose text is `to`, absolute or relative as given (its folder is created);
        false when it could not be made. */
    inline bool make (const juce::File& at, const juce::String& to)
    {
        at.getParentDirectory().createDirectory();
        return ::symlink (to.toRawUTF8(), at.getFullPathName().toRawUTF8()) == 0;
    }

    /** The text of the link at the path; empty when no link stands there. */
    inline juce::String textOf (const juce::File& at)
    {
        char text[PATH_MAX + 1];
        const auto length = ::readlink (at.getFullPathName().toRawUTF8(), text, PATH_MAX);
        return length > 0 ? juce::String::fromUTF8 (text, (int) length) : juce::String();
    }

    /** The names of everything directly in the folder, hidden entries and dangling links included, sorted. */
    inline juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;

        if (auto* listing = ::opendir (folder.getFullPathName().toRawUTF8()))
        {
            while (auto* entry = ::readdir (listing))
                if (juce::String name (entry->d_name); name != "." && name != "..")
                    names.add (name);

            ::closedir (listing);
        }

        names.sort (false);
        return names;
    }
}
