/*
 * Turns typed text into a project name, maps a name to a direct child of the projects folder, and
 * creates a new project with its "mix" and "recall" folders and a "project.json" file. folderFor
 * checks every name, typed or found on disk, by joining strings and comparing the result rather
 * than by resolving a path. create refuses any existing entry at the path. It makes the folders
 * parent first and writes the project file through AtomicFileWriter bounded by the project folder.
 * On any failure it deletes the whole folder it has just made.
 */
#include "core/ProjectFolder.h"
#include "core/AtomicFileWriter.h"

#include <cerrno>
#include <sys/stat.h>

juce::String ProjectFolder::cleanName (const juce::String& typedText)
{
    const auto trimmed = typedText.trim();
    juce::String name;

    for (auto p = trimmed.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // Keeps only characters at or above 32, except 127 and the nine listed ones. For example,
        // "a/b:c" becomes "abc".
        if (c >= 32 && c != 127 && juce::String ("/\\:*?\"<>|").indexOfChar (c) < 0)
            name += juce::String::charToString (c);
    }

    // Trim between the removals: "~ .x" must not become " .x" and then ".x".
    for (;;)
    {
        const auto before = name;
        name = name.trimStart().trimCharactersAtStart ("~.");

        // Repeats until a pass changes nothing, so any mix of spaces, "~" and "." at the start
        // goes. For example, " .~ x" becomes " x" after one pass and "x" after the second.
        if (name == before)
            break;
    }

    // Cuts by characters first, then drops whole characters from the end until the UTF-8 length
    // fits, so no multi-byte character is split. For example, 100 three-byte characters (300
    // bytes) lose 34 and end at 198 bytes.
    name = name.substring (0, maxNameLength);

    while (name.getNumBytesAsUTF8() > (size_t) maxNameBytes)
        name = name.dropLastCharacters (1);

    // The last trim removes spaces that the cut exposed at the end; the result can be empty when
    // nothing usable was typed.
    return name.trim();
}

bool ProjectFolder::isFolderName (const juce::String& name)
{
    // Only the string is checked, not the file system; a leading "~" or a "\" passes, because
    // folderFor joins the name as text.
    return name.isNotEmpty() && name != "." && name != ".."
        && ! name.containsChar ('/')
        && name.getNumBytesAsUTF8() <= (size_t) maxEntryBytes;
}

juce::File ProjectFolder::folderFor (const juce::File& projectsFolder, const juce::String& name)
{
    if (projectsFolder == juce::File() || ! isFolderName (name))
        return {};

    const juce::File folder (projectsFolder.getFullPathName() + juce::File::getSeparatorString() + name);

    // Checks the joined path as juce::File sees it: if it names another parent or another last
    // component than intended, the empty file is returned instead of a wrong folder.
    if (folder.getParentDirectory() != projectsFolder || ! folder.isAChildOf (projectsFolder) || folder.getFileName() != name)
        return {};

    return folder;
}

bool ProjectFolder::isProject (const juce::File& folder)
{
    return folder != juce::File() && folder.getChildFile ("project.json").existsAsFile();
}

juce::String ProjectFolder::systemTypeName (int systemType)
{
    switch (systemType)
    {
        case 7:  return "SSL 9000 K";
        case 9:  return "Slidebank";
        default: return "Unknown";
    }
}

juce::String ProjectFolder::makeProjectFileText (const juce::String& name, juce::Time created, int systemType)
{
    // The raw object is handed to a var at the return, which holds it by reference count.
    auto* object = new juce::DynamicObject();
    object->setProperty ("name", name);
    object->setProperty ("created", created.toISO8601 (true));
    object->setProperty ("systemType", systemTypeName (systemType));
    object->setProperty ("hasRecall", systemType == 7);
    // The framework's multi-line layout ends its lines with "\r\n".
    return juce::JSON::toString (juce::var (object), false);
}

juce::String ProjectFolder::describeLinkOutside (const juce::File& projectFolder, const AtomicFileWriter::Outcome& refusal)
{
    return "\"" + refusal.link.getFullPathName() + "\" is a link to \"" + refusal.leadsTo
         + "\", outside the project \"" + projectFolder.getFileName() + "\"";
}

juce::Result ProjectFolder::create (const juce::File& projectFolder, const juce::String& name, juce::Time created, int systemType)
{
    // Anything of that name counts, a link leading nowhere too: it is the user's, and the clean-up below
    // would remove it.
    struct stat info {};

    // lstat does not follow a final link, so the check sees the entry itself. An empty File is
    // refused because it names no folder that could be made or removed.
    if (projectFolder == juce::File() || ::lstat (projectFolder.getFullPathName().toRawUTF8(), &info) == 0)
        return juce::Result::fail ("A project with this name already exists.");

    // The error number of the first step that failed, to say why.
    int error = 0;

    // The project folder must exist before its two sub-folders; the loop stops at the first
    // failure and keeps errno as that call left it.
    for (const auto& folder : { projectFolder, projectFolder.getChildFile ("mix"), projectFolder.getChildFile ("recall") })
    {
        if (! folder.createDirectory().wasOk())
        {
            error = errno;
            break;
        }
    }

    if (error == 0)
    {
        // The file is written with the project folder as the boundary. The outcome tests true on
        // success and otherwise carries an error number for the message.
        const auto outcome = AtomicFileWriter::writeTextInside (projectFolder, projectFolder.getChildFile ("project.json"),
                                                                makeProjectFileText (name, created, systemType));

        if (outcome)
            return juce::Result::ok();

        error = outcome.error;
    }

    // The folder did not exist before, so everything in it is ours to take away again.
    projectFolder.deleteRecursively();
    // describeFailure turns the error number into the reason given after the fixed text.
    return juce::Result::fail (AtomicFileWriter::describeFailure ("The project could not be created", error));
}
