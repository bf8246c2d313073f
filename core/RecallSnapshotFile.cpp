/*
 * Builds, writes, reads and interprets the JSON documents of recall and mix snapshots. Writing
 * goes through makeRecallDocument or makeMixDocument, which share one ordered head of keys, then
 * optionally embedMixScene, then textFor to fit maxFileBytes, then write inside the project
 * folder. Reading goes through load, a size-capped read, into parse. parse skips a UTF-8
 * byte-order mark, accepts one JSON object under documentLimits and rejoins surrogate pairs in
 * every string. kindOf, textOf and contentsOf then read the parsed var without relying on its
 * member types.
 */
#include "core/RecallSnapshotFile.h"
#include "core/AtomicFileWriter.h"
#include "core/JsonNul.h"
#include "core/OutsideFileReader.h"
#include "core/OutsideJson.h"

#include <cmath>

namespace
{
    // Indexed by juce::Time::getMonth(), which counts from 0; formatDate clamps the index to 0 to
    // 11.
    const char* const monthNames[] = { "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

    /** JSON::toString writes a character beyond U+FFFF as two escaped UTF-16 halves, and JSON::parse reads
        each half back as a character of its own, so an emoji in a title would come back as two broken ones.
        The halves of each pair are joined again; a lone half becomes U+FFFD. */
    juce::String joinSurrogates (const juce::String& text)
    {
        juce::String joined;
        // A pending high half, or 0 when none is waiting for its partner.
        juce::juce_wchar high = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            const bool isHigh = c >= 0xd800 && c <= 0xdbff, isLow = c >= 0xdc00 && c <= 0xdfff;

            if (high != 0 && isLow)
            {
                // For example, 0xD83D followed by 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                joined += juce::String::charToString ((juce::juce_wchar) (0x10000 + ((high - 0xd800) << 10) + (c - 0xdc00)));
                high = 0;
                continue;
            }

            // A pending high half that is not followed by a low one becomes U+FFFD before the
            // current character is handled.
            if (high != 0)
                joined += juce::String::charToString (0xfffd);

            // A new high half waits for the next character; a low half with nothing pending is
            // replaced, and every other character is copied.
            high = isHigh ? c : 0;

            if (isLow)
                joined += juce::String::charToString (0xfffd);
            else if (! isHigh)
                joined += juce::String::charToString (c);
        }

        // A high half at the very end of the text has no partner left.
        if (high != 0)
            joined += juce::String::charToString (0xfffd);

        return joined;
    }

    bool hasSurrogates (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (const auto c = p.getAndAdvance(); c >= 0xd800 && c <= 0xdfff)
                return true;

        return false;
    }

    void repairTexts (juce::var& value)
    {
        if (value.isString())
        {
            // The scan comes first, so strings without any half are left as they are.
            if (hasSurrogates (value.toString()))
                value = joinSurrogates (value.toString());
        }
        else if (auto* array = value.getArray())
        {
            for (auto& element : *array)
                repairTexts (element);
        }
        else if (auto* object = value.getDynamicObject())
        {
            auto& properties = object->getProperties();

            // Members are reached through pointers, so each string is repaired in place inside the
            // parsed object.
            for (int i = 0; i < properties.size(); ++i)
                if (auto* property = properties.getVarPointerAt (i))
                    repairTexts (*property);
        }
    }

    std::optional<float> unitValue (const juce::var& v)
    {
        // Only numbers count: a string such as "0.5" gives nothing.
        if (! (v.isInt() || v.isInt64() || v.isDouble()))
            return {};

        const auto d = static_cast<double> (v);

        // NaN, infinities and anything outside 0 to 1 give nothing, so 1.5 is refused rather than
        // clamped.
        if (! std::isfinite (d) || d < 0.0 || d > 1.0)
            return {};

        return static_cast<float> (d);
    }

    /** The keys both kinds of snapshot file begin with, in the order the files have them. */
    juce::DynamicObject* makeDocumentHead (const RecallSnapshotFile::Details& details, const juce::String& date, int type)
    {
        // The caller owns this object until it wraps it in a var.
        auto* object = new juce::DynamicObject();
        // kindOf recognises a snapshot by this key, so every document written here carries it.
        object->setProperty ("filename", details.fileName + ".json");
        object->setProperty ("title", details.title);
        object->setProperty ("artist", details.artist);
        object->setProperty ("customer", details.customer);
        object->setProperty ("producer", details.producer);
        object->setProperty ("date", date);
        object->setProperty ("type", type);
        object->setProperty ("comments", details.comments);
        return object;
    }
}

