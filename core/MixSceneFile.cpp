/*
 * Maps a page and slot to a scene file in the project's "mix" folder, builds a scene as a JSON
 * object with its members in a fixed order, and moves scenes between disk and memory. A write runs
 * makeScene, then textFor, which picks a one-line text that parseObject accepts back, then
 * AtomicFileWriter. A read runs readObject through OutsideFileReader and then parseObject. The
 * channel values then go through readForLoad, which needs every member of an element to be valid,
 * or through readPartial, which keeps whichever members are valid. Both check their numbers
 * through readInteger and a range check.
 */
#include "MixSceneFile.h"
#include "AtomicFileWriter.h"
#include "FittedJsonText.h"
#include "OutsideFileReader.h"
#include "OutsideJson.h"

namespace
{
    // Accepts a value only when readInteger makes it a whole number inside low..high, both ends
    // included. When low equals high, only that exact number passes.
    std::optional<juce::int64> integerInRange (const juce::var& value, juce::int64 low, juce::int64 high)
    {
        const auto number = MixSceneFile::readInteger (value);

        if (! number || *number < low || *number > high)
            return {};

        return number;
    }

    std::optional<juce::int64> memberInRange (const juce::var& element, const char* key, juce::int64 low, juce::int64 high)
    {
        auto* object = element.getDynamicObject();

        // A non-object element, a missing member and an out-of-range value all give nothing, so
        // callers treat them alike.
        if (object == nullptr || ! object->hasProperty (key))
            return {};

        return integerInRange (object->getProperty (key), low, high);
    }
}

//==============================================================================
bool MixSceneFile::isValidSlot (int page, int slot) noexcept
{
    // Pages and slots both count from 0, so page 8 or slot -1 fails.
    return page >= 0 && page < numPages && slot >= 0 && slot < slotsPerPage;
}

juce::String MixSceneFile::pageLetter (int page)
{
    // Page 2 gives 'A' + 2, the letter C. The range check keeps the letter within A..H.
    return page >= 0 && page < numPages ? juce::String::charToString ((juce::juce_wchar) ('A' + page)) : juce::String();
}

juce::File MixSceneFile::getMixFolder (const juce::File& projectFolder)
{
    // A default juce::File stands for no project, and the result is then a default file too, so
    // getPageFolder and getSlotFile can test for it the same way.
    return projectFolder == juce::File() ? juce::File() : projectFolder.getChildFile ("mix");
}

juce::File MixSceneFile::getPageFolder (const juce::File& projectFolder, int page)
{
    if (projectFolder == juce::File() || page < 0 || page >= numPages)
        return {};

    return getMixFolder (projectFolder).getChildFile (pageLetter (page));
}

juce::File MixSceneFile::getSlotFile (const juce::File& projectFolder, int page, int slot)
{
    if (projectFolder == juce::File() || ! isValidSlot (page, slot))
        return {};

    // Slot numbers in the file name count from 1: page 1, slot 0 gives mix/B/snapshot_1.json.
    return getPageFolder (projectFolder, page).getChildFile ("snapshot_" + juce::String (slot + 1) + ".json");
}

juce::String MixSceneFile::formatTimestamp (juce::Time time)
{
    return time.toString (true, true, false, false);
}

//==============================================================================
juce::var MixSceneFile::makeChannelElement (int channel, const Channel& values)
{
    auto* element = new juce::DynamicObject();
    element->setProperty ("channel", channel);
    element->setProperty ("fader", values.fader);
    element->setProperty ("smallFader", values.smallFader);
    // Booleans are stored as 0 or 1, which the readers accept through the range 0..1.
    element->setProperty ("cut", values.cut ? 1 : 0);
    element->setProperty ("smallCut", values.smallCut ? 1 : 0);
    element->setProperty ("automation", values.automation);
    return juce::var (element);
}

juce::var MixSceneFile::makeChannelArray (const std::vector<Channel>& channels)
{
    juce::Array<juce::var> data;

    // Each element's "channel" is its index in the vector, which is the position readForLoad later
    // demands.
    for (size_t c = 0; c < channels.size(); ++c)
        data.add (makeChannelElement ((int) c, channels[c]));

    return juce::var (data);
}

juce::var MixSceneFile::makeScene (int page, int slot, const juce::String& projectName, juce::Time time,
                                   const juce::String& slotName, const std::vector<Channel>& channels)
{
    auto* scene = new juce::DynamicObject();
    // The id runs from 0 to 63 across all pages: page 2, slot 3 gives 2 * 8 + 3 = 19.
    scene->setProperty ("id", page * slotsPerPage + slot);
    scene->setProperty ("bank", pageLetter (page));
    scene->setProperty ("scene", slot + 1);
    scene->setProperty ("project", projectName);
    scene->setProperty ("timestamp", formatTimestamp (time));
    scene->setProperty ("slotName", slotName);
    scene->setProperty ("data", makeChannelArray (channels));
    return juce::var (scene);
}

juce::String MixSceneFile::toText (const juce::var& value)
{
    // Uses the same NUL setting as parsing, so a NUL read from a text is written out in a form
    // that comes back as a NUL on the next read.
    return FittedJsonText::oneLine (value, true, documentLimits.nulInTexts);
}

FittedJsonText MixSceneFile::textFor (const juce::var& scene)
{
    // A scene this program reads no more is a slot that keeps neither its name nor its load.
    return FittedJsonText::choose (scene, toText (scene), { maxFileSize, documentLimits.nulInTexts, &parseObject });
}

