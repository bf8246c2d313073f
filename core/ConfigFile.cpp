#include "core/ConfigFile.h"
#include "core/AtomicFileWriter.h"
#include "core/FittedJsonText.h"
#include "core/OutsideFileReader.h"
#include "core/ProjectFolder.h"
#include "core/SharedDataRoot.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace
{
    /** The integer the value stands for, converted as the program has always converted it: a number is
        truncated and a text is read by the integer it begins with. A text that begins with no digits, a
        bool, an array or an object stands for no number, so a damaged entry is ignored rather than read as 0.
    */
    std::optional<juce::int64> integerValue (const juce::var& value)
    {
        if (value.isInt() || value.isInt64())
            return static_cast<juce::int64> (value);

        if (value.isDouble())
        {
            auto d = static_cast<double> (value);

            if (std::isfinite (d) && std::abs (d) < 1.0e15)
                return static_cast<juce::int64> (d);

            return {};
        }

        if (value.isString())
        {
            const auto text = value.toString().trimStart();
            const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

            if (digits.isNotEmpty() && juce::CharacterFunctions::isDigit (digits[0])
                && digits.initialSectionContainingOnly ("0123456789").length() <= 15)
                return text.getLargeIntValue();
        }

        return {};
    }

    std::optional<int> numberInRange (const juce::var& object, const juce::Identifier& key, int lowest, int highest)
    {
        if (auto n = integerValue (object.getProperty (key, {})))
            if (*n >= lowest && *n <= highest)
                return static_cast<int> (*n);

        return {};
    }

    /** A folder path the program can use: a text holding an absolute path. */
    std::optional<juce::String> folderPath (const juce::var& value)
    {
        if (value.isString() && juce::File::isAbsolutePath (value.toString()))
            return value.toString();

        return {};
    }

    /** Every line end as "\r\n", in one pass: String::replace copies the rest of the text at every match,
        which a snapshot of thousands of lines would pay for thousands of times. */
    juce::String withCrLf (const juce::String& text)
    {
        juce::MemoryOutputStream out ((size_t) text.getNumBytesAsUTF8() + 1024);
        auto* start = text.toRawUTF8();
        auto* run = start;

        for (auto* p = start; *p != 0; ++p)
        {
            if (*p == '\n' && (p == start || p[-1] != '\r'))
            {
                out.write (run, (size_t) (p - run));
                out.write ("\r\n", 2);
                run = p + 1;
            }
        }

        out.write (run, strlen (run));
        return out.toUTF8();
    }

    /** Gives the caller the reason, when it asked for one. */
    bool refuse (juce::String* why, const juce::String& reason)
    {
        if (why != nullptr)
            *why = reason;

        return false;
    }
}

ConfigFile::ConfigFile (juce::File f)  : file (std::move (f)) {}

juce::File ConfigFile::getDefaultLocation()
{
    return SharedDataRoot::getMainConfigFolder().getChildFile ("config.json");
}

juce::String ConfigFile::makeDefaultText (const juce::String& projectsFolderPath)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("projectsFolderPath", projectsFolderPath);
    object->setProperty ("version", "1.0");
    return withCrLf (juce::JSON::toString (juce::var (object), false));
}

bool ConfigFile::createIfMissing (const juce::String& defaultText, juce::String* whyNotWritten) const
{
    if (file.isDirectory())
        return refuse (whyNotWritten, AtomicFileWriter::describeError (EISDIR));

    if (loadObject (file))
        return true;

    // Anything there that holds no settings is kept for the user, and the defaults take its place: the
    // projects folder among them, so the FILE page has its folder from this start on.
    if (int error = 0; ! moveAside (file, getSetAsideFile(), &error))
        return refuse (whyNotWritten, AtomicFileWriter::describeError (error));

    return writeTextSafely (file, defaultText, whyNotWritten);
}

std::optional<juce::var> ConfigFile::parseDocument (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);

    // A byte-order mark, as some editors write one, is not part of the document.
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    return OutsideJson::parseObject (bytes, size, maxFileSize, documentLimits);
}

std::optional<juce::var> ConfigFile::loadObject (const juce::File& source)
{
    if (const auto bytes = OutsideFileReader::read (source, maxFileSize))
        return parseDocument (bytes->getData(), bytes->getSize());

    return {};
}

