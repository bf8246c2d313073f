#include <gtest/gtest.h>
#include "core/JsonNul.h"
#include "core/MixSceneFile.h"
#include "core/OutsideJson.h"
#include "core/RecallSnapshotFile.h"

#include <optional>
#include <string>

namespace
{
    struct ReaderCase
    {
        const char* name;
        std::string text;
        OutsideJson::Limits limits;
        bool safe;
    };

    // The table reads these as a depth of 3, 5 digits before a point and 7 after it: nested(3) and
    // "12345" pass, while nested(4) and "123456" fail.
    const OutsideJson::Limits tight { 3, 5, 7 };

    // Builds an object whose member holds depth − 1 nested arrays, so the object itself is one
    // level: nested(3) is {"a": [[]]}. depth must be at least 1.
    std::string nested (int depth)
    {
        return "{\"a\": " + std::string ((size_t) depth - 1, '[') + std::string ((size_t) depth - 1, ']') + "}";
    }

    // Exponents follow one limit whatever the Limits hold: four digits pass and five fail, even
    // where 18 digits are allowed for the rest. Text in double or single quotes is not counted,
    // but a double quote inside single quotes opens nothing, so the 1234567 after it is counted
    // and refused. A minus must be followed by a digit.
    const ReaderCase readerCases[] = {
        { "Empty",                    "",                                  tight, true  },
        { "PlainObject",              "{\"a\": [1, 2.5, -3e+12]}",         tight, true  },
        { "DepthAtLimit",             nested (3),                          tight, true  },
        { "DepthPastLimit",           nested (4),                          tight, false },
        { "BracketsInStringsIgnored", "{\"a\": \"[[[[[[{{{{\"}",           tight, true  },
        { "EscapedQuoteKeepsString",  "{\"a\": \"\\\"[[[[[[\"}",           tight, true  },
        { "IntegerAtLimit",           "[12345]",                           tight, true  },
        { "IntegerPastLimit",         "[123456]",                          tight, false },
        { "NegativeIntegerPastLimit", "[-123456]",                         tight, false },
        { "IntegerBeforePointCounts", "[123456.5]",                        tight, false },
        { "FractionAtLimit",          "[0.1234567]",                       tight, true  },
        { "FractionPastLimit",        "[0.12345678]",                      tight, false },
        { "UnlimitedFraction",        "[0." + std::string (400, '3') + "]", { 3, 5, OutsideJson::unlimitedDigits }, true },
        { "ExponentAtLimit",          "[1e9999]",                          tight, true  },
        { "ExponentPastLimit",        "[1e99999]",                         tight, false },
        { "SignedExponentPastLimit",  "[1.5E-99999]",                      tight, false },
        { "ExponentAfterPoint",       "[1.e99999]",                        tight, false },
        { "ExponentLimitIsCommon",    "[1e99999]",                         { 3, 18, 18 }, false },
        { "DigitsInStringsIgnored",   "{\"a\": \"12345678901234567890e99999\"}", tight, true },
        { "MinusBeforeDigit",         "[-1, 2e-3]",                        tight, true  },
        { "MinusBeforeQuoteRefused",  "[-\"" + std::string (30, '1') + "\"]", tight, false },
        { "MinusBeforeSpaceRefused",  "[- 5]",                             tight, false },
        { "MinusAtEndRefused",        "[-",                                tight, false },
        { "SingleQuotedStringHides",  "['12345678\"[[[[']",               tight, true  },
        { "DoubleQuoteInSingleQuotes","['\"', 1234567, '\"']",           tight, false },
        { "NulRefused",               std::string ("{}\0", 3),             tight, false },
        { "OverlongUtf8Refused",      "{\"a\": \"\xC0\xAF\"}",             tight, false },
        { "SurrogateRefused",         "{\"a\": \"\xED\xA0\x80\"}",         tight, false },
        { "TruncatedUtf8Refused",     "{\"a\": \"\xE2\x82",                tight, false },
        { "WellFormedUtf8Taken",      "{\"a\": \"\xE2\x82\xAC \xF0\x9F\x8E\xB9\"}", tight, true },
    };

    class OutsideJsonReader : public testing::TestWithParam<ReaderCase> {};
}

TEST_P (OutsideJsonReader, SafeOnlyWithinLimits)
{
    const auto& c = GetParam();
    EXPECT_EQ (OutsideJson::isSafeForJuceReader (c.text.data(), c.text.size(), c.limits), c.safe);
}

