/*
 * Tests RecallSnapshotFile, which names, builds, writes and reads snapshot documents. details()
 * and saved give every test the same fields and save time. makeRecallDocument and makeMixDocument
 * build a document, toText gives its text and write stores it, and parse or load read it back for
 * kindOf and contentsOf to check. The tests cover disk names, date texts, member order, limits on
 * what is read, a failed write and the range of stored values.
 */
#include <gtest/gtest.h>
#include "JsonKeys.h"
#include "TempFolder.h"

#include "core/RecallSnapshotFile.h"

namespace
{
    RecallSnapshotFile::Details details()
    {
        RecallSnapshotFile::Details d;
        d.fileName = "Take 2/B";
        d.title = "Song";
        d.artist = "Band";
        d.customer = "Label";
        d.producer = "Prod";
        d.comments = "line one\nline two";
        return d;
    }

    const juce::Time saved (2026, 0, 7, 15, 7, 42, 0, true);
}

TEST (RecallSnapshotFile, DiskNamesAreOneComponentInsideTheFolder)
{
    struct Case { const char* typed; const char* expected; };
    // Spaces, slashes and control characters are dropped and ".json" is appended, so ".." gives
    // "...json" and "/ / " leaves only ".json"; tildes, colons, stars and question marks stay.
    const Case cases[] = {
        { "Take 2/B",  "Take2B.json" },
        { "/ / ",      ".json" },
        { "Mix 1",     "Mix1.json" },
        { "~x",        "~x.json" },
        { "..",        "...json" },
        { "a\tb\x01" "c", "abc.json" },
        { "K:1*?",     "K:1*?.json" },
    };

    TempFolder temp;

    for (const auto& c : cases)
    {
        EXPECT_EQ (RecallSnapshotFile::diskNameFor (c.typed), juce::String (c.expected)) << c.typed;

        const auto file = RecallSnapshotFile::fileFor (temp.folder, c.typed);
        EXPECT_EQ (file.getParentDirectory(), temp.folder) << c.typed;
        EXPECT_EQ (file.getFileName(), juce::String (c.expected)) << c.typed;
    }

    // The cut counts UTF-8 bytes, not characters, and still keeps the ".json" ending.
    const auto longName = RecallSnapshotFile::diskNameFor (juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 300));
    EXPECT_LE ((int) longName.getNumBytesAsUTF8(), RecallSnapshotFile::maxFileNameBytes);
    EXPECT_TRUE (longName.endsWith (".json"));
}

