#include <gtest/gtest.h>

#include "firmware/ReleaseListing.h"

namespace
{
    std::optional<ReleaseListing> parseText (const std::string& text)
    {
        return ReleaseListing::parse (text.data(), text.size());
    }

    std::string nested (int depth)
    {
        return "{\"tag_name\": \"v1\", \"assets\": [], \"x\": " + std::string ((size_t) depth - 1, '[')
               + std::string ((size_t) depth - 1, ']') + "}";
    }
}

struct ListingCase { const char* label; std::string text; bool accepted; std::string tag; std::string asset; std::string url; };

class ReleaseListingRead : public ::testing::TestWithParam<ListingCase> {};

TEST_P (ReleaseListingRead, TakesTheTagAndTheFirstFirmwareAsset)
{
    const auto& c = GetParam();
    const auto listing = parseText (c.text);

    ASSERT_EQ (listing.has_value(), c.accepted);

    if (listing)
    {
        EXPECT_EQ (listing->tagName.toStdString(), c.tag);
        EXPECT_EQ (listing->assetName.toStdString(), c.asset);
        EXPECT_EQ (listing->downloadUrl.toStdString(), c.url);
    }
}

INSTANTIATE_TEST_SUITE_P (Table, ReleaseListingRead, ::testing::Values (
    ListingCase { "FirstFirmwareAssetInAnyCase",
                  R"({"tag_name": "v1.2", "assets": [{"name": "notes.txt", "browser_download_url": "n"},
                      {"name": "fw.BIN", "browser_download_url": "b"}, {"name": "fw.hex", "browser_download_url": "h"}]})",
                  true, "v1.2", "fw.BIN", "b" },
    ListingCase { "NoFirmwareAsset", R"({"tag_name": "v1", "assets": [{"name": "notes.txt"}]})", true, "v1", "", "" },
    ListingCase { "NoAssetsKey", R"({"tag_name": "v1"})", false, "", "", "" },
    ListingCase { "NoTag", R"({"assets": []})", false, "", "", "" },
    ListingCase { "AnArray", R"([{"tag_name": "v1", "assets": []}])", false, "", "", "" },
    ListingCase { "Empty", "", false, "", "", "" },
    ListingCase { "Truncated", R"({"tag_name": "v1", "assets": [)", false, "", "", "" },
    ListingCase { "NestedAsDeepAsAllowed", nested (ReleaseListing::maxNestingDepth), true, "v1", "", "" },
    ListingCase { "NestedTooDeep", nested (ReleaseListing::maxNestingDepth + 1), false, "", "", "" },
    ListingCase { "NestedWithoutEnd", std::string (500000, '['), false, "", "", "" },
    ListingCase { "BracketsInsideTextDoNotCount",
                  "{\"tag_name\": \"" + std::string (200, '[') + "\\\"\", \"assets\": []}", true,
                  std::string (200, '[') + "\"", "", "" },
    ListingCase { "NumberAsLongAsAllowed", R"({"tag_name": "v1", "assets": [], "id": 123456789012345678})", true, "v1", "", "" },
    ListingCase { "NumberTooLong", R"({"tag_name": "v1", "assets": [], "id": 1234567890123456789})", false, "", "", "" },
    ListingCase { "ExponentAsLongAsAllowed", R"({"tag_name": "v1", "assets": [], "x": [1E4004, 2.5e-300]})", true, "v1", "", "" },
    ListingCase { "ExponentTooLong", R"({"tag_name": "v1", "assets": [], "x": 7E40040040})", false, "", "", "" },
    ListingCase { "LongDigitsInsideText", R"({"tag_name": "v12345678901234567890", "assets": []})", true, "v12345678901234567890", "", "" },
    ListingCase { "OverlongUtf8", "{\"tag_name\": \"\xC0\xAF\", \"assets\": []}", false, "", "", "" },
    ListingCase { "Utf16ByteOrderMark", std::string ("\xFF\xFE{\0}\0", 6), false, "", "", "" },
    ListingCase { "ValidUtf8", "{\"tag_name\": \"v1 \xC3\xA9\", \"assets\": []}", true, "v1 \xC3\xA9", "", "" }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST (ReleaseListing, NothingLargerThanTheLimitIsRead)
{
    std::string text = R"({"tag_name": "v1", "assets": []})";
    text.resize ((size_t) ReleaseListing::maxSize, ' ');
    EXPECT_TRUE (parseText (text).has_value());

    text += ' ';
    EXPECT_FALSE (parseText (text).has_value());
}
