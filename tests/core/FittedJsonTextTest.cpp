#include <gtest/gtest.h>

#include <cstring>

#include "core/ConfigFile.h"
#include "core/FittedJsonText.h"
#include "core/JsonNul.h"
#include "core/MixSceneFile.h"
#include "core/RecallSnapshotFile.h"

namespace
{
    struct ReaderOfKind
    {
        const char* name;
        FittedJsonText::Reader reader;
    };

    const ReaderOfKind readers[] = {
        { "recall snapshot", { RecallSnapshotFile::maxFileBytes, RecallSnapshotFile::documentLimits.nulInTexts, &RecallSnapshotFile::parse } },
        { "mix scene", { MixSceneFile::maxFileSize, MixSceneFile::documentLimits.nulInTexts, &MixSceneFile::parseObject } },
        { "settings", { (juce::int64) ConfigFile::maxFileSize, ConfigFile::documentLimits.nulInTexts, &ConfigFile::parseDocument } },
    };

    std::optional<juce::var> parseWith (const FittedJsonText::Reader& reader, const juce::String& text)
    {
        return reader.parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    /** A scene of 96 channels whose name brings its tight text to exactly `bytes`. */
    juce::var sceneOfTightSize (juce::int64 bytes)
    {
        auto scene = MixSceneFile::makeScene (0, 0, "Song", juce::Time (2026, 0, 7, 12, 0, 0, 0, true), {},
                                              std::vector<MixSceneFile::Channel> (96));
        const auto bare = (juce::int64) FittedJsonText::tight (scene, true).getNumBytesAsUTF8();
        scene.getDynamicObject()->setProperty ("slotName", juce::String::repeatedString ("n", (int) (bytes - bare)));
        return scene;
    }
}

// The tight layout is what a save falls back on near a reader's cap: every document a reader takes comes back
// from it as the same document, whatever its texts and numbers hold.
TEST (FittedJsonText, TheTightLayoutReadsBackAsTheSameDocumentInEveryReader)
{
    const char* const documents[] = {
        R"({"filename": "a.json", "comments": "plain"})",
        R"({"filename": "a.json", "comments": "quote \" backslash \\ slash / tab \t CR LF \r\n bell \u0007 delete \u007f escape \u001b"})",
        R"({"filename": "a.json", "comments": "NUL \u0000 inside", "title": "\u0000"})",
        R"({"filename": "a.json", "comments": "\u9332\u97f3 Br\u00fccke \u2400 \ufdd0", "artist": "\ud83c\udfb5 beyond the first plane"})",
        "{\"filename\": \"a.json\", \"comments\": \"\xe9\x8c\xb2\xe9\x9f\xb3 raw \xf0\x9f\x8e\xb5\"}",
        R"({"k\u00e9y": [1, -2, 0.503937005996704, 1e20, -1.5e-7, 123456789, true, false, null], "o": {"e": {}, "a": [], "s": ""}})",
        R"({"nested": [[[{"a": [[]]}]]], "x": 0.0001234})",
    };

    for (const auto& kind : readers)
    {
        for (const auto* source : documents)
        {
            SCOPED_TRACE (juce::String (kind.name) + ": " + source);
            const auto document = parseWith (kind.reader, juce::String::fromUTF8 (source));

            // The settings reader takes no NUL in a text; such a document is never one of its files.
            if (! document)
            {
                EXPECT_STREQ (kind.name, "settings");
                continue;
            }

            const auto tight = FittedJsonText::tight (*document, kind.reader.nulInTexts);
            EXPECT_FALSE (tight.containsAnyOf ("\r\n")) << tight;

            // A NUL goes to the file as the escape every JSON reader takes for one, never as the stand-in.
            if (kind.reader.nulInTexts)
                EXPECT_FALSE (tight.containsChar (JsonNul::standIn)) << tight;

            const auto again = parseWith (kind.reader, tight);
            ASSERT_TRUE (again.has_value()) << tight;
            EXPECT_EQ (juce::JSON::toString (*again), juce::JSON::toString (*document));
        }
    }
}

TEST (FittedJsonText, ASaveTakesTheUsualLayoutThenTheTightOneThenRefusesSayingWhy)
{
    const auto cap = MixSceneFile::maxFileSize;
    const juce::String tooLarge = "the file would be larger than the 256 KB the program can read";

    // Written by another program in exponent form, a number the scene reader takes comes back from JUCE's
    // writer with more fraction digits than the reader takes, in every layout.
    const char* const exponentText = "{\"slotName\": \"a\", \"gain\": 1.2345678901234e-4}";
    auto exponent = MixSceneFile::parseObject (exponentText, std::strlen (exponentText));
    ASSERT_TRUE (exponent.has_value());

    struct Case
    {
        const char* name;
        juce::var scene;
        enum { usual, tight, none } expected;
        juce::String whyNot;
    };

    const Case cases[] = {
        { "a scene of the usual size", sceneOfTightSize (12000), Case::usual, {} },
        { "only the tight layout fits", sceneOfTightSize (cap - 10), Case::tight, {} },
        { "the tight layout fits exactly", sceneOfTightSize (cap), Case::tight, {} },
        { "no layout fits", sceneOfTightSize (cap + 1), Case::none, tooLarge },
        { "a number the reader would not take back", *exponent, Case::none, "the program could not read the file back" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto fitted = MixSceneFile::textFor (c.scene);
        EXPECT_EQ (fitted.whyNot, c.whyNot);
        EXPECT_EQ (fitted.fits(), c.expected != Case::none);

        if (c.expected == Case::usual)
            EXPECT_EQ (fitted.text, MixSceneFile::toText (c.scene));

        if (c.expected == Case::tight)
        {
            EXPECT_GT ((juce::int64) MixSceneFile::toText (c.scene).getNumBytesAsUTF8(), cap);
            EXPECT_EQ (fitted.text, FittedJsonText::tight (c.scene, true));
        }

        if (c.expected == Case::none)
            EXPECT_TRUE (fitted.text.isEmpty());
        else
            EXPECT_TRUE (MixSceneFile::parseObject (fitted.text.toRawUTF8(), fitted.text.getNumBytesAsUTF8()).has_value());
    }
}
