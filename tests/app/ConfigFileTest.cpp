/*
 * Tests reading, creating and saving the JSON configuration file. A parameterised table feeds file
 * contents to ConfigFile::read and gives the settings each one must yield, which sets out the
 * keys, types and ranges that are accepted and those that fall back to the defaults. The other
 * tests cover createIfMissing and save. Save merges its State into what the file already holds,
 * keeps unknown keys in place and writes CRLF line endings. An unparsable file is moved aside
 * before it is replaced. Further tests cover writeTextSafely and inputs too deep or too large for
 * the reader, which give the defaults.
 */
#include <gtest/gtest.h>
#include "JsonKeys.h"
#include "TempFolder.h"
#include "core/ConfigFile.h"

namespace
{
    // One read case: the file text and the settings that read must give for it.
    struct ReadCase
    {
        const char* name;
        const char* text;            // nullptr: no file at all
        const char* projectsFolder;  // expected, "" none
        // Expected current project, "" when none is accepted.
        const char* project;
        const char* consoleType;     // nullptr: none
        int systemType;              // -1: none
        int systemSize;              // -1: none
    };

    // Folder keys are tried in the order projectsFolderPath, snapshotFolderPath,
    // recallSnapshotPath (its parent folder is used), snapshotPath. A non-string value moves on to
    // the next key, an empty string ends the search, and a relative path is refused. The project
    // needs a folder and must be a plain non-empty string name: numbers and names with a slash,
    // such as ../etc or a/b, are dropped, while ~ and surrounding spaces are kept.
    const ReadCase readCases[] = {
        { "missing",                nullptr, "", "", nullptr, -1, -1 },
        { "empty",                  "", "", "", nullptr, -1, -1 },
        { "not JSON",               "{ \"systemType\": 7, ", "", "", nullptr, -1, -1 },
        { "array",                  "[ 1, 2, 3 ]", "", "", nullptr, -1, -1 },
        { "text",                   "\"config\"", "", "", nullptr, -1, -1 },
        { "all valid",              R"({"projectsFolderPath":"/p/projects","currentProject":"Song","recallConsoleType":"K","systemType":7,"systemSize":96})",
                                    "/p/projects", "Song", "K", 7, 96 },
        { "CRLF layout",            "{\r\n  \"systemType\": 3,\r\n  \"systemSize\": 24\r\n}\r\n", "", "", nullptr, 3, 24 },
        { "second folder key",      R"({"snapshotFolderPath":"/a/b"})", "/a/b", "", nullptr, -1, -1 },
        { "recall path parent",     R"({"recallSnapshotPath":"/a/b/recall"})", "/a/b", "", nullptr, -1, -1 },
        { "fourth folder key",      R"({"snapshotPath":"/s"})", "/s", "", nullptr, -1, -1 },
        { "empty key ends search",  R"({"projectsFolderPath":"","snapshotFolderPath":"/a/b"})", "", "", nullptr, -1, -1 },
        { "folder as number",       R"({"projectsFolderPath":42,"snapshotFolderPath":"/a/b"})", "/a/b", "", nullptr, -1, -1 },
        { "relative folder",        R"({"projectsFolderPath":"projects"})", "", "", nullptr, -1, -1 },
        { "project without folder", R"({"currentProject":"Song"})", "", "", nullptr, -1, -1 },
        { "project as number",      R"({"projectsFolderPath":"/p","currentProject":12})", "/p", "", nullptr, -1, -1 },
        { "project escaping",       R"({"projectsFolderPath":"/p","currentProject":"../etc"})", "/p", "", nullptr, -1, -1 },
        { "project named ~",        R"({"projectsFolderPath":"/p","currentProject":"~"})", "/p", "~", nullptr, -1, -1 },
        { "project with spaces",    R"({"projectsFolderPath":"/p","currentProject":" sp "})", "/p", " sp ", nullptr, -1, -1 },
        { "project path",           R"({"projectsFolderPath":"/p","currentProject":"a/b"})", "/p", "", nullptr, -1, -1 },
        { "project empty",          R"({"projectsFolderPath":"/p","currentProject":""})", "/p", "", nullptr, -1, -1 },
        { "stereo true",            R"({"recallStereoMode":true})", "", "", "J", -1, -1 },
        { "stereo false",           R"({"recallStereoMode":false})", "", "", "K", -1, -1 },
        { "type wins over stereo",  R"({"recallConsoleType":"K","recallStereoMode":true})", "", "", "K", -1, -1 },
        { "unknown console type",   R"({"recallConsoleType":"X"})", "", "", nullptr, -1, -1 },
        { "console type as number", R"({"recallConsoleType":7})", "", "", nullptr, -1, -1 },
        { "stereo as text",         R"({"recallStereoMode":"true"})", "", "", nullptr, -1, -1 },
        { "type lowest",            R"({"systemType":0})", "", "", nullptr, 0, -1 },
        { "type highest",           R"({"systemType":9})", "", "", nullptr, 9, -1 },
        { "type too high",          R"({"systemType":12})", "", "", nullptr, -1, -1 },
        { "type negative",          R"({"systemType":-1})", "", "", nullptr, -1, -1 },
        { "type as text",           R"({"systemType":"7"})", "", "", nullptr, 7, -1 },
        { "size as text with unit", R"({"systemSize":" 96 channels"})", "", "", nullptr, -1, 96 },
        { "type as text no digits", R"({"systemType":"seven"})", "", "", nullptr, -1, -1 },
        { "type with plus sign",    R"({"systemType":"+7"})", "", "", nullptr, -1, -1 },
        { "size as negative text",  R"({"systemSize":"-96"})", "", "", nullptr, -1, -1 },
        { "size as text too long",  R"({"systemSize":"99999999999999999999"})", "", "", nullptr, -1, -1 },
        { "type as bool",           R"({"systemType":true})", "", "", nullptr, -1, -1 },
        { "type fraction",          R"({"systemType":7.5})", "", "", nullptr, 7, -1 },
        { "type whole double",      R"({"systemType":7.0})", "", "", nullptr, 7, -1 },
        { "size lowest",            R"({"systemSize":1})", "", "", nullptr, -1, 1 },
        { "size highest",           R"({"systemSize":128})", "", "", nullptr, -1, 128 },
        { "size zero",              R"({"systemSize":0})", "", "", nullptr, -1, -1 },
        { "size too high",          R"({"systemSize":200})", "", "", nullptr, -1, -1 },
        { "size huge",              R"({"systemSize":1e300})", "", "", nullptr, -1, -1 },
        { "size as array",          R"({"systemSize":[96]})", "", "", nullptr, -1, -1 },
        { "size as object",         R"({"systemSize":{"n":96}})", "", "", nullptr, -1, -1 },
        { "size null",              R"({"systemSize":null})", "", "", nullptr, -1, -1 },
    };

