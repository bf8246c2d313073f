#pragma once

#include "core/AtomicFileWriter.h"

#include <juce_core/juce_core.h>

/**
    The projects of a projects folder: a project is a folder directly inside it that holds a file
    "project.json"; the folder's name is the project's name, and its folders "mix" and "recall" hold its
    snapshots.

    A plain class without windows: it turns a typed name into a safe project name, names the folder of a
    project and creates new ones (ProjectListScanner finds them). Nothing here reads "project.json" back.

    A typed name is cleaned before a project is made of it (cleanName), but a folder that is already
    there is taken by the name it has, however odd: a leading "~" or ".", spaces at either end, control
    characters and names up to the file system's limit all open. Paths are built by joining the name to
    the projects folder, never with getChildFile, so no name leaves the folder. A folder whose name is not
    well-formed UTF-8 cannot be named by the program's paths at all, so it is not listed.

    A project can come from anywhere (a copy, an archive, another computer), and so can links inside it:
    its scenes and snapshots are written through links only where these lead to a file inside the same
    project (AtomicFileWriter::writeInside with the project's folder); a save that a link would carry out
    of the project writes nothing and says which link. The project's own folder may itself be a link in the
    projects folder (a project kept on another disk): its files then stay inside the folder it leads to.
*/
class ProjectFolder
{
public:
    /** The most characters a project name keeps. */
    static constexpr int maxNameLength = 100;

    /** The most UTF-8 bytes a project name keeps, well within a file system's limit for one name. */
    static constexpr int maxNameBytes = 200;

    /** The name for a typed text, or empty when nothing usable is left. The text is trimmed; the
        characters / \ : * ? " < > | and control characters are removed; leading "~" and "." (a home
        folder or a hidden, parent or same folder) are removed; the rest is cut to maxNameLength
        characters (and maxNameBytes bytes) and trimmed again. The result is always one path component. */
    static juce::String cleanName (const juce::String& typedText);

    /** The most UTF-8 bytes of one entry of a folder on the file systems the program runs on. */
    static constexpr int maxEntryBytes = 255;

    /** True when the name can be one entry of a folder: not empty, not "." or "..", no "/", at most
        maxEntryBytes bytes of UTF-8. Every other character is allowed. */
    static bool isFolderName (const juce::String& name);

    /** The folder of the named project: a direct child of the projects folder, for every name that
        isFolderName allows. Built without getChildFile, which would read "~" as the home folder and
        resolve ".."; any other name gives juce::File(). */
    static juce::File folderFor (const juce::File& projectsFolder, const juce::String& name);

    /** True when the folder holds an entry "project.json" that exists and is not a folder. */
    static bool isProject (const juce::File& folder);

    /** "SSL 9000 K" for 7, "Slidebank" for 9, else "Unknown". */
    static juce::String systemTypeName (int systemType);

    /** The text of "project.json": "name", "created" (local ISO 8601 with milliseconds and offset),
        "systemType", "hasRecall" (type 7 only), "\r\n" line ends, no line end after the last brace. */
    static juce::String makeProjectFileText (const juce::String& name, juce::Time created, int systemType);

    /** Why a file of the project was not written, for a refused write (AtomicFileWriter::Outcome with
        linkLeadsOutside): ""<link>" is a link to "<where it leads>", outside the project "<name>"". */
    static juce::String describeLinkOutside (const juce::File& projectFolder, const AtomicFileWriter::Outcome& refusal);

    /** Creates the project folder with "mix", "recall" and "project.json" (written through a checked
        temporary file). Fails, leaving nothing behind, when any of it cannot be made (the message says why,
        when the system does), and when anything stands at the folder's path, a dangling link included. */
    static juce::Result create (const juce::File& projectFolder, const juce::String& name, juce::Time created, int systemType);
};
