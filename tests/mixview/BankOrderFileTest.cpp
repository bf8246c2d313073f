/*
 * Checks how BankOrderFile turns a stored JSON value into a bank display order, how it reads and
 * saves the mix view settings file, and how MixViewPanel applies that order. orderFor validates a
 * parsed value against the number of bank components and the number shown. readStoredOrder and
 * save work on the file under a temporary shared root that mixtest::ScopedSharedRoot sets up.
 * parseDocument screens raw bytes before any JSON parsing.
 */
#include <gtest/gtest.h>
#include "mixview/BankOrderFile.h"
#include "core/ConfigFile.h"
#include "mixview/MixViewPanel.h"
#include "MixViewTestSupport.h"

namespace
{
    // Invalid JSON text yields whatever juce::JSON::parse returns on failure, which the cases
    // below treat as no order.
    juce::var parse (const char* json)   { return juce::JSON::parse (juce::String (json)); }
}

TEST (BankOrderFile, OrderForStoredValues)
{
    // banks is the number of bank components built and shown the number on display; an empty
    // expected vector means orderFor must return no value.
    struct Case { const char* stored; int banks, shown; std::vector<int> expected; const char* what; };
    // Stored indices at or above banks, and negative ones, are dropped, and the remaining banks
    // follow in ascending order. For example, [3,1,2,0] with 16 banks and 4 shown gives 3,1,2,0
    // and then 4 to 15. A stored order must still cover every shown bank, so the same four entries
    // with 16 shown are refused. One repeated index refuses the whole order.
    const Case cases[] = {
        { "[3, 1, 2, 0]",       4,  4,  { 3, 1, 2, 0 },                      "a permutation applies" },
        { "[3, 1, 2, 0]",       16, 4,  { 3, 1, 2, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 },
                                                                               "saved for the shown banks, read by sixteen" },
        { "[3, 1, 2, 0]",       16, 16, {},                                    "too short for the banks shown" },
        { "[15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0]", 6, 6, { 5, 4, 3, 2, 1, 0 }, "the shown banks of a longer order" },
        { "[0, 1, 2, 3, 99]",   4,  4,  { 0, 1, 2, 3 },                        "out of range dropped" },
        { "[0, -1, 1, 2, 3]",   4,  4,  { 0, 1, 2, 3 },                        "negative dropped" },
        { "[0, 0, 1, 2]",       4,  4,  {},                                    "a repeat would hide a bank" },
        { "[1, 0, 1]",          2,  2,  {},                                    "a repeat after a full set" },
        { "[\"2\", \"0\", 1]",  3,  3,  { 2, 0, 1 },                           "numeric strings count as numbers" },
        { "[2.7, 0, 1]",        3,  3,  { 2, 0, 1 },                           "numbers are truncated" },
        { "[]",                 4,  4,  {},                                    "empty" },
        { "\"0,1,2,3\"",        4,  4,  {},                                    "not an array" },
        { "{\"a\": 1}",         4,  4,  {},                                    "an object" },
        { "[1, 0]",             2,  0,  {},                                    "nothing shown" },
    };

    for (const auto& c : cases)
    {
        const auto result = BankOrderFile::orderFor (parse (c.stored), c.banks, c.shown);

        if (c.expected.empty())
        {
            EXPECT_FALSE (result.has_value()) << c.what;
        }
        else
        {
            ASSERT_TRUE (result.has_value()) << c.what;
            // The result is copied into a std::vector so that gtest can compare it with the
            // expected list and print both.
            EXPECT_EQ (std::vector<int> (result->begin(), result->end()), c.expected) << c.what;
        }
    }
}

// The default location resolves inside the shared root, so the test never touches a real settings
// file.
TEST (BankOrderFile, MissingFileHasNoOrderAndTheFirstSaveCreatesIt)
{
    mixtest::ScopedSharedRoot root;
    BankOrderFile file (BankOrderFile::getDefaultLocation());
    EXPECT_EQ (file.getFile(), root.mixViewFile());
    EXPECT_FALSE (file.readStoredOrder().has_value());

    ASSERT_TRUE (file.save ({ 2, 0, 1 }));
    const auto text = root.mixViewFile().loadFileAsString();
    // The saved text uses CRLF line breaks.
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto parsed = juce::JSON::parse (text);
    ASSERT_NE (parsed.getDynamicObject(), nullptr);
    // A first save writes a single key, the bank order, and nothing else.
    EXPECT_EQ (parsed.getDynamicObject()->getProperties().size(), 1);
    // readStoredOrder hands back the raw stored array rather than a validated order.
    EXPECT_EQ (*file.readStoredOrder(), juce::var (juce::Array<juce::var> { 2, 0, 1 }));
}