//==============================================================================
std::optional<float> RecallSnapshotFile::Contents::valueAt (int channel, int objectId) const
{
    // A negative channel or an object id out of range gives nothing.
    if (channel < 0 || objectId < 0 || objectId >= objectsPerChannel)
        return {};

    const auto index = (size_t) channel * (size_t) objectsPerChannel + (size_t) objectId;
    // The index is channel * objectsPerChannel + objectId. Past the end of values it gives
    // nothing, and so does an entry that was present but was no unit value.
    return index < values.size() ? values[index] : std::nullopt;
}

//==============================================================================
juce::String RecallSnapshotFile::diskNameFor (const juce::String& typedName)
{
    juce::String stem;

    for (auto p = typedName.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // Drops "/", spaces and control characters; for example, "My Mix 2" becomes "MyMix2.json".
        if (c != '/' && c != ' ' && c >= 32 && c != 127)
            stem += juce::String::charToString (c);
    }

    // Five bytes are kept for ".json"; whole characters are dropped from the end until the stem
    // fits.
    const auto limit = (size_t) (maxFileNameBytes - 5);

    while (stem.getNumBytesAsUTF8() > limit)
        stem = stem.dropLastCharacters (1);

    return stem + ".json";
}

juce::File RecallSnapshotFile::fileFor (const juce::File& folder, const juce::String& typedName)
{
    if (folder == juce::File())
        return {};

    // Joined as text, like ProjectFolder::folderFor, so the typed name is never resolved as a
    // path.
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + diskNameFor (typedName));

    // The disk name holds no separator and always ends in ".json", so this only guards the rule itself.
    return file.getParentDirectory() == folder && file.isAChildOf (folder) ? file : juce::File();
}

juce::String RecallSnapshotFile::formatDate (juce::Time time)
{
    // Day number, month name and year, separated by single spaces.
    return juce::String (time.getDayOfMonth()) + " " + monthNames[juce::jlimit (0, 11, time.getMonth())]
         + " " + juce::String (time.getYear());
}

juce::String RecallSnapshotFile::formatTimestamp (juce::Time time)
{
    // A 12-hour clock with the minutes padded to two digits and "am" or "pm" appended without a
    // space.
    return formatDate (time) + " " + juce::String (time.getHoursInAmPmFormat()) + ":"
         + juce::String (time.getMinutes()).paddedLeft ('0', 2) + (time.isAfternoon() ? "pm" : "am");
}

double RecallSnapshotFile::storedValue (float value) noexcept
{
    // Rounded to 15 decimal places, a value of 0 to 1 is written back with no more digits than that.
    return std::round ((double) value * 1.0e15) / 1.0e15;
}

//==============================================================================
juce::var RecallSnapshotFile::makeRecallDocument (const Details& details, juce::Time date, const juce::Array<juce::var>& values)
{
    auto* object = makeDocumentHead (details, formatDate (date), recallType);
    object->setProperty ("data", juce::var (values));
    return juce::var (object);
}

juce::var RecallSnapshotFile::makeMixDocument (const Details& details, juce::Time date, int type,
                                               const juce::StringArray& titles, const juce::String& dataText)
{
    auto* object = makeDocumentHead (details, formatDate (date), type);

    juce::var titleList;

    // Without titles the key still gets set, to a void var, and kindOf tells a mix from a recall
    // by that key.
    if (! titles.isEmpty())
    {
        juce::Array<juce::var> list;

        for (const auto& t : titles)
            list.add (t);

        titleList = juce::var (list);
    }

    object->setProperty ("titles", titleList);

    juce::var data;

    // Data text that does not parse gives a void "data" rather than failing the document; empty
    // text gives void as well.
    if (dataText.isNotEmpty() && juce::JSON::parse (dataText, data).failed())
        data = juce::var();

    object->setProperty ("data", data);
    return juce::var (object);
}

void RecallSnapshotFile::embedMixScene (juce::var& document, const juce::var& scene)
{
    if (auto* object = document.getDynamicObject(); object != nullptr && ! scene.isVoid())
    {
        // A member set again keeps its place; take it out first so the scene always comes last.
        object->removeProperty ("embeddedMixScene");
        object->setProperty ("embeddedMixScene", scene);
    }
}