    // googletest prints a parameter through PrintTo, so a failure shows the case name instead of
    // raw bytes.
    void PrintTo (const ReadCase& c, std::ostream* os)  { *os << c.name; }

    class ConfigFileRead : public ::testing::TestWithParam<ReadCase> {};
}

TEST_P (ConfigFileRead, GivesTheSettingsOrTheDefaults)
{
    const auto& c = GetParam();
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("config.json");

    // A null text writes no file, which covers the missing-file case.
    if (c.text != nullptr)
        ASSERT_TRUE (file.replaceWithText (c.text));

    const auto settings = ConfigFile (file).read();

    EXPECT_EQ (settings.projectsFolderPath, juce::String (c.projectsFolder));
    EXPECT_EQ (settings.currentProject, juce::String (c.project));

    // recallStereoMode true gives J and false gives K, but a present recallConsoleType wins. An
    // unknown or non-string type, or a non-boolean stereo value, gives no type.
    if (c.consoleType == nullptr)
        EXPECT_FALSE (settings.recallConsoleType.has_value());
    else
        EXPECT_EQ (settings.recallConsoleType.value_or ("none"), juce::String (c.consoleType));

    // systemType is kept from 0 to 9 and systemSize from 1 to 128, and -1 here means none. A
    // fraction is truncated, so 7.5 gives 7. Text counts only when it starts, after spaces, with
    // digits, so " 96 channels" gives 96. A sign, a bool, an overflowing digit run, an array, an
    // object or null gives none.
    EXPECT_EQ (settings.systemType.value_or (-1), c.systemType);
    EXPECT_EQ (settings.systemSize.value_or (-1), c.systemSize);
}