// Other keys survive, and bankOrder keeps its original second place. Saving three times must not
// add a second bankOrder entry, so the key count stays at 3.
TEST (BankOrderFile, SavesKeepTheOtherSettings)
{
    mixtest::ScopedSharedRoot root;
    root.mixViewFile().getParentDirectory().createDirectory();
    root.mixViewFile().replaceWithText ("{ \"windowWidth\": 1200, \"bankOrder\": [0], \"windowHeight\": 900 }");
    BankOrderFile file (root.mixViewFile());

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (file.save ({ 1, 0 }));

    const auto parsed = juce::JSON::parse (root.mixViewFile().loadFileAsString());
    const auto& props = parsed.getDynamicObject()->getProperties();
    ASSERT_EQ (props.size(), 3);
    EXPECT_EQ (props.getName (0).toString(), "windowWidth");
    EXPECT_EQ (props.getName (1).toString(), "bankOrder");
    EXPECT_EQ ((int) parsed["windowWidth"], 1200);
    EXPECT_EQ ((int) parsed["windowHeight"], 900);
}

// A top-level array, a truncated object and plain text all read as no order. Saving first moves
// the old bytes unchanged to getSetAsideFile and then writes a fresh object.
TEST (BankOrderFile, AFileThatIsNotAnObjectIsMovedAsideBeforeASave)
{
    for (auto content : { "[1, 2, 3]", "{ \"windowWidth\": 1200, ", "hello" })
    {
        mixtest::ScopedSharedRoot root;
        root.mixViewFile().getParentDirectory().createDirectory();
        root.mixViewFile().replaceWithText (content);
        BankOrderFile file (root.mixViewFile());

        EXPECT_FALSE (file.readStoredOrder().has_value()) << content;
        ASSERT_TRUE (file.save ({ 0 })) << content;

        EXPECT_EQ (file.getSetAsideFile().loadFileAsString(), content);
        EXPECT_EQ (*file.readStoredOrder(), juce::var (juce::Array<juce::var> { 0 })) << content;
    }
}

TEST (BankOrderFile, OversizedFileIsNotRead)
{
    mixtest::ScopedSharedRoot root;
    root.mixViewFile().getParentDirectory().createDirectory();
    juce::String big ("{ \"bankOrder\": [1, 0], \"pad\": \"");
    // The padding alone is maxFileSize characters, so the whole file is over the limit even though
    // its bankOrder is well formed.
    big << juce::String::repeatedString ("x", (int) ConfigFile::maxFileSize) << "\" }";
    root.mixViewFile().replaceWithText (big);

    EXPECT_FALSE (BankOrderFile (root.mixViewFile()).readStoredOrder().has_value());
}

// A directory at the file's path is neither read nor replaced; save reports failure.
TEST (BankOrderFile, AFolderInPlaceOfTheFileIsLeftAlone)
{
    mixtest::ScopedSharedRoot root;
    root.mixViewFile().createDirectory();
    BankOrderFile file (root.mixViewFile());

    EXPECT_FALSE (file.readStoredOrder().has_value());
    EXPECT_FALSE (file.save ({ 0 }));
    EXPECT_TRUE (root.mixViewFile().isDirectory());
}