juce::String RecallSnapshotFile::toText (const juce::var& document)
{
    // The framework's multi-line layout already ends its lines with "\r\n"; line breaks inside texts are escaped.
    return JsonNul::writtenBack (juce::JSON::toString (document, false, 15));
}

FittedJsonText RecallSnapshotFile::textFor (const juce::var& document)
{
    // choose receives the rendered text together with the size limit, the NUL rule of
    // documentLimits, and parse, the same reader that load uses.
    return FittedJsonText::choose (document, toText (document), { maxFileBytes, documentLimits.nulInTexts, &parse });
}

AtomicFileWriter::Outcome RecallSnapshotFile::write (const juce::File& projectFolder, const juce::File& target, const juce::String& text)
{
    return AtomicFileWriter::writeTextInside (projectFolder, target, text);
}

//==============================================================================
std::optional<juce::var> RecallSnapshotFile::parse (const void* data, size_t size)
{
    // Empty input and anything above maxFileBytes are refused before any parsing.
    if (size == 0 || (juce::int64) size > maxFileBytes)
        return {};

    auto* bytes = static_cast<const juce::uint8*> (data);

    // A byte-order mark is not ours but is harmless; skip it.
    if (size >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    // The parser gets the same byte cap and documentLimits; anything it does not accept as an
    // object gives nothing.
    auto parsed = OutsideJson::parseObject (bytes, size, (size_t) maxFileBytes, documentLimits);

    if (! parsed.has_value())
        return {};

    // Repair runs on every parse, so an emoji in a title that was saved and loaded again reads
    // back as one character.
    repairTexts (*parsed);
    return parsed;
}

std::optional<juce::var> RecallSnapshotFile::load (const juce::File& file)
{
    // The read is capped at maxFileBytes, the same bound that parse applies.
    const auto bytes = OutsideFileReader::read (file, (size_t) maxFileBytes);

    if (! bytes.has_value())
        return {};

    return parse (bytes->getData(), bytes->getSize());
}

RecallSnapshotFile::Kind RecallSnapshotFile::kindOf (const juce::var& document)
{
    auto* object = document.getDynamicObject();

    // A document without "filename" is no snapshot. With it, "titles" marks a mix even when its
    // value is null.
    if (object == nullptr || ! object->hasProperty ("filename"))
        return Kind::none;

    return object->hasProperty ("titles") ? Kind::mix : Kind::recall;
}

juce::String RecallSnapshotFile::textOf (const juce::var& document, const juce::Identifier& key)
{
    if (auto* object = document.getDynamicObject(); object != nullptr && object->hasProperty (key))
    {
        const auto& value = object->getProperty (key);

        // Arrays and objects have no text form of their own; show nothing rather than a placeholder.
        if (value.isArray() || value.getDynamicObject() != nullptr)
            return {};

        // Numbers and bools come back in var's text form.
        return value.toString();
    }

    return {};
}

RecallSnapshotFile::Contents RecallSnapshotFile::contentsOf (const juce::var& document)
{
    Contents contents;
    auto* object = document.getDynamicObject();

    // Only a missing "title" key shows "Untitled"; an empty title, or one that is an array, shows
    // empty text.
    contents.title = object != nullptr && object->hasProperty ("title") ? textOf (document, "title") : juce::String ("Untitled");
    contents.artist = textOf (document, "artist");
    contents.date = textOf (document, "date");
    contents.comments = textOf (document, "comments");

    if (object == nullptr)
        return contents;

    if (auto* data = object->getProperty ("data").getArray())
    {
        contents.hasData = true;
        // Entries beyond maxChannels * objectsPerChannel are ignored. Each kept entry stays in its
        // position, as nothing when it is not a number from 0 to 1, so indices still line up with
        // channel and object.
        const auto count = juce::jmin (data->size(), maxChannels * objectsPerChannel);
        contents.values.reserve ((size_t) count);

        for (int i = 0; i < count; ++i)
            contents.values.push_back (unitValue (data->getReference (i)));
    }

    if (object->hasProperty ("embeddedMixScene"))
        contents.embeddedMixScene = object->getProperty ("embeddedMixScene");

    return contents;
}