// The last argument names each instance after its case, so a failing row is reported by name.
INSTANTIATE_TEST_SUITE_P (Table, OutsideJsonReader, testing::ValuesIn (readerCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (OutsideJson, ParseObjectTakesOnlyObjectsWithinTheSizeCap)
{
    struct Row { const char* what; std::string text; size_t maxSize; bool object; };

    // "exactly the cap" relies on {"a": 1} being 8 bytes: a cap of 8 takes it and a cap of 7
    // refuses it. Well-formed JSON that is not an object, such as an array or a number, gives
    // nothing.
    const Row rows[] = {
        { "an object",         "{\"a\": 1}",        64, true  },
        { "exactly the cap",   "{\"a\": 1}",        8,  true  },
        { "past the cap",      "{\"a\": 1}",        7,  false },
        { "an array",          "[1, 2]",            64, false },
        { "a number",          "5",                 64, false },
        { "broken JSON",       "{\"a\": ",          64, false },
        { "empty",             "",                  64, false },
        { "too deep",          nested (4),          64, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        const auto parsed = OutsideJson::parseObject (row.text.data(), row.text.size(), row.maxSize, tight);
        ASSERT_EQ (parsed.has_value(), row.object);

        if (row.object)
            EXPECT_EQ ((int) (*parsed)["a"], 1);
    }

    // A null pointer gives nothing even with a nonzero size.
    EXPECT_FALSE (OutsideJson::parseObject (nullptr, 4, 64, tight).has_value());
}

TEST (OutsideJson, ANulInATextIsReadAsItsStandInWhereTheReaderTakesItAndWrittenBackAsItWas)
{
    const auto standIn = juce::String::charToString (JsonNul::standIn);

    struct Case
    {
        const char* name;
        std::string text;
        /** The text of "a" as read. */
        juce::String read;
        /** The text holds a NUL: a reader that does not take them refuses it. */
        bool holdsNul;
    };

    const Case cases[] = {
        { "a NUL in a text",                   R"({"a": "x\u0000y"})",            "x" + standIn + "y",            true },
        { "NULs only",                         R"({"a": "\u0000\u0000"})",        standIn + standIn,              true },
        { "a NUL in a key",                    R"({"k\u0000": 1, "a": ""})",      juce::String(),                 true },
        { "a NUL in single quotes",            R"({"a": 'x\u0000'})",             "x" + standIn,                  true },
        { "an escaped quote before it",        R"({"a": "\"\u0000"})",            "\"" + standIn,                 true },
        { "an escaped backslash before u0000", R"({"a": "x\\u0000y"})",           juce::String ("x\\u0000y"),     false },
        { "u0000 escaped in capitals",         R"({"a": "\U0000"})",              juce::String ("U0000"),         false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto size = c.text.size();
        // The size cap equals the text's own length, so only the content can refuse it.
        const auto taken = OutsideJson::parseObject (c.text.data(), size, size, { 32, 18, 18, true });
        ASSERT_TRUE (taken.has_value());
        EXPECT_EQ ((*taken)["a"].toString(), c.read);

        // A reader that does not take NULs refuses the document whole, as JUCE's reader does.
        EXPECT_EQ (OutsideJson::parseObject (c.text.data(), size, size, {}).has_value(), ! c.holdsNul);

        // Both writers of the files write the NUL back as JSON has it, and it reads the same again.
        for (const auto& written : { RecallSnapshotFile::toText (*taken), MixSceneFile::toText (*taken) })
        {
            EXPECT_FALSE (written.contains ("fdd0") || written.containsChar (JsonNul::standIn)) << written;
            // The cap of 1 << 20, that is 1048576 bytes, is far above these texts.
            const auto again = OutsideJson::parseObject (written.toRawUTF8(), written.getNumBytesAsUTF8(), 1 << 20, { 32, 18, 18, true });
            ASSERT_TRUE (again.has_value()) << written;
            EXPECT_EQ ((*again)["a"].toString(), c.read) << written;
        }
    }

    // JUCE's writer gives a BEL the escape \a, which JSON does not have.
    auto* object = new juce::DynamicObject();
    object->setProperty ("a", "bell\a" + standIn);
    EXPECT_TRUE (RecallSnapshotFile::toText (juce::var (object)).contains (R"("a": "bell\u0007\u0000")"));
}