TEST (BankOrderFile, PanelAppliesTheStoredOrderAcrossRestartsAndRebuilds)
{
    mixtest::ScopedSharedRoot root;
    root.mixViewFile().getParentDirectory().createDirectory();
    root.mixViewFile().replaceWithText ("{ \"bankOrder\": [3, 1, 2, 0] }");

    MixViewPanel panel;
    panel.setSize (1600, 900);
    panel.setInterfaceBankSize (4);
    // setInterfaceBankSize picks up the stored order, so bank 3 is laid out first.
    EXPECT_EQ (panel.displayOrder, juce::Array<int> ({ 3, 1, 2, 0 }));
    EXPECT_EQ (panel.getBank (3)->getX(), 388);

    // The page's start builds sixteen bank components: the order of the four shown still applies.
    panel.initializeObjects();
    // Once sixteen components exist, the saved order still covers the four shown and the rest
    // follow in ascending order; bank 3 keeps its x position.
    EXPECT_EQ (panel.displayOrder, juce::Array<int> ({ 3, 1, 2, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 }));
    EXPECT_EQ (panel.getBank (3)->getX(), 388);

    // A repeated bank is refused: the default order shows every bank.
    root.mixViewFile().replaceWithText ("{ \"bankOrder\": [0, 0, 1, 2] }");
    panel.initializeObjects();
    EXPECT_EQ (panel.displayOrder[0], 0);
    // initializeObjects reads the file again, so the refused order falls back to the identity
    // order.
    EXPECT_EQ (panel.displayOrder[3], 3);
}

// parseDocument accepts a UTF-8 byte-order mark and well-formed multibyte sequences. It refuses
// malformed UTF-8, NUL bytes, empty input and any top level that is not an object.
TEST (BankOrderFile, OnlyWellFormedUtf8ObjectsAreRead)
{
    auto parse = [] (std::initializer_list<int> bytes)
    {
        juce::MemoryBlock block;
        for (auto b : bytes)
            block.append (&b, 1);
        return BankOrderFile::parseDocument (block);
    };

    const auto plain = std::initializer_list<int> { '{', '"', 'a', '"', ':', '1', '}' };
    EXPECT_TRUE (parse (plain).has_value());
    EXPECT_TRUE (parse ({ 0xEF, 0xBB, 0xBF, '{', '}' }).has_value());
    EXPECT_TRUE (parse ({ '{', '"', 0xC3, 0xA9, '"', ':', '1', '}' }).has_value());

    EXPECT_FALSE (parse ({ '{', '"', 0xC0, 0xAF, '"', ':', '1', '}' }).has_value());        // overlong "/"
    EXPECT_FALSE (parse ({ '{', '"', 0xED, 0xA0, 0x80, '"', ':', '1', '}' }).has_value());  // a surrogate
    EXPECT_FALSE (parse ({ '{', '"', 0xE2, 0x82, '"', ':', '1', '}' }).has_value());        // cut short
    EXPECT_FALSE (parse ({ '{', 0, '}' }).has_value());
    EXPECT_FALSE (parse ({}).has_value());
    EXPECT_FALSE (parse ({ '[', '1', ']' }).has_value());
}

TEST (BankOrderFile, DeepNestingIsRefusedBeforeParsing)
{
    auto parse = [] (const juce::String& text) { return BankOrderFile::parseDocument (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())); };

    // depth(n) wraps n-1 nested arrays inside one object, giving n levels: maxDepth passes and one
    // more fails.
    const auto depth = [] (int n) { return "{\"a\": " + juce::String::repeatedString ("[", n - 1) + juce::String::repeatedString ("]", n - 1) + "}"; };
    EXPECT_TRUE (parse (depth (ConfigFile::documentLimits.maxDepth)).has_value());
    EXPECT_FALSE (parse (depth (ConfigFile::documentLimits.maxDepth + 1)).has_value());
    // Half a million open brackets are refused by the pre-parse depth count.
    EXPECT_FALSE (parse (juce::String::repeatedString ("[", 500000)).has_value());

    // Numbers the reader could overflow while gathering their digits are refused; long texts of digits are fine.
    EXPECT_TRUE (parse ("{\"a\": [123456789012345678, 1.5e300]}").has_value());
    // The limit on integer digits falls between 18 digits, which are accepted, and 19, which are
    // refused; an exponent too large to gather is refused as well.
    EXPECT_FALSE (parse ("{\"a\": [1234567890123456789]}").has_value());
    EXPECT_FALSE (parse ("{\"a\": [1e1234567890]}").has_value());
    EXPECT_TRUE (parse ("{\"a\": \"1234567890123456789012\"}").has_value());

    // Brackets inside texts do not count.
    EXPECT_TRUE (parse ("{\"a\": \"" + juce::String::repeatedString ("[", 100) + "\\\"\"}").has_value());
}
