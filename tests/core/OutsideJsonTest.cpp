#include <gtest/gtest.h>
#include "core/OutsideJson.h"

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

    const OutsideJson::Limits tight { 3, 5, 7 };

    std::string nested (int depth)
    {
        return "{\"a\": " + std::string ((size_t) depth - 1, '[') + std::string ((size_t) depth - 1, ']') + "}";
    }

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

INSTANTIATE_TEST_SUITE_P (Table, OutsideJsonReader, testing::ValuesIn (readerCases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (OutsideJson, ParseObjectTakesOnlyObjectsWithinTheSizeCap)
{
    struct Row { const char* what; std::string text; size_t maxSize; bool object; };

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

    EXPECT_FALSE (OutsideJson::parseObject (nullptr, 4, 64, tight).has_value());
}
