#include <gtest/gtest.h>
#include "TempFolder.h"

#include "core/SnapshotFileIndex.h"

namespace
{
    const juce::Time base (2026, 0, 7, 12, 0, 0, 0, true);

    juce::File put (const juce::File& folder, const juce::String& name, const juce::String& text, int minutesAfterBase)
    {
        const auto file = folder.getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        file.setLastModificationTime (base + juce::RelativeTime::minutes (minutesAfterBase));
        return file;
    }

    juce::String namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;

        for (const auto& f : files)
            names.add (f.getFileName());

        return names.joinIntoString ("|");
    }
}

TEST (SnapshotFileIndex, ClassifiesAndOrdersNewestFirst)
{
    TempFolder temp;
    const auto& f = temp.folder;
    put (f, "old.json",        R"({"filename":"old.json"})", 1);
    put (f, "new.json",        R"({"filename":"new.json"})", 30);
    put (f, "middle.JSON",     R"({"filename":"m.json"})", 10);
    put (f, "mix.json",        R"({"filename":"mix.json","titles":null})", 20);
    put (f, "mix2.json",       R"({"filename":"mix2.json","titles":["a"]})", 5);
    put (f, "noname.json",     R"({"title":"x"})", 40);
    put (f, "array.json",      R"([{"filename":"a"}])", 41);
    put (f, "broken.json",     R"({"filename":)", 42);
    put (f, "text.txt",        R"({"filename":"t.json"})", 43);
    put (f, "A/snapshot_1.json", R"({"filename":"deep.json"})", 44);
    put (f, "B/deep.json",     R"({"filename":"deep.json","titles":[]})", 45);

    SnapshotFileIndex index;
    EXPECT_EQ (namesOf (index.find (f, false)), "new.json|middle.JSON|old.json");
    EXPECT_EQ (namesOf (index.find (f, true)), "mix.json|mix2.json");
    EXPECT_TRUE (index.find (f.getChildFile ("missing"), false).isEmpty());
}

TEST (SnapshotFileIndex, RereadsOnlyFilesThatChanged)
{
    TempFolder temp;
    const auto a = put (temp.folder, "a.json", R"({"filename":"a.json","title":"A"})", 1);
    put (temp.folder, "b.json", R"({"filename":"b.json"})", 2);

    SnapshotFileIndex index;
    index.find (temp.folder, false);
    EXPECT_EQ (index.getNumReads(), 2);

    const auto signature = SnapshotFileIndex::signatureOf (index.find (temp.folder, false));
    EXPECT_EQ (index.getNumReads(), 2);
    EXPECT_EQ (index.documentOf (a)["title"].toString(), "A");
    EXPECT_EQ (index.getNumReads(), 2);

    put (temp.folder, "a.json", R"({"filename":"a.json","title":"Changed"})", 3);
    const auto found = index.find (temp.folder, false);
    EXPECT_EQ (index.getNumReads(), 3);
    EXPECT_EQ (namesOf (found), "a.json|b.json");
    EXPECT_NE (SnapshotFileIndex::signatureOf (found), signature);
    EXPECT_EQ (index.documentOf (a)["title"].toString(), "Changed");

    a.deleteFile();
    EXPECT_EQ (namesOf (index.find (temp.folder, false)), "b.json");
    EXPECT_TRUE (index.documentOf (a).isVoid());
}