TEST (RecallSnapshotFile, DatesAndTimestamps)
{
    struct Case { juce::Time time; const char* date; const char* timestamp; };
    // juce::Time counts months from 0; the rows cover midnight as 12:00am, noon as 12:05pm, and
    // single-digit hours and days written with no leading zero.
    const Case cases[] = {
        { juce::Time (2026, 0, 7, 15, 7, 0, 0, true),   "7 Jan 2026",  "7 Jan 2026 3:07pm" },
        { juce::Time (2026, 11, 31, 0, 0, 0, 0, true),  "31 Dec 2026", "31 Dec 2026 12:00am" },
        { juce::Time (2025, 4, 1, 12, 5, 0, 0, true),   "1 May 2025",  "1 May 2025 12:05pm" },
        { juce::Time (2025, 8, 10, 9, 59, 0, 0, true),  "10 Sep 2025", "10 Sep 2025 9:59am" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (RecallSnapshotFile::formatDate (c.time), juce::String (c.date));
        EXPECT_EQ (RecallSnapshotFile::formatTimestamp (c.time), juce::String (c.timestamp));
    }
}

TEST (RecallSnapshotFile, RecallDocumentMembersInOrderWithSceneLast)
{
    juce::Array<juce::var> values;
    // storedValue (64 / 127) is written as 0.503937005996704, which the text check below looks
    // for.
    values.add (RecallSnapshotFile::storedValue (64.0f / 127.0f), 0.0, 1.0);

    auto document = RecallSnapshotFile::makeRecallDocument (details(), saved, values);
    EXPECT_EQ (keysOf (document).joinIntoString (","), "filename,title,artist,customer,producer,date,type,comments,data");

    auto* scene = new juce::DynamicObject();
    scene->setProperty ("timestamp", RecallSnapshotFile::formatTimestamp (saved));
    scene->setProperty ("data", juce::Array<juce::var>());
    // embedMixScene appends the scene after data and keeps the earlier order.
    RecallSnapshotFile::embedMixScene (document, juce::var (scene));
    EXPECT_EQ (keysOf (document).joinIntoString (","), "filename,title,artist,customer,producer,date,type,comments,data,embeddedMixScene");

    const auto text = RecallSnapshotFile::toText (document);
    // The filename member holds the name as typed plus ".json", not the disk name.
    EXPECT_TRUE (text.contains ("\"filename\": \"Take 2/B.json\""));
    EXPECT_TRUE (text.contains ("\"date\": \"7 Jan 2026\""));
    EXPECT_TRUE (text.contains ("\"type\": 7"));
    EXPECT_TRUE (text.contains ("\"comments\": \"line one\\nline two\""));
    EXPECT_TRUE (text.contains ("  0.503937005996704,\r\n"));
    // Removing each CR LF pair leaves no CR or LF, so every line end in the text is CR LF and the
    // line break in comments stays escaped.
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n"));

    auto noScene = RecallSnapshotFile::makeRecallDocument (details(), saved, values);
    // An empty var embeds nothing at all, not even an empty member.
    RecallSnapshotFile::embedMixScene (noScene, {});
    EXPECT_FALSE (noScene.getDynamicObject()->hasProperty ("embeddedMixScene"));
}

TEST (RecallSnapshotFile, MixDocumentHasTitlesAndParsedData)
{
    // The titles and data members are present even when empty, as void; the titles member is what
    // marks the document as mix, as the null titles row further down also shows.
    const auto empty = RecallSnapshotFile::makeMixDocument (details(), saved, 1, {}, {});
    EXPECT_EQ (keysOf (empty).joinIntoString (","), "filename,title,artist,customer,producer,date,type,comments,titles,data");
    EXPECT_TRUE (empty["titles"].isVoid());
    EXPECT_TRUE (empty["data"].isVoid());
    EXPECT_EQ (RecallSnapshotFile::kindOf (empty), RecallSnapshotFile::Kind::mix);

    const auto full = RecallSnapshotFile::makeMixDocument (details(), saved, 1, { "A", "B" }, "{\"x\": 1}");
    EXPECT_EQ (full["titles"].size(), 2);
    EXPECT_EQ ((int) full["data"]["x"], 1);

    // Data text that does not parse leaves data void instead of failing the document.
    const auto broken = RecallSnapshotFile::makeMixDocument (details(), saved, 1, {}, "{not json");
    EXPECT_TRUE (broken["data"].isVoid());
}

TEST (RecallSnapshotFile, NinetySixChannelsWriteAndReadBack)
{
    TempFolder temp;
    constexpr int channels = 96;
    juce::Array<juce::var> values;

    // i % 128 / 127 cycles the values from 0 to 1, so each index's value is known when read back.
    for (int i = 0; i < channels * RecallSnapshotFile::objectsPerChannel; ++i)
        values.add (RecallSnapshotFile::storedValue ((float) (i % 128) / 127.0f));

    const auto target = RecallSnapshotFile::fileFor (temp.folder, "Full Console");
    ASSERT_TRUE (RecallSnapshotFile::write (temp.folder, target, RecallSnapshotFile::toText (RecallSnapshotFile::makeRecallDocument (details(), saved, values))));
    // fileFor applies diskNameFor, so the space is dropped.
    EXPECT_EQ (target.getFileName(), "FullConsole.json");

    const auto document = RecallSnapshotFile::load (target);
    ASSERT_TRUE (document.has_value());
    EXPECT_EQ (RecallSnapshotFile::kindOf (*document), RecallSnapshotFile::Kind::recall);

    const auto contents = RecallSnapshotFile::contentsOf (*document);
    ASSERT_EQ ((int) contents.values.size(), 13056);
    EXPECT_EQ (contents.title, "Song");
    EXPECT_EQ (contents.comments, "line one\nline two");

    for (int c : { 0, 50, 95 })
        for (int id : { 0, 64, 135 })
        {
            const auto i = c * RecallSnapshotFile::objectsPerChannel + id;
            ASSERT_TRUE (contents.valueAt (c, id).has_value());
            // Compared as floats, since the values pass through storedValue and the written text.
            EXPECT_FLOAT_EQ (*contents.valueAt (c, id), (float) (i % 128) / 127.0f);
        }

    // Channel 96 and object id 136 are each one past the 96 channels and 136 objects written, so
    // valueAt gives nothing.
    EXPECT_FALSE (contents.valueAt (96, 0).has_value());
    EXPECT_FALSE (contents.valueAt (0, 136).has_value());
}

TEST (RecallSnapshotFile, AFailedWriteKeepsTheOldFile)
{
    TempFolder temp;
    const auto target = temp.folder.getChildFile ("Old.json");
    ASSERT_TRUE (target.replaceWithText ("{\"filename\": \"Old.json\"}"));

    // A parent that is a file cannot hold the temporary file.
    const auto blocked = target.getChildFile ("New.json");
    EXPECT_FALSE (RecallSnapshotFile::write (temp.folder, blocked, "{}"));
    EXPECT_EQ (target.loadFileAsString(), "{\"filename\": \"Old.json\"}");

    // A folder in the target's place is not replaced.
    const auto folderTarget = temp.folder.getChildFile ("Folder.json");
    // Creating the inner file makes Folder.json a folder that holds something.
    ASSERT_TRUE (folderTarget.getChildFile ("inside").create().wasOk());
    EXPECT_FALSE (RecallSnapshotFile::write (temp.folder, folderTarget, "{}"));
    EXPECT_TRUE (folderTarget.isDirectory());
}

TEST (RecallSnapshotFile, ReaderRefusesWhatIsNotASnapshotObject)
{
    struct Case { const char* name; std::string bytes; bool parses; RecallSnapshotFile::Kind kind; };
    // A document parses only if it is a JSON object within the number and UTF-8 limits, and one
    // without a filename still parses but is Kind::none. A leading byte-order mark is accepted,
    // and a 20-digit integer or a long exponent is refused, while a long fraction and digits
    // inside a text are taken.
    const Case cases[] = {
        { "recall",            R"({"filename":"a.json","title":"t"})",          true,  RecallSnapshotFile::Kind::recall },
        { "mix with null",     R"({"filename":"a.json","titles":null})",        true,  RecallSnapshotFile::Kind::mix },
        { "no filename",       R"({"title":"t"})",                              true,  RecallSnapshotFile::Kind::none },
        { "array",             R"([{"filename":"a.json"}])",                    false, RecallSnapshotFile::Kind::none },
        { "number",            "12",                                            false, RecallSnapshotFile::Kind::none },
        { "broken",            R"({"filename":)",                               false, RecallSnapshotFile::Kind::none },
        { "empty",             "",                                              false, RecallSnapshotFile::Kind::none },
        { "overlong utf-8",    "{\"filename\":\"\xc0\xaf\"}",                   false, RecallSnapshotFile::Kind::none },
        { "surrogate",         "{\"filename\":\"\xed\xa0\x80\"}",               false, RecallSnapshotFile::Kind::none },
        { "byte-order mark",   "\xef\xbb\xbf{\"filename\":\"a.json\"}",         true,  RecallSnapshotFile::Kind::recall },
        { "deep nesting",      std::string (5000, '[') + std::string (5000, ']'), false, RecallSnapshotFile::Kind::none },
        { "long integer",      R"({"filename":"a.json","data":[55555555555555555555]})", false, RecallSnapshotFile::Kind::none },
        { "long exponent",     R"({"filename":"a.json","data":[1e55555555555]})",        false, RecallSnapshotFile::Kind::none },
        { "long fraction",     R"({"filename":"a.json","data":[0.50393700599670410156]})", true, RecallSnapshotFile::Kind::recall },
        { "digits in a text",  R"({"filename":"55555555555555555555.json"})",           true,  RecallSnapshotFile::Kind::recall },
    };

    for (const auto& c : cases)
    {
        const auto parsed = RecallSnapshotFile::parse (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (parsed.has_value(), c.parses) << c.name;
        // value_or gives an empty var for refused input, which kindOf reports as none.
        EXPECT_EQ (RecallSnapshotFile::kindOf (parsed.value_or (juce::var())), c.kind) << c.name;
    }

    // One byte past maxFileBytes is refused.
    const std::string huge ((size_t) RecallSnapshotFile::maxFileBytes + 1, ' ');
    EXPECT_FALSE (RecallSnapshotFile::parse (huge.data(), huge.size()).has_value());
}

TEST (RecallSnapshotFile, CharactersBeyondTheBasicPlaneSurviveAWriteAndARead)
{
    auto d = details();
    d.title = juce::String::fromUTF8 ("Take \xf0\x9f\x8e\xb8 \xc3\xa9");
    const auto text = RecallSnapshotFile::toText (RecallSnapshotFile::makeRecallDocument (d, saved, {}));
    const auto document = RecallSnapshotFile::parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
    ASSERT_TRUE (document.has_value());
    EXPECT_EQ (RecallSnapshotFile::contentsOf (*document).title, d.title);

    const std::string lone = R"({"filename":"a.json","title":"x\ud83dy\udc00"})";
    // Unpaired surrogate escapes are not refused: each comes back as the single character the
    // expectation spells in UTF-8, with x and y kept.
    EXPECT_EQ (RecallSnapshotFile::contentsOf (*RecallSnapshotFile::parse (lone.data(), lone.size())).title,
               juce::String::fromUTF8 ("x\xef\xbf\xbdy\xef\xbf\xbd"));
}

TEST (RecallSnapshotFile, ContentsAreRangeChecked)
{
    // artist is a number, date is empty and title is missing, while data mixes in-range numbers
    // with out-of-range ones and values that are not numbers.
    const std::string text = R"({"filename":"a.json","artist":12,"date":"","data":[0.5, -0.1, 1.5, "0.5", true, null, 1, 0]})";
    const auto document = RecallSnapshotFile::parse (text.data(), text.size());
    ASSERT_TRUE (document.has_value());

    const auto contents = RecallSnapshotFile::contentsOf (*document);
    // A missing title reads as Untitled, and a number reads as its text.
    EXPECT_EQ (contents.title, "Untitled");
    EXPECT_EQ (contents.artist, "12");
    EXPECT_EQ (contents.date, "");
    ASSERT_EQ (contents.values.size(), 8u);
    EXPECT_EQ (contents.values[0], std::optional<float> (0.5f));

    // -0.1 and 1.5 fall outside 0 to 1, and a text, a bool and null are not numbers, so none of
    // these gives a value.
    for (int i : { 1, 2, 3, 4, 5 })
        EXPECT_FALSE (contents.values[(size_t) i].has_value()) << i;

    // The integers 1 and 0 are taken as the two ends of the range.
    EXPECT_EQ (contents.values[6], std::optional<float> (1.0f));
    EXPECT_EQ (contents.values[7], std::optional<float> (0.0f));

    const std::string emptyTitle = R"({"filename":"a.json","title":""})";
    // An empty title stays empty; only a missing one becomes Untitled.
    EXPECT_EQ (RecallSnapshotFile::contentsOf (*RecallSnapshotFile::parse (emptyTitle.data(), emptyTitle.size())).title, "");
}