INSTANTIATE_TEST_SUITE_P (Inputs, ConfigFileRead, ::testing::ValuesIn (readCases),
                          [] (const auto& info)
                          {
                              // Test names may hold only letters, digits and underscores and must
                              // be unique, so the case name is cut down to its letters and the
                              // index is appended: "not JSON" at index 2 becomes notJSON2.
                              return juce::String (info.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ").toStdString()
                                   + std::to_string (info.index);
                          });

TEST (ConfigFile, FolderInPlaceOfTheFileGivesNoSettingsAndIsNotWritten)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("config.json");
    // A directory at the file's path is neither read as settings nor replaced by save.
    file.createDirectory();

    EXPECT_FALSE (ConfigFile (file).read().systemType.has_value());
    EXPECT_FALSE (ConfigFile (file).save ({}));
    EXPECT_TRUE (file.isDirectory());
}

TEST (ConfigFile, MissingFileIsCreatedWithTheDefaultsInItsNewFolder)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("Brisvane_V3").getChildFile ("config.json");
    const ConfigFile config (file);

    // createIfMissing also creates the missing parent folder. The default text holds only
    // projectsFolderPath and version, with CRLF line endings.
    ASSERT_TRUE (config.createIfMissing (ConfigFile::makeDefaultText ("/root/Brisvane_V3/projects")));

    const auto text = file.loadFileAsString();
    EXPECT_EQ (text, "{\r\n  \"projectsFolderPath\": \"/root/Brisvane_V3/projects\",\r\n  \"version\": \"1.0\"\r\n}");
    EXPECT_EQ (config.read().projectsFolderPath, "/root/Brisvane_V3/projects");

    // Once the file exists, createIfMissing leaves it as it is and still reports success.
    file.replaceWithText ("{}");
    EXPECT_TRUE (config.createIfMissing ("ignored"));
    EXPECT_EQ (file.loadFileAsString(), "{}");
}

TEST (ConfigFile, SaveKeepsUnknownKeysAndTheirOrderAndWritesCrLf)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("config.json");
    // Existing keys keep their positions, including keys with no State field such as bankOrder.
    file.replaceWithText (R"({"bankOrder":[3,1,2],"projectsFolderPath":"/old","recallStereoMode":true,"snapshotFolderPath":"/snap","currentProject":"Old"})");

    ConfigFile::State state;
    state.recallConsoleType = "J";
    state.systemType = 7;
    state.systemSize = 96;
    state.windowSize = juce::Point<int> (1200, 920);
    ASSERT_TRUE (ConfigFile (file).save (state));

    const auto text = file.loadFileAsString();
    // Every line break must be CRLF: once all CRLF pairs are removed, no lone LF or CR may remain.
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\r'));

    const auto document = ConfigFile::loadObject (file);
    ASSERT_TRUE (document.has_value());
    auto* object = document->getDynamicObject();
    const auto& props = object->getProperties();

    // Keys the state adds are appended after the existing ones, ending with version.
    // projectsFolderPath and currentProject keep their old values because the state left them
    // unset.
    EXPECT_EQ (keysOf (*document).joinIntoString (","),
               "bankOrder,projectsFolderPath,recallStereoMode,snapshotFolderPath,currentProject,"
               "recallConsoleType,systemType,systemSize,windowWidth,windowHeight,version");
    EXPECT_EQ (props["bankOrder"].size(), 3);
    EXPECT_EQ (props["projectsFolderPath"].toString(), "/old");
    EXPECT_EQ (props["currentProject"].toString(), "Old");
    EXPECT_EQ (props["recallConsoleType"].toString(), "J");
    EXPECT_EQ ((int) props["systemType"], 7);
    EXPECT_EQ ((int) props["systemSize"], 96);
    EXPECT_EQ ((int) props["windowWidth"], 1200);
    EXPECT_EQ ((int) props["windowHeight"], 920);
    EXPECT_EQ (props["version"].toString(), "1.0");
}