//==============================================================================
std::optional<juce::var> MixSceneFile::parseObject (const void* data, size_t size)
{
    // The cap is the same maxFileSize that textFor fits to and that readObject reads up to, so a
    // text that write accepts can be read back.
    return OutsideJson::parseObject (data, size, (size_t) maxFileSize, documentLimits);
}

std::optional<juce::var> MixSceneFile::readObject (const juce::File& file, juce::String* whyNotRead)
{
    std::optional<FileStamp> stamp;
    const auto bytes = OutsideFileReader::read (file, (size_t) maxFileSize, stamp, whyNotRead);

    if (! bytes.has_value())
        return {};

    // A failure of the reader has already filled whyNotRead, so only a parse failure sets this
    // file's own reason below.
    auto scene = parseObject (bytes->getData(), bytes->getSize());

    if (! scene && whyNotRead != nullptr)
        *whyNotRead = "\"" + file.getFullPathName() + "\" holds no scene the program can read";

    return scene;
}

AtomicFileWriter::Outcome MixSceneFile::write (const juce::File& projectFolder, const juce::File& file, const juce::var& object,
                                               juce::String* whyNotWritten)
{
    // A missing project, a missing target or a non-object value returns a default-constructed
    // Outcome and leaves whyNotWritten untouched.
    if (projectFolder == juce::File() || file == juce::File() || object.getDynamicObject() == nullptr)
        return {};

    const auto text = textFor (object);

    // A text that does not fit is never written, so an existing slot file keeps what it held.
    if (! text.fits())
    {
        if (whyNotWritten != nullptr)
            *whyNotWritten = text.whyNot;

        return {};
    }

    return AtomicFileWriter::writeTextInside (projectFolder, file, text.text);
}

//==============================================================================
std::array<std::optional<MixSceneFile::Channel>, MixSceneFile::maxChannels>
MixSceneFile::readForLoad (const juce::var& data, int channelCount)
{
    // Every entry starts empty. A channel whose element fails any check stays empty instead of
    // taking Channel's defaults.
    std::array<std::optional<Channel>, maxChannels> channels;
    const auto* array = data.getArray();

    // A missing "data" member, or one that is not an array, leaves every channel empty.
    if (array == nullptr)
        return channels;

    // Only the first min(channelCount, 96, array size) elements are read. A channelCount of 24
    // with 30 elements reads 24, and a negative channelCount reads none.
    const auto count = juce::jmin (channelCount, maxChannels, array->size());

    for (int c = 0; c < count; ++c)
    {
        const auto& element = array->getReference (c);
        // "channel" must equal the element's index, so the element at position 5 with "channel": 6
        // is skipped. This way a reordered array cannot put one channel's settings onto another.
        const auto channel = memberInRange (element, "channel", c, c);
        const auto fader = memberInRange (element, "fader", 0, maxLevel);
        const auto cut = memberInRange (element, "cut", 0, 1);
        const auto smallCut = memberInRange (element, "smallCut", 0, 1);
        // Any 16-bit value is accepted, but only the nine switch bits are kept below: 0x1234
        // becomes 0x034.
        const auto automation = memberInRange (element, "automation", 0, 0xFFFF);

        if (! (channel && fader && cut && smallCut && automation))
            continue;

        // smallFader keeps its default, maxLevel, because the element's value for it is not read.
        Channel values;
        values.fader = (int) *fader;
        values.cut = *cut != 0;
        values.smallCut = *smallCut != 0;
        values.automation = (int) *automation & switchMask;
        channels[(size_t) c] = values;
    }

    return channels;
}

MixSceneFile::PartialChannel MixSceneFile::readPartial (const juce::var& element)
{
    // Each member is taken on its own terms: with "fader": 2000 and "cut": 1, fader stays empty
    // and cut is set.
    PartialChannel values;

    if (const auto fader = memberInRange (element, "fader", 0, maxLevel))
        values.fader = (int) *fader;

    if (const auto cut = memberInRange (element, "cut", 0, 1))
        values.cut = *cut != 0;

    if (const auto smallCut = memberInRange (element, "smallCut", 0, 1))
        values.smallCut = *smallCut != 0;

    if (const auto automation = memberInRange (element, "automation", 0, 0xFFFF))
        values.automation = (int) *automation & switchMask;

    return values;
}

std::optional<juce::int64> MixSceneFile::readInteger (const juce::var& value)
{
    // A boolean counts as 0 or 1.
    if (value.isInt() || value.isInt64() || value.isBool())
        return (juce::int64) value;

    if (value.isDouble())
    {
        const auto d = (double) value;

        // A double is accepted only when it is finite, whole and below 1e15 in size, where it
        // converts to int64 exactly: 12.0 gives 12, while 12.5 and 1e16 give nothing.
        if (std::isfinite (d) && d == std::floor (d) && std::abs (d) < 1.0e15)
            return (juce::int64) d;

        return {};
    }

    if (value.isString())
    {
        const auto text = value.toString();
        // One leading minus is allowed. A plus sign, a blank, a decimal point or more than 15
        // digits means the text is not an integer: "-42" gives -42, while "+42" and "4 2" give
        // nothing.
        const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

        if (digits.isEmpty() || digits.length() > 15 || ! digits.containsOnly ("0123456789"))
            return {};

        // The digit check has already limited the text to 15 digits, so the conversion cannot
        // overflow.
        return text.getLargeIntValue();
    }

    return {};
}
