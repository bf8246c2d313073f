/*
 * Parses the console layout document embedded in the program and checks its structure, counts and
 * sample controls. The document is a JSON object with a model name and an array of strips. Each
 * strip carries its placement, a texture path and an array of controls with id, type, position,
 * label lines, colour and name. Helpers index the controls by id along with their strip and read
 * label lines, so each case can look a control up directly. Further cases check the layout key
 * chosen from a console type string, and that broken or incomplete text yields a void document
 * with an explanatory error.
 */
#include <gtest/gtest.h>
#include "recall/ConsoleLayoutDocument.h"

#include <map>
#include <set>

namespace
{
    // Each case works from a fresh parse, and a parse error fails the calling test rather than
    // only returning void.
    juce::var embeddedDocument()
    {
        juce::String error;
        auto document = ConsoleLayoutDocument::parse (ConsoleLayoutDocument::getEmbeddedText(), error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return document;
    }

    /** Every control of the document by id, with the strip it sits in. */
    std::map<int, std::pair<int, juce::var>> controlsById (const juce::var& document)
    {
        // A later control with an id already seen replaces the earlier one, so duplicates are
        // checked separately with a multiset.
        std::map<int, std::pair<int, juce::var>> result;
        const auto strips = document["strips"];

        for (int s = 0; s < strips.size(); ++s)
            for (auto& control : *strips[s]["controls"].getArray())
                result[(int) control["id"]] = { s, control };

        return result;
    }

    juce::StringArray labelOf (const juce::var& control)
    {
        juce::StringArray lines;

        // A missing or non-array label gives no lines, which is how unlabelled knobs and faders
        // compare equal to {}.
        if (auto* array = control["label"].getArray())
            for (auto& line : *array)
                lines.add (line.toString());

        return lines;
    }
}

TEST (ConsoleLayoutDocument, ModelStripsAndPerStripCounts)
{
    const auto document = embeddedDocument();
    ASSERT_TRUE (document.isObject());
    EXPECT_EQ (document["model"].toString(), "SL911J SSL9K STEREO");

    const auto strips = document["strips"];
    // Five strips of 320 × 1280 sit side by side, so strip s starts at x = 320·s and strip 4
    // starts at 1280.
    ASSERT_EQ (strips.size(), 5);

    // These counts add up to 43 + 18 + 22 + 33 + 16 = 132, the total number of ids checked next.
    const int expectedCounts[] = { 43, 18, 22, 33, 16 };
    const char* textures[] = { "9_4KMONO", "2_9KMONO", "3_9KMONO", "4_9KMONO", "5_9KMONO" };

    for (int s = 0; s < 5; ++s)
    {
        SCOPED_TRACE (s);
        EXPECT_EQ ((int) strips[s]["id"], s);
        EXPECT_EQ ((int) strips[s]["x"], 320 * s);
        EXPECT_EQ ((int) strips[s]["y"], 0);
        EXPECT_EQ ((double) strips[s]["width"], 320.0);
        EXPECT_EQ ((double) strips[s]["height"], 1280.0);
        EXPECT_EQ (strips[s]["texture"].toString(), juce::String ("images/elements/strips/SL911JSSL9k/") + textures[s] + ".gif");
        EXPECT_EQ (strips[s]["controls"].size(), expectedCounts[s]);
    }
}

TEST (ConsoleLayoutDocument, IdsPresentOnceAndFourMissing)
{
    const auto document = embeddedDocument();
    // A multiset keeps duplicates, so count() can reveal an id that is used twice.
    std::multiset<int> ids;

    for (auto& strip : *document["strips"].getArray())
        for (auto& control : *strip["controls"].getArray())
            ids.insert ((int) control["id"]);

    EXPECT_EQ (ids.size(), 132u);

    // Ids 0 to 135 are 136 values; less the four missing ones, that leaves the 132 controls, each
    // present once.
    for (int id = 0; id < 136; ++id)
    {
        const bool missing = id == 109 || id == 113 || id == 134 || id == 135;
        EXPECT_EQ (ids.count (id), missing ? 0u : 1u) << id;
    }
}

TEST (ConsoleLayoutDocument, TypeCounts)
{
    std::map<juce::String, int> counts;

    for (auto& entry : controlsById (embeddedDocument()))
        ++counts[entry.second.second["type"].toString()];

    // The switches add up to 92 and the knobs to 32; with 7 PotSwitch controls and one fader, that
    // makes 132 again.
    const std::map<juce::String, int> expected {
        { "switch_k", 47 }, { "switch_j", 24 }, { "switch_h", 15 }, { "switch_s", 4 }, { "switch_r", 1 }, { "switch_g", 1 },
        { "knob_blue", 9 }, { "knob_black", 8 }, { "knob_teal", 6 }, { "knob_red", 3 }, { "knob_green", 3 },
        { "knob_orange", 1 }, { "knob_pink", 1 }, { "knob_big", 1 }, { "PotSwitch", 7 }, { "fader", 1 },
    };

    EXPECT_EQ (counts, expected);
}

TEST (ConsoleLayoutDocument, LabelsColoursAndPlaces)
{
    const auto controls = controlsById (embeddedDocument());

    struct Row { int id; int strip; const char* type; int x, y; juce::StringArray label; const char* colour; };

    // Spot checks across all five strips: colour is empty where a control has none, and label is
    // {} for unlabelled controls.
    const Row rows[] = {
        { 0,   0, "switch_j",   50,   50,   { "1/25" },        "" },
        { 12,  0, "switch_j",   50,   350,  { "13/37" },       "" },
        { 26,  0, "switch_k",   190,  780,  { "FX", "00" },    "" },
        { 47,  0, "knob_black", 78,   1216, {},                "" },
        { 43,  1, "switch_h",   245,  130,  { "0" },           "" },
        { 61,  1, "switch_k",   52,   1135, { "MON" },         "#ff1900" },
        { 67,  2, "knob_pink",  235,  65,   {},                "" },
        { 80,  2, "switch_k",   125,  1240, { "MON" },         "#ff1900" },
        { 91,  3, "switch_k",   55,   365,  { "EFX", "000" },  "" },
        { 108, 3, "switch_k",   275,  1235, { "CUE", "PRE" },  "" },
        { 115, 4, "switch_k",   275,  860,  { "solo", "ISO" }, "" },
        { 116, 4, "switch_s",   80,   1215, { "SOLO" },        "#006c08" },
        { 121, 4, "fader",      80,   635,  {},                "" },
        { 122, 4, "knob_big",   225,  972,  {},                "" },
        { 130, 4, "switch_r",   137,  180,  {},                "" },
        { 132, 4, "switch_g",   260,  180,  {},                "" },
        { 133, 4, "switch_s",   230,  1215, { "CUT" },         "#ff1900" },
    };

    for (auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        ASSERT_EQ (controls.count (row.id), 1u);
        const auto& [strip, control] = controls.at (row.id);
        EXPECT_EQ (strip, row.strip);
        EXPECT_EQ (control["type"].toString(), row.type);
        EXPECT_EQ ((int) control["x"], row.x);
        EXPECT_EQ ((int) control["y"], row.y);
        EXPECT_EQ (labelOf (control), row.label);
        EXPECT_EQ (control["color"].toString(), row.colour);
        // Every control, labelled or not, must carry a non-empty name.
        EXPECT_TRUE (control["name"].toString().isNotEmpty());
    }
}

TEST (ConsoleLayoutDocument, CueLevelPotsSitOnTheirPullSwitchesAndComeLater)
{
    const auto document = embeddedDocument();
    // Strip 3's controls in array order, used to tell which of two stacked controls comes later.
    const auto cues = document["strips"][3]["controls"];
    std::map<int, int> order;

    for (int i = 0; i < cues.size(); ++i)
        order[(int) cues[i]["id"]] = i;

    const auto controls = controlsById (document);

    // Pots 97 to 103 pair with pull switches 123 to 129 at the same x and y, and each pot comes
    // later in the array so that it sits on top.
    for (int k = 0; k < 7; ++k)
    {
        const auto& pot = controls.at (97 + k).second;
        const auto& pull = controls.at (123 + k).second;
        EXPECT_EQ ((int) pot["x"], (int) pull["x"]) << k;
        EXPECT_EQ ((int) pot["y"], (int) pull["y"]) << k;
        EXPECT_GT (order.at (97 + k), order.at (123 + k)) << "the pot lies on top";
    }
}

TEST (ConsoleLayoutDocument, LayoutKeyByConsoleType)
{
    // Exactly "K" selects the stereo key; each listed variant, including lower case, an empty
    // string, a doubled letter and a leading space, falls back to the base key.
    EXPECT_EQ (ConsoleLayoutDocument::layoutKeyFor ("K"), "SL911JSSL9K_stereo");

    for (auto type : { "J", "k", "", "KK", " K" })
        EXPECT_EQ (ConsoleLayoutDocument::layoutKeyFor (type), "SL911JSSL9K") << type;
}

TEST (ConsoleLayoutDocument, BrokenTextGivesNothingAndSaysWhy)
{
    const auto full = ConsoleLayoutDocument::getEmbeddedText();

    // Truncated text, text that is not JSON, empty input, a top-level array, an object without
    // strips, and strips that is not an array each count as broken.
    const juce::String cases[] = {
        full.substring (0, full.length() / 2),
        "not a document",
        "",
        "[1, 2, 3]",
        "{\"model\": \"SL911J SSL9K STEREO\"}",
        "{\"strips\": 5}",
    };

    for (auto& text : cases)
    {
        juce::String error;
        const auto document = ConsoleLayoutDocument::parse (text, error);
        EXPECT_TRUE (document.isVoid()) << text.substring (0, 40);
        // Every failure message starts with the same prefix, and the test checks only that prefix.
        EXPECT_TRUE (error.startsWith ("The console layout document")) << error;
    }
}