TEST (ConfigFile, SaveWritesFolderAndProjectOnlyWhenGivenAndConsoleTypeAlways)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("config.json");
    const ConfigFile config (file);

    ConfigFile::State state;
    state.projectsFolderPath = "/new/projects";
    state.currentProject = "Song";
    state.recallConsoleType = "K";
    ASSERT_TRUE (config.save (state));

    ConfigFile::State later;
    // A save with an empty State keeps the folder and project written before. It writes
    // recallConsoleType as an empty string, and no window size because none was given.
    ASSERT_TRUE (config.save (later));

    const auto document = ConfigFile::loadObject (file);
    ASSERT_TRUE (document.has_value());
    EXPECT_EQ (document->getProperty ("projectsFolderPath", {}).toString(), "/new/projects");
    EXPECT_EQ (document->getProperty ("currentProject", {}).toString(), "Song");
    EXPECT_TRUE (document->hasProperty ("recallConsoleType"));
    EXPECT_EQ (document->getProperty ("recallConsoleType", {}).toString(), "");
    EXPECT_FALSE (document->hasProperty ("windowWidth"));
}

TEST (ConfigFile, AClosedProjectIsSavedAsEmptySoItIsNotOpenedAgain)
{
    TempFolder temp;
    const ConfigFile config (temp.folder.getChildFile ("config.json"));

    ConfigFile::State open;
    open.projectsFolderPath = temp.folder.getFullPathName();
    open.currentProject = "Song";
    ASSERT_TRUE (config.save (open));
    EXPECT_EQ (config.read().currentProject, "Song");

    ConfigFile::State closed;
    // forgetCurrentProject makes save write currentProject as an empty string, which read then
    // returns as no project.
    closed.forgetCurrentProject = true;
    ASSERT_TRUE (config.save (closed));

    const auto document = ConfigFile::loadObject (config.getFile());
    ASSERT_TRUE (document.has_value());
    EXPECT_TRUE (document->hasProperty ("currentProject"));
    EXPECT_EQ (document->getProperty ("currentProject", {}).toString(), "");
    EXPECT_EQ (config.read().currentProject, "");
}

TEST (ConfigFile, SaveOverAnUnparsableFileMovesItAsideFirst)
{
    // Broken JSON and JSON that is not an object both count as unparsable.
    const char* unparsable[] = { "{ \"bankOrder\": [1, 2,, }", "[ \"a list\" ]", "42" };

    for (auto* text : unparsable)
    {
        SCOPED_TRACE (text);
        TempFolder temp;
        const auto file = temp.folder.getChildFile ("config.json");
        file.replaceWithText (text);
        const ConfigFile config (file);

        ConfigFile::State state;
        state.systemType = 3;
        // save first copies the unparsable text to getSetAsideFile, then writes a new document
        // holding the state.
        ASSERT_TRUE (config.save (state));

        EXPECT_EQ (config.getSetAsideFile().loadFileAsString(), juce::String (text));
        EXPECT_EQ (config.read().systemType.value_or (-1), 3);

        // A second unparsable file does not overwrite the first one set aside.
        file.replaceWithText ("{ oops");
        ASSERT_TRUE (config.save (state));
        EXPECT_EQ (config.getSetAsideFile().loadFileAsString(), juce::String (text));
        // The second unparsable text goes to a different file matching config.unreadable*, so two
        // such files exist and the first keeps its text.
        EXPECT_EQ (temp.folder.findChildFiles (juce::File::findFiles, false, "config.unreadable*").size(), 2);
    }
}

