/*
 * Checks the scene file format on its own: slot paths, timestamp text, the exact saved bytes, the
 * strict parser and the per-channel rules used when loading. Most cases call MixSceneFile's static
 * functions directly; TempProject supplies a throwaway folder for the tests that write, and
 * bytesOf reads a file back byte for byte so the on-disk text can be compared exactly.
 */
#include <gtest/gtest.h>
#include "core/MixSceneFile.h"

namespace
{
    // Seconds are set to 41 so the tests show the timestamp drops them.
    juce::Time ninthOfMarch (int hour, int minute)
    {
        return juce::Time (2026, 2, 9, hour, minute, 41, 0, true);
    }

    // Reads the raw bytes rather than going through a text loader, so the comparison sees exactly
    // what was written.
    juce::String bytesOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
    }

    /** A temporary project folder, removed afterwards. */
    struct TempProject
    {
        // The project is the "Song" child of a unique folder; the destructor removes that parent.
        TempProject() { folder.createDirectory(); }
        ~TempProject() { folder.getParentDirectory().deleteRecursively(); }

        juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("scene_file_test_" + juce::Uuid().toString()).getChildFile ("Song");
    };
}

TEST (MixSceneFile, SlotPathsAndRanges)
{
    const juce::File project ("/projects/Song");

    // Pages 0..7 map to folders A..H and slot n to snapshot_(n + 1).
    EXPECT_EQ (MixSceneFile::getSlotFile (project, 0, 0).getFullPathName(), "/projects/Song/mix/A/snapshot_1.json");
    EXPECT_EQ (MixSceneFile::getSlotFile (project, 7, 7).getFullPathName(), "/projects/Song/mix/H/snapshot_8.json");
    EXPECT_EQ (MixSceneFile::getSlotFile (project, 2, 1).getFullPathName(), "/projects/Song/mix/C/snapshot_2.json");

    // Any page or slot outside 0..7 gives an empty File.
    for (auto [page, slot] : { std::pair { -1, 0 }, { 8, 0 }, { 0, -1 }, { 0, 8 }, { 100, 100 } })
        EXPECT_EQ (MixSceneFile::getSlotFile (project, page, slot), juce::File()) << page << " " << slot;

    EXPECT_EQ (MixSceneFile::getSlotFile (juce::File(), 0, 0), juce::File());
}

TEST (MixSceneFile, TimestampIsTwelveHourWithoutSeconds)
{
    // Hours run on a 12-hour clock, so 19 becomes 7 followed by pm.
    EXPECT_EQ (MixSceneFile::formatTimestamp (ninthOfMarch (19, 5)), "9 Mar 2026 7:05pm");
    // Midnight reads 12am and noon 12pm.
    EXPECT_EQ (MixSceneFile::formatTimestamp (ninthOfMarch (0, 30)), "9 Mar 2026 12:30am");
    EXPECT_EQ (MixSceneFile::formatTimestamp (ninthOfMarch (12, 0)), "9 Mar 2026 12:00pm");
}