bool ConfigFile::moveAside (const juce::File& target, const juce::File& setAside, int* error)
{
    // A settings file linked in from elsewhere stays linked: what is kept is the file the link names, beside
    // it, and the new file then goes there through the link. A link to something no settings can replace
    // (a device, a FIFO, a folder) is itself what is kept. One that leads nowhere (into a folder that is
    // gone, as a synced folder not mounted, or a loop) stays as it is: nothing is there to keep, and writes
    // through it fail until it leads somewhere again.
    auto actual = AtomicFileWriter::resolveLinks (target);
    struct stat info {};

    if (actual == juce::File())
        return true;

    if (actual != target && ::lstat (actual.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
        actual = target;

    // Nothing there (not even a dangling link): nothing to keep.
    if (::lstat (actual.getFullPathName().toRawUTF8(), &info) != 0)
    {
        if (errno == ENOENT)
            return true;

        if (error != nullptr)
            *error = errno;

        return false;
    }

    // An empty file, or one of white space only, holds nothing worth keeping.
    if (OutsideFileReader::isRegularFile (actual))
        if (const auto bytes = OutsideFileReader::read (actual, maxFileSize); bytes && bytes->toString().trim().isEmpty())
            return true;

    const auto keep = actual.getSiblingFile (setAside.getFileName()).getNonexistentSibling (false);

    if (::rename (actual.getFullPathName().toRawUTF8(), keep.getFullPathName().toRawUTF8()) == 0)
        return true;

    if (error != nullptr)
        *error = errno;

    return false;
}

ConfigFile::Settings ConfigFile::read() const
{
    Settings settings;
    auto document = loadObject (file);

    if (! document)
        return settings;

    const auto& object = *document;

    // The first usable key names the projects folder; a key that is present but empty means
    // "no folder" and ends the search, as the program has always read it.
    for (auto key : { "projectsFolderPath", "snapshotFolderPath", "recallSnapshotPath", "snapshotPath" })
    {
        const auto value = object.getProperty (key, {});

        if (value.isString() && value.toString().isEmpty())
            break;

        if (auto path = folderPath (value))
        {
            settings.projectsFolderPath = juce::String (key) == "recallSnapshotPath"
                                              ? juce::File (*path).getParentDirectory().getFullPathName()
                                              : juce::File (*path).getFullPathName();
            break;
        }
    }

    const auto project = object.getProperty ("currentProject", {});

    if (project.isString() && ProjectFolder::isFolderName (project.toString()) && settings.projectsFolderPath.isNotEmpty())
        settings.currentProject = project.toString();

    const auto consoleType = object.getProperty ("recallConsoleType", {});

    if (consoleType.isString() && (consoleType.toString() == "J" || consoleType.toString() == "K"))
        settings.recallConsoleType = consoleType.toString();
    else if (object.getProperty ("recallStereoMode", {}).isBool())
        settings.recallConsoleType = static_cast<bool> (object.getProperty ("recallStereoMode", {})) ? "J" : "K";

    settings.systemType = numberInRange (object, "systemType", 0, 9);
    settings.systemSize = numberInRange (object, "systemSize", 1, 128);
    return settings;
}

juce::File ConfigFile::getSetAsideFile() const
{
    return file.getSiblingFile (file.getFileNameWithoutExtension() + ".unreadable" + file.getFileExtension());
}

bool ConfigFile::save (const State& state, juce::String* whyNotWritten) const
{
    if (file.isDirectory())
        return refuse (whyNotWritten, AtomicFileWriter::describeError (EISDIR));

    auto document = loadObject (file);

    if (! document)
    {
        if (int error = 0; ! moveAside (file, getSetAsideFile(), &error))
            return refuse (whyNotWritten, AtomicFileWriter::describeError (error));

        document = juce::var (new juce::DynamicObject());
    }

    auto* object = document->getDynamicObject();

    if (state.projectsFolderPath.isNotEmpty())
        object->setProperty ("projectsFolderPath", state.projectsFolderPath);

    if (state.currentProject.isNotEmpty() || state.forgetCurrentProject)
        object->setProperty ("currentProject", state.currentProject);

    object->setProperty ("recallConsoleType", state.recallConsoleType);
    object->setProperty ("systemType", state.systemType);

    // A size of 0 means no system is known right now (a console that stalled and came back without its
    // count yet): the stored size stays the last one a console reported or the user set.
    if (state.systemSize > 0)
        object->setProperty ("systemSize", state.systemSize);

    if (state.windowSize)
    {
        object->setProperty ("windowWidth", state.windowSize->x);
        object->setProperty ("windowHeight", state.windowSize->y);
    }

    object->setProperty ("version", "1.0");
    return writeDocument (file, *document, whyNotWritten);
}

bool ConfigFile::writeTextSafely (const juce::File& target, const juce::String& text, juce::String* whyNotWritten)
{
    const auto outcome = AtomicFileWriter::writeTextThroughLinks (target, withCrLf (text));
    return outcome.wasWritten() || refuse (whyNotWritten, AtomicFileWriter::describeError (outcome.error));
}

bool ConfigFile::writeDocument (const juce::File& target, const juce::var& document, juce::String* whyNotWritten)
{
    // Keys kept from a file that others wrote tightly could take the usual layout past maxFileSize, and the
    // next start would then find no settings and set the file aside.
    const auto text = FittedJsonText::choose (document, withCrLf (juce::JSON::toString (document, false)),
                                              { (juce::int64) maxFileSize, documentLimits.nulInTexts, &parseDocument });

    if (! text.fits())
        return refuse (whyNotWritten, text.whyNot);

    const auto outcome = AtomicFileWriter::writeTextThroughLinks (target, text.text);
    return outcome.wasWritten() || refuse (whyNotWritten, AtomicFileWriter::describeError (outcome.error));
}