TEST (ConfigFile, SaveOverAnEmptyFileSetsNothingAside)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("config.json");
    // A file of only whitespace counts as empty, not unparsable, so nothing is set aside and a
    // fresh object is written.
    file.replaceWithText ("  \r\n");
    const ConfigFile config (file);

    ASSERT_TRUE (config.save ({}));
    EXPECT_FALSE (config.getSetAsideFile().exists());
    EXPECT_TRUE (ConfigFile::loadObject (file).has_value());
}

TEST (ConfigFile, SafeWriteLeavesNoTemporaryFilesAndCreatesTheFolder)
{
    TempFolder temp;
    const auto target = temp.folder.getChildFile ("a/b/config.json");

    // The missing folders a and b are created and LF becomes CRLF. The folder ends up holding only
    // the target, so no temporary file is left behind.
    ASSERT_TRUE (ConfigFile::writeTextSafely (target, "{\n  \"x\": 1\n}"));
    EXPECT_EQ (target.loadFileAsString(), "{\r\n  \"x\": 1\r\n}");
    EXPECT_EQ (target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (ConfigFile, ASizeOfZeroKeepsTheStoredSystemSize)
{
    // A systemSize of 0 means no size was reported: the stored size is kept, or no key is written
    // when the file had none. systemType is written in every case.
    struct Case { const char* label; const char* before; int size; int expected; };  // expected -1: no key
    const Case cases[] = {
        { "zero keeps the stored size",    R"({"systemSize":48})", 0, 48 },
        { "zero writes no size of its own", R"({"bankOrder":[1]})", 0, -1 },
        { "zero on a new file",            nullptr, 0, -1 },
        { "a reported size replaces it",   R"({"systemSize":48})", 24, 24 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        TempFolder temp;
        const auto file = temp.folder.getChildFile ("config.json");

        if (c.before != nullptr)
            file.replaceWithText (c.before);

        ConfigFile::State state;
        state.systemType = 9;
        state.systemSize = c.size;
        ASSERT_TRUE (ConfigFile (file).save (state));

        const auto document = ConfigFile::loadObject (file);
        ASSERT_TRUE (document.has_value());
        EXPECT_EQ (document->hasProperty ("systemSize") ? (int) document->getProperty ("systemSize", {}) : -1, c.expected);
        EXPECT_EQ ((int) document->getProperty ("systemType", {}), 9);
    }
}

TEST (ConfigFile, TextTheJsonReaderCannotTakeSafelyGivesTheDefaultsAndAMarkStartsNoDocument)
{
    struct Case { const char* label; juce::String text; int expectedSize; };  // expectedSize -1: no settings
    // A byte-order mark before the object is skipped and the settings are still read. Deep
    // nesting, a 40-digit number and text over a million characters each make read give the
    // defaults.
    const Case cases[] = {
        { "byte-order mark before the object", juce::String::fromUTF8 ("\xef\xbb\xbf") + R"({"systemSize":48})", 48 },
        { "nesting far too deep",              R"({"systemSize":48,"x":)" + juce::String::repeatedString ("[", 100000), -1 },
        { "digit run the reader overflows on", R"({"systemSize":48,"x":)" + juce::String::repeatedString ("9", 40) + "}", -1 },
        { "larger than any configuration",     R"({"systemSize":48,"x":")" + juce::String::repeatedString ("a", 1100000) + "\"}", -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        TempFolder temp;
        const auto file = temp.folder.getChildFile ("config.json");
        // The text is written without Unicode header bytes or line ending changes, so each case
        // reaches read exactly as built.
        ASSERT_TRUE (file.replaceWithText (c.text, false, false, nullptr));
        EXPECT_EQ (ConfigFile (file).read().systemSize.value_or (-1), c.expectedSize);
    }
}