TEST (MixSceneFile, SavedBytesAreOneLineInKeyOrder)
{
    TempProject project;
    std::vector<MixSceneFile::Channel> channels (2);
    // Field order follows the saved keys: fader, smallFader, cut, smallCut, automation.
    channels[0] = { 100, 1023, true, false, 0x1FF };
    channels[1] = { 0, 512, false, true, 5 };

    // id is page * 8 + slot = 7 * 8 + 7 = 63; the bank letter is H and scene is slot + 1 = 8.
    const auto scene = MixSceneFile::makeScene (7, 7, "Song", ninthOfMarch (19, 5), {}, channels);
    const auto file = MixSceneFile::getSlotFile (project.folder, 7, 7);
    ASSERT_TRUE (MixSceneFile::write (project.folder, file, scene));

    EXPECT_EQ (bytesOf (file),
               "{\"id\": 63, \"bank\": \"H\", \"scene\": 8, \"project\": \"Song\", \"timestamp\": \"9 Mar 2026 7:05pm\", "
               "\"slotName\": \"\", \"data\": ["
               "{\"channel\": 0, \"fader\": 100, \"smallFader\": 1023, \"cut\": 1, \"smallCut\": 0, \"automation\": 511}, "
               "{\"channel\": 1, \"fader\": 0, \"smallFader\": 512, \"cut\": 0, \"smallCut\": 1, \"automation\": 5}]}");

    // No temporary file is left beside it.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (MixSceneFile, EmptySystemAndTextEscapes)
{
    // The name holds a quote, a backslash, a newline and a control byte, each needing an escape.
    const auto name = juce::String::fromUTF8 ("Caf\xc3\xa9 \"A\"\\\n\x01");
    // With no channels the data array is written empty.
    const auto text = MixSceneFile::toText (MixSceneFile::makeScene (0, 0, "P", ninthOfMarch (9, 0), name, {}));

    EXPECT_EQ (text, juce::String::fromUTF8 ("{\"id\": 0, \"bank\": \"A\", \"scene\": 1, \"project\": \"P\", "
                                             "\"timestamp\": \"9 Mar 2026 9:00am\", "
                                             "\"slotName\": \"Caf\xc3\xa9 \\\"A\\\"\\\\\\n\\u0001\", \"data\": []}"));

    const auto utf8 = text.toUTF8();
    // sizeInBytes counts the terminating zero, so one is subtracted; parsing the text gives back
    // the original name.
    const auto parsed = MixSceneFile::parseObject (utf8.getAddress(), utf8.sizeInBytes() - 1);
    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ ((*parsed)["slotName"].toString(), name);
}

TEST (MixSceneFile, OutsideBytesAreRefused)
{
    // Each refused case breaks one rule: an overlong UTF-8 sequence, an embedded NUL byte, or a
    // top-level value that is not an object.
    const std::string overlong = "{\"slotName\": \"\xc0\xaf\"}";
    const std::string withNul ("{\"a\": 1}\0", 9);
    const std::string array = "[1, 2]";
    const std::string good = "{\"a\": 1}";

    EXPECT_FALSE (MixSceneFile::parseObject (overlong.data(), overlong.size()));
    EXPECT_FALSE (MixSceneFile::parseObject (withNul.data(), withNul.size()));
    EXPECT_FALSE (MixSceneFile::parseObject (array.data(), array.size()));
    EXPECT_TRUE (MixSceneFile::parseObject (good.data(), good.size()));

    // What JUCE's JSON reader would overflow on: long digit runs, long exponents, deep nesting.
    for (std::string text : { std::string ("{\"id\": 02222222222222222222222}"), std::string ("{\"a\": 1e99999999999}"),
                              "{\"a\": " + std::string (5000, '[') + "}" })
        EXPECT_FALSE (MixSceneFile::parseObject (text.data(), text.size())) << text.substr (0, 40);

    // Large but bounded numbers and long digit strings inside text are still accepted.
    const std::string fine = "{\"a\": [1.5e+300, -123456789012345, \"0123456789012345678901234\"]}";
    EXPECT_TRUE (MixSceneFile::parseObject (fine.data(), fine.size()));

    // Content of maxFileSize characters plus the wrapper exceeds the limit, both in memory and
    // read from a file.
    std::string huge = "{\"a\": \"" + std::string ((size_t) MixSceneFile::maxFileSize, 'x') + "\"}";
    EXPECT_FALSE (MixSceneFile::parseObject (huge.data(), huge.size()));

    TempProject project;
    const auto file = project.folder.getChildFile ("big.json");
    ASSERT_TRUE (file.replaceWithText (juce::String (huge)));
    EXPECT_FALSE (MixSceneFile::readObject (file));
}

TEST (MixSceneFile, LoadTakesOnlyElementsThatNameTheirChannelAndValidValues)
{
    // Elements are checked position by position; an element is taken only if its channel equals
    // its index.
    const auto data = juce::JSON::parse (
        "[{\"channel\": 0, \"fader\": 100, \"cut\": 1, \"smallCut\": 1, \"automation\": 1023},"   // automation masked to 511
        " {\"channel\": 2, \"fader\": 100, \"cut\": 0, \"smallCut\": 0, \"automation\": 0},"      // wrong channel
        " {\"channel\": 2, \"fader\": 1024, \"cut\": 0, \"smallCut\": 0, \"automation\": 0},"     // level past the bottom
        " {\"channel\": 3, \"fader\": -1, \"cut\": 0, \"smallCut\": 0, \"automation\": 0},"       // level above the top
        " {\"channel\": 4, \"cut\": 0, \"smallCut\": 0, \"automation\": 0},"                      // no level
        " {\"channel\": 5, \"fader\": 7, \"cut\": 2, \"smallCut\": 0, \"automation\": 0},"        // cut is not a flag
        " {\"channel\": 6, \"fader\": \"12\", \"cut\": true, \"smallCut\": 0.0, \"automation\": 3},"
        " {\"channel\": 7, \"fader\": 12.5, \"cut\": 0, \"smallCut\": 0, \"automation\": 0},"     // not whole
        " {\"channel\": 8, \"fader\": \"abc\", \"cut\": 0, \"smallCut\": 0, \"automation\": 0},"
        " [8], 9,"
        " {\"channel\": 11, \"fader\": 5, \"cut\": 0, \"smallCut\": 0, \"automation\": 65536},"
        " {\"channel\": 12, \"fader\": 5, \"cut\": 0, \"smallCut\": 0, \"automation\": 0}]");

    // 12 is the channel count, so only indices 0 to 11 can be filled.
    const auto values = MixSceneFile::readForLoad (data, 12);

    ASSERT_TRUE (values[0]);
    EXPECT_EQ (values[0]->fader, 100);
    EXPECT_TRUE (values[0]->cut);
    EXPECT_TRUE (values[0]->smallCut);
    EXPECT_EQ (values[0]->automation, 511);

    // Rejected elements leave their entry empty.
    for (int c : { 1, 2, 3, 4, 5, 7, 8, 9, 10, 11 })
        EXPECT_FALSE (values[(size_t) c]) << c;

    // The numeric string "12" is taken as 12, true as a cut, and 0.0 as no small cut.
    ASSERT_TRUE (values[6]);
    EXPECT_EQ (values[6]->fader, 12);
    EXPECT_TRUE (values[6]->cut);
    EXPECT_FALSE (values[6]->smallCut);

    EXPECT_FALSE (values[12]) << "channel 12 lies beyond the channel count";
    // Data that is not an array yields no values.
    EXPECT_FALSE (MixSceneFile::readForLoad (juce::var (5), 96)[0]);
}
